// Runs the real zarph program through the headless host, in a scratch data directory, and
// gives back what a user would see: the exit status, standard error, the final screen dump
// and the event trace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "texttables/IssueFileNames.h"
#include "support/TestFiles.h"
#include "support/Process.h"

struct ZarphRun {
  int ExitCode = -1;
  std::string Stdout, Stderr;
  std::string Dump;   // the final screen dump
  std::string Trace;  // the event trace
  // The text rows of the final dump, without their trailing blanks.
  std::vector<std::string> TextRows() const;
  bool TraceHas(const std::string& event) const;  // an event line, without its time
  std::string DumpDirectory;
  // The text rows of the dump that the key script wrote with dump:NAME.
  std::vector<std::string> DumpRows(const std::string& name) const;
};

class ScratchIssue {
 public:
  ScratchIssue();
  ~ScratchIssue();
  ScratchIssue(const ScratchIssue&) = delete;
  ScratchIssue& operator=(const ScratchIssue&) = delete;

  const std::string& Directory() const { return dir_; }
  void Put(std::string_view name, const std::string& bytes) const;
  void CopyFrom(const std::string& source, std::string_view name) const;
  void MakeDirectory(std::string_view name) const;

  // zarph --headless --data DIR --dump --trace --dump-dir, then `arguments`.
  ZarphRun Run(const std::vector<std::string>& arguments) const;

 private:
  std::string dir_;
};


