// The folders zarph-issue writes into: made where missing, and a clear message where that
// cannot be done (a file in the way, no permission), never an exception.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline bool MakeOutputFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code made, asked;
  std::filesystem::create_directories(folder, made);
  if (std::filesystem::is_directory(folder, asked)) return true;
  const std::error_code& why = made ? made : asked;
  error = "cannot make the output folder " + folder.string() + ": " +
          (why ? why.message() : std::string("something else is in its place")) +
          "; name a folder that can be made, or make room for it";
  return false;
}
