// A small disk for a test that fills one on purpose: a tmpfs of a given size mounted on a new
// folder, where the system lets this process mount one (Mounted says), unmounted when it goes.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

class SmallDisk {
 public:
  // `size` as tmpfs takes it: "64k", "1536k".
  SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    std::filesystem::create_directory(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};
