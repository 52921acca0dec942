// The one way PNG files are read and written: libpng's simplified interface, which reports
// a failure in the image's message and a zero result instead of through longjmp, so nothing
// that uses it can skip a destructor. PngImage ends libpng's hold on the image on every way
// out.
#pragma once

#include <png.h>

#include <cstring>
#include <string>

class PngImage {
 public:
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* operator->() { return &image_; }
  png_image* Get() { return &image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_;
};
