// Running another program from a test or a benchmark, as a shell would: its arguments, its
// streams, how it ended and what it used.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

// Runs a program (looked up on PATH when `args[0]` has no slash) with `environment` added and
// standard input from /dev/null; its standard output and error go to the files named (the
// same name twice: one file, both in order), or stay this process's own where a name is empty. Gives its exit status, 128 + the signal that ended
// it, or -1 when it could not be started; `usage`, when given, gets what it used (its peak
// memory among it).
int RunProcess(std::vector<std::string> args, const std::vector<std::string>& environment, const std::string& outPath,
               const std::string& errPath, rusage* usage = nullptr);

// Runs a program as RunProcess does and gives what it wrote on standard output, and on
// standard error too when `withErrors`.
std::string ProcessOutput(std::vector<std::string> args, int& status, bool withErrors = false);

// Whether a program of that name is found on PATH, as a shell would find it.
bool OnPath(const std::string& program);
