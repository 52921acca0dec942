#include "display/Png.h"

#include "display/OutputFile.h"
#include "display/PngImage.h"

namespace {

constexpr int RgbBytes = 3;

}  // namespace

bool WriteFramePng(const std::string& path, const Frame& frame, std::string& error) {
  std::vector<uint8_t> rgb(frame.Pixels.size() * RgbBytes);
  for (size_t i = 0; i < frame.Pixels.size(); ++i) {
    rgb[i * RgbBytes] = uint8_t(frame.Pixels[i] >> 16);
    rgb[i * RgbBytes + 1] = uint8_t(frame.Pixels[i] >> 8);
    rgb[i * RgbBytes + 2] = uint8_t(frame.Pixels[i]);
  }
  PngImage image;
  image->width = png_uint_32(frame.Width);
  image->height = png_uint_32(frame.Height);
  image->format = PNG_FORMAT_RGB;
  std::string bytes;
  if (!EncodePngImage(image, rgb.data(), nullptr, bytes, error)) {
    error = "cannot write the picture " + path + ": " + error;
    return false;
  }
  return WriteOutputFile(path, "the picture", bytes, error);
}

bool ReadFramePng(const std::string& path, Frame& frame, std::string& error) {
  PngImage image;
  if (png_image_begin_read_from_file(image.Get(), path.c_str()) == 0) {
    error = "cannot read the picture " + path + ": " + image.Message();
    return false;
  }
  image->format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(*image.Get()));
  if (png_image_finish_read(image.Get(), nullptr, rgb.data(), 0, nullptr) == 0) {
    error = "cannot read the picture " + path + ": " + image.Message();
    return false;
  }
  frame.Width = int(image->width);
  frame.Height = int(image->height);
  frame.Pixels.resize(size_t(frame.Width) * size_t(frame.Height));
  for (size_t i = 0; i < frame.Pixels.size(); ++i) {
    frame.Pixels[i] = OpaqueAlpha | uint32_t(rgb[i * RgbBytes]) << 16 | uint32_t(rgb[i * RgbBytes + 1]) << 8 |
                      rgb[i * RgbBytes + 2];
  }
  return true;
}

bool WriteDisplayPng(const std::string& path, int64_t ns, std::string& error) {
  return WriteFramePng(path, RenderMachine(ns), error);
}
