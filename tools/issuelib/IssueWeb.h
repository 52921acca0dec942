// Publishes an issue as a folder that any static web server serves: the page that runs the
// reader in a browser, the issue's files as they are, the music as one stem per module
// channel (up to KeptMusic's) cut into pieces, issue.json, the manifest the page reads first,
// and text.html, the articles as plain HTML (issuelib/TextEdition.h). Every file but index.html
// and text.html is published under a name that carries a hash of its bytes, and the files that
// name others name them so, so that no cache ever mixes two publications (docs/FORMATS.md
// describes all of it).
#pragma once

#include <string>
#include <vector>

#include "issuelib/InputFile.h"
#include "issuelib/MusicStems.h"
#include "issuelib/PageFiles.h"


struct WebOptions {
  // The page's folder: the first of these that exists (--page names one; the tool's defaults
  // are the build tree's and the installed one).
  std::vector<std::string> PageFolders;
  bool Replace = false;  // --force, as for build and extract
  Links IssueLinks = Links::Refuse;  // whether the issue's files may be symbolic links, followed
  // The most of the song the stems keep, and the most stems.
  double MaxMusicSeconds = KeptMusic.Seconds;
  int MaxMusicChannels = KeptMusic.Channels;
};

// The output is written as OutputFolder writes: all of it, or nothing. A module that the
// music player refuses is published as it is, with a warning: the page then shows what the
// reader shows.
bool PublishIssue(const std::string& directory, const std::string& output, const WebOptions& options,
                  std::vector<std::string>& warnings, std::string& error);
