// A folder zarph-issue web wrote, read as the page reads it: its files are named by their
// content, so the tests find them through the manifest and the names the page's files give.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestFiles.h"

// The one file in `folder` that is `plain` with a hash of its bytes before its extension
// ("zarph.js" as zarph.0123456789ab.js); empty when there is none, or more than one.
inline std::string ContentNamed(const std::string& folder, const std::string& plain) {
  const size_t dot = plain.rfind('.');
  const std::regex pattern(std::regex_replace(plain.substr(0, dot), std::regex(R"([.\-])"), R"(\$&)") +
                           R"(\.[0-9a-f]{12})" + std::regex_replace(plain.substr(dot), std::regex(R"(\.)"), R"(\.)"));
  std::string found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename();
    if (!std::regex_match(name, pattern)) continue;
    if (!found.empty()) return "";
    found = folder + "/" + name;
  }
  return found;
}

// The manifest the page reads first: issue.HASH.json.
inline std::string PublishedManifest(const std::string& site) { return ReadWholeFile(ContentNamed(site, "issue.json")); }

// Where the manifest puts the issue's file `name` (as the issue names it), in the site.
inline std::string PublishedIssueFile(const std::string& site, const std::string& name) {
  std::smatch match;
  const std::string manifest = PublishedManifest(site);
  if (!std::regex_search(manifest, match, std::regex("\\{\"name\": \"" + name + "\", \"path\": \"([^\"]+)\""))) return "";
  return site + "/" + std::string(match[1]);
}

// Each stem's pieces, as paths in the site, channel 1 first.
inline std::vector<std::vector<std::string>> PublishedStems(const std::string& site) {
  std::vector<std::vector<std::string>> stems;
  const std::string manifest = PublishedManifest(site);
  const std::regex piece(R"(music/channel-(\d+)-(\d+)\.[0-9a-f]{12}\.ogg)");
  for (std::sregex_iterator at(manifest.begin(), manifest.end(), piece), end; at != end; ++at) {
    const size_t stem = std::stoul((*at)[1]) - 1;
    if (stems.size() <= stem) stems.resize(stem + 1);
    stems[stem].push_back(site + "/" + at->str());
  }
  return stems;
}
