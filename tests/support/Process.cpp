/*
 * Starts programs with fork and exec, sends their streams to files and turns the way they ended
 * into one number. Capturing output is built on the same path: the child writes to a temporary
 * file, which is read back once it has ended.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "support/TestFiles.h"

namespace {

// In the child: `path` opened as descriptor `target`; an empty path leaves it as it is.
void Redirect(const std::string& path, int flags, int target) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), flags, 0600);
  // This runs in the forked child, which must not return into the test's code, so a failure ends
  // it here with 127.
  if (fd < 0) _exit(127);
  dup2(fd, target);
  close(fd);
}

}  // namespace

int RunProcess(std::vector<std::string> args, const std::vector<std::string>& environment, const std::string& outPath,
               const std::string& errPath, rusage* usage) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
    Redirect(outPath, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    // Opening the file twice would give two separate write positions, and each stream would
    // overwrite the other.
    if (!errPath.empty() && errPath == outPath) {
      dup2(STDOUT_FILENO, STDERR_FILENO);  // one file, in the order they were written
    } else {
      Redirect(errPath, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, so a program that is not found gives 127; -1 stands for a
    // failed fork or wait.
    _exit(127);
  }
  int status = 0;
  rusage used{};
  if (wait4(child, &status, 0, &used) != child) return -1;
  if (usage != nullptr) *usage = used;
  // A child ended by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ProcessOutput(std::vector<std::string> args, int& status, bool withErrors) {
  char pattern[] = "/tmp/zarph-output-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    status = -1;
    return "";
  }
  // Only the name is needed from here on, as the child opens the file itself.
  close(fd);
  status = RunProcess(std::move(args), {}, pattern, withErrors ? pattern : "");
  std::string text = ReadWholeFile(pattern);
  unlink(pattern);
  return text;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    // The last folder has no colon after it, so its end is the string's; `start` then passes the
    // size and ends the loop.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}
