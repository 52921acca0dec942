// Builds an issue's six data files, and the titles file of its menus, from its sources: a folder with catalogue.txt and the
// files it names. Sources not found beside the catalogue are looked for in `MoreSources`,
// where generated ones may be.
#pragma once

#include <string>
#include <vector>

struct BuildOptions {
  std::vector<std::string> MoreSources;
  bool Replace = false;              // OUTDIR may hold anything; it is replaced whole
  bool AllowOutsideSources = false;  // a source may be an absolute path or lead out of its folder
  bool FollowLinks = false;          // the catalogue and sources may be symbolic links that stay inside
};

// A source resolves inside the folder it is found in, through no symbolic link, unless the
// options allow otherwise.
// The catalogue must list every record the menus show, and the issue made must pass
// CheckIssue. The output is written as OutputFolder writes: all of it, or nothing.
bool BuildIssue(const std::string& sources, const std::string& output, const BuildOptions& options,
                std::string& error);
