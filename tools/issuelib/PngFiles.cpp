#include "issuelib/PngFiles.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "issuelib/IssueFormats.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePointer = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors through longjmp; its messages are kept for ours.
void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

constexpr int MaxSide = 16384;  // larger is no picture for a 320 x 200 screen

}  // namespace

bool ReadPng(const std::string& path, PngPicture& picture, std::string& error) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory reading " + path;
    return false;
  }
  PngPicture result;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> data;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not a readable PNG: " + message;
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  result.Width = int(png_get_image_width(png, info));
  result.Height = int(png_get_image_height(png, info));
  if (result.Width > MaxSide || result.Height > MaxSide) png_error(png, "picture too large");
  const int type = png_get_color_type(png, info);
  result.Indexed = type == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (result.Indexed) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) result.PaletteRgb.push_back({colours[i].red, colours[i].green, colours[i].blue});
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  data.resize(rowBytes * size_t(result.Height));
  for (int y = 0; y < result.Height; ++y) rows.push_back(data.data() + size_t(y) * rowBytes);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);

  const size_t pixels = size_t(result.Width) * size_t(result.Height);
  result.Rgb.resize(pixels);
  if (result.Indexed) {
    result.Indexes.assign(data.begin(), data.begin() + long(pixels));
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t i = result.Indexes[p];
      result.Rgb[p] = i < result.PaletteRgb.size() ? result.PaletteRgb[i] : std::array<uint8_t, 3>{0, 0, 0};
    }
  } else {
    for (size_t p = 0; p < pixels; ++p) result.Rgb[p] = {data[p * 3], data[p * 3 + 1], data[p * 3 + 2]};
  }
  picture = std::move(result);
  return true;
}

bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                     const Palette& palette, std::string& error) {
  FilePointer file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory writing " + path;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write " + path + ": " + message;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[PaletteEntries];
  for (int i = 0; i < PaletteEntries; ++i) {
    colours[i] = {WidenSixBits(palette[size_t(i * 3)]), WidenSixBits(palette[size_t(i * 3 + 1)]),
                  WidenSixBits(palette[size_t(i * 3 + 2)])};
  }
  png_set_PLTE(png, info, colours, PaletteEntries);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[size_t(y * width)]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
