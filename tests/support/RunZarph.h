// Runs the real zarph program through the headless host, in a scratch data directory, and
// gives back what a user would see: the exit status, standard error, the final screen dump
// and the event trace.
#pragma once

#include <string>
#include <vector>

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
  void Put(const std::string& name, const std::string& bytes) const;
  void CopyFrom(const std::string& source, const std::string& name) const;
  void MakeDirectory(const std::string& name) const;

  // zarph --headless --data DIR --dump --trace --dump-dir, then `arguments`.
  ZarphRun Run(const std::vector<std::string>& arguments) const;

 private:
  std::string dir_;
};


