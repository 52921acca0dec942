// A folder zarph-issue web wrote, read as the page reads it: its files are named by their
// content, so the tests find them through the manifest and the names the page's files give.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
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

// A stem's piece as the manifest lists it: its path in the site, and for a mono piece the
// gains it plays at on the left and the right.
struct PublishedPiece {
  std::string Path;
  std::optional<std::array<double, 2>> Gains;
};

// Each stem's pieces, channel 1 first.
inline std::vector<std::vector<PublishedPiece>> PublishedStems(const std::string& site) {
  std::vector<std::vector<PublishedPiece>> stems;
  const std::string manifest = PublishedManifest(site);
  const std::regex piece(R"re(\{"path": "(music/channel-(\d+)-\d+\.[0-9a-f]{12}\.ogg)"(?:, "gains": \[([-0-9.e]+), ([-0-9.e]+)\])?\})re");
  for (std::sregex_iterator at(manifest.begin(), manifest.end(), piece), end; at != end; ++at) {
    const size_t stem = std::stoul((*at)[2]) - 1;
    if (stems.size() <= stem) stems.resize(stem + 1);
    PublishedPiece published{site + "/" + std::string((*at)[1]), std::nullopt};
    if ((*at)[3].matched) published.Gains = {{std::stod((*at)[3]), std::stod((*at)[4])}};
    stems[stem].push_back(std::move(published));
  }
  return stems;
}
