/*
 * Builds the one line that tells a user why a folder yields no issue, or an empty string when
 * nothing needs saying. The folder's entries are read until one matches a known issue file name,
 * so a single match ends the scan. Both messages close with the same advice, which mentions the
 * installed issue just when that path is an existing folder.
 */
#include "main/IssueFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "texttables/IssueFileNames.h"

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folds A to Z alone, whatever the locale: 'A' (65) becomes 97, and other bytes compare exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One of the issue's files is enough to say that a folder is meant as an issue.
bool IsIssueFileName(std::string_view name) {
  for (std::string_view issueName : IssueFileNames) {
    if (SameNameIgnoringCase(name, issueName)) return true;
  }
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder as the user knows it: the current one by its full name.
std::string Described(const std::string& folder) {
  if (folder != ".") return folder;
  std::string described = "the current folder";
  // Given a null buffer, getcwd allocates the path itself, hence the free; when it fails, the text
  // stays without a path.
  if (const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free); cwd) {
    described += " ";
    described += cwd.get();
  }
  return described;
}

std::string Advice(const std::string& installedIssue) {
  std::string advice = "give --data the folder that holds an issue's ZARPH.* files";
  if (!installedIssue.empty() && IsDirectory(installedIssue)) {
    advice += ", such as the sample issue in " + installedIssue;
  }
  return advice;
}

}  // namespace

std::string IssueFolderNote(const std::string& folder, const std::string& installedIssue) {
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) {
    // Saved before the message is built, since the calls made while building it may change errno.
    const int error = errno;
    return "zarph: cannot read the folder " + Described(folder) + ": " + std::strerror(error) +
           "; make it readable to you, or " + Advice(installedIssue);
  }
  while (const dirent* entry = readdir(dir.get())) {
    if (IsIssueFileName(entry->d_name)) return "";
  }
  return "zarph: no issue was found in " + Described(folder) + " (none of ZARPH.TDF, .ADF, .VDF, .001, .002, .003); " +
         Advice(installedIssue);
}
