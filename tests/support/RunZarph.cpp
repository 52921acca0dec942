/*
 * Starts the program as a child process on a temporary folder and turns the files it leaves there
 * into strings and rows for tests to check. A test fills the data folder first, then calls Run,
 * which collects output, dump and trace. Named dumps are read from disk only when asked for, so
 * the ScratchIssue must still exist when DumpRows is called.
 */
#include "support/RunZarph.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The "attributes" check comes before the push and the "text" check after it, so neither heading
// becomes a row.
std::vector<std::string> DumpTextRows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  std::string line;
  bool inText = false;
  while (std::getline(in, line)) {
    if (line == "attributes") break;
    if (inText) {
      // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0: the whole
      // line is erased and an empty row kept, so row numbers still match the screen.
      line.erase(line.find_last_not_of(' ') + 1);
      rows.push_back(line);
    }
    if (line == "text") inText = true;
  }
  return rows;
}

}  // namespace

std::vector<std::string> ZarphRun::TextRows() const { return DumpTextRows(Dump); }

std::vector<std::string> ZarphRun::DumpRows(const std::string& name) const {
  return DumpTextRows(ReadWholeFile(DumpDirectory + "/" + name + ".txt"));
}

bool ZarphRun::TraceHas(const std::string& event) const {
  std::istringstream in(Trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    // Everything after the first space must equal `event`, so an event with spaces in it has to be
    // given whole.
    if (space != std::string::npos && line.substr(space + 1) == event) return true;
  }
  return false;
}

ScratchIssue::ScratchIssue() {
  // A writable array, since mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/zarph-scenario-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  dir_ = pattern;
  fs::create_directory(dir_ + "/data");
}

ScratchIssue::~ScratchIssue() {
  // A server a test started there (an X server's framebuffer file) may still be taking its own
  // files away as the folder goes: what vanished meanwhile is no fault, and a second pass
  // takes what the first one raced with.
  std::error_code ignored;
  for (int pass = 0; pass < 2 && fs::exists(dir_, ignored); ++pass) fs::remove_all(dir_, ignored);
}

void ScratchIssue::Put(std::string_view name, const std::string& bytes) const {
  std::ofstream(dir_ + "/data/" + std::string(name), std::ios::binary) << bytes;
}

void ScratchIssue::CopyFrom(const std::string& source, std::string_view name) const {
  fs::copy_file(source, dir_ + "/data/" + std::string(name), fs::copy_options::overwrite_existing);
}

void ScratchIssue::MakeDirectory(std::string_view name) const {
  fs::create_directory(dir_ + "/data/" + std::string(name));
}

ZarphRun ScratchIssue::Run(const std::vector<std::string>& arguments) const {
  const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
  const std::string dump = dir_ + "/final.txt", trace = dir_ + "/trace.txt";
  // Clears what an earlier Run left, so a program that dies before writing its dump or trace gives
  // empty strings, not old results.
  fs::remove(dump);
  fs::remove(trace);
  std::vector<std::string> args = {ZARPH_BINARY, "--headless", "--data", dir_ + "/data", "--dump", dump,
                                   "--trace", trace, "--dump-dir", dir_};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const int status = RunProcess(std::move(args), {}, out, err);
  ZarphRun run;
  run.DumpDirectory = dir_;
  run.ExitCode = status;
  run.Stdout = ReadWholeFile(out);
  run.Stderr = ReadWholeFile(err);
  run.Dump = ReadWholeFile(dump);
  run.Trace = ReadWholeFile(trace);
  return run;
}
