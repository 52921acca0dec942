// The one way PNG files are read and written: libpng's simplified interface, which reports
// a failure in the image's message and a zero result instead of through longjmp, so nothing
// that uses it can skip a destructor. PngImage ends libpng's hold on the image on every way
// out. Pictures are encoded in memory and written by the caller (display/OutputFile.h):
// libpng's own writing to a file removes the path it was given when a write fails, whatever
// stood there.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <utility>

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

// The PNG file of `image` (described, not yet written) with `pixels` and, for a colour-mapped
// format, `colourMap`. The first call gives the size, the second writes.
inline bool EncodePngImage(PngImage& image, const void* pixels, const void* colourMap, std::string& bytes,
                           std::string& error) {
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(image.Get(), nullptr, &size, 0, pixels, 0, colourMap) != 0) {
    std::string out(size, '\0');
    if (png_image_write_to_memory(image.Get(), out.data(), &size, 0, pixels, 0, colourMap) != 0) {
      out.resize(size);
      bytes = std::move(out);
      return true;
    }
  }
  error = image.Message();
  return false;
}
