// One emulated PC for a fuzz target's whole run, reset before each input, with a scratch
// data directory for targets that read files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Machine.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "vga/Vga.h"

class FuzzMachine {
 public:
  static FuzzMachine& Get() {
    static FuzzMachine machine;
    return machine;
  }

  void Reset() {
    AttachHost(host_.get());
    ResetMachine();
    VgaInit();
  }

  const std::string& Directory() const { return directory_; }

  void PutFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = directory_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

 private:
  FuzzMachine() {
    HeadlessOptions options;
    options.Script.EndMs = INT64_MAX / NsPerMs / 2;
    options.MaxTimeMs = INT64_MAX / NsPerMs / 2;
    host_ = std::make_unique<HeadlessHost>(std::move(options));
    char pattern[] = "/tmp/zarph-fuzz-XXXXXX";
    directory_ = mkdtemp(pattern) ? pattern : "/tmp";
    SetDataDirectory(directory_);
  }

  std::unique_ptr<HeadlessHost> host_;
  std::string directory_;
};
