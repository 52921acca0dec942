// One emulated PC for a whole fuzzing or benchmark run, reset before each input, with a scratch
// data directory for targets that read files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/FileHandle.h"
#include "pc/Machine.h"
#include "hosts/headless/HeadlessHost.h"
#include "vga/Vga.h"

class ScratchMachine {
 public:
  static ScratchMachine& Get() {
    static ScratchMachine machine;
    return machine;
  }

  // The data directory too: in the tests' binary other tests point it elsewhere.
  void Reset() {
    AttachHost(host_.get());
    SetDataDirectory(directory_);
    ResetMachine();
    VgaInit();
  }

  const std::string& Directory() const { return directory_; }

  ScratchMachine(const ScratchMachine&) = delete;
  ScratchMachine& operator=(const ScratchMachine&) = delete;
  ~ScratchMachine() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(directory_, ignored);
  }

  void PutFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = directory_ + "/" + name;
    const FileHandle file(std::fopen(path.c_str(), "wb"));
    if (file) std::fwrite(data, 1, size, file.get());
  }

 private:
  ScratchMachine() {
    HeadlessOptions options;
    options.Script.EndMs = INT64_MAX / NsPerMs / 2;
    options.MaxTimeMs = INT64_MAX / NsPerMs / 2;
    host_ = std::make_unique<HeadlessHost>(std::move(options));
    char pattern[] = "/tmp/zarph-scratch-XXXXXX";
    owned_ = mkdtemp(pattern) != nullptr;
    directory_ = owned_ ? pattern : "/tmp";
  }

  std::unique_ptr<HeadlessHost> host_;
  std::string directory_;
  bool owned_ = false;  // made for this run, so removed at its end
};
