#include "issuelib/PngFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "display/DacLevels.h"
#include "display/OutputFile.h"
#include "display/Png.h"
#include "display/PngImage.h"
#include "issuelib/InputFile.h"
#include "pc/FileHandle.h"

namespace {

constexpr png_uint_32 MaxSide = 16384;  // larger is no picture for a 320 x 200 screen
constexpr size_t RgbaBytes = 4;

// The picture of `input`; with `width` above 0, only one of `width` x `height`, checked in
// its header before anything is decoded or allocated.
bool DecodePng(InputFile& input, int width, int height, PngPicture& picture, std::string& error) {
  const std::string path = input.Path();
  const int descriptor = input.Release();
  const FileHandle file(fdopen(descriptor, "rb"));
  if (!file) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    close(descriptor);
    return false;
  }
  PngImage image;  // after the file, so that libpng lets go of the image before the file closes
  auto unreadable = [&](const std::string& why) {
    error = path + ": not a readable PNG: " + why;
    return false;
  };
  if (png_image_begin_read_from_stdio(image.Get(), file.get()) == 0) return unreadable(image.Message());
  if (width > 0 && (image->width != png_uint_32(width) || image->height != png_uint_32(height))) {
    error = "the picture is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
            "; pictures are " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  if (image->width > MaxSide || image->height > MaxSide) return unreadable("picture too large");
  // A 16-bit picture without gamma chunks is taken as the sRGB that 8-bit ones are, not as
  // linear light, so that its colours are read as the painter saw them.
  image->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

  PngPicture result;
  result.Width = int(image->width);
  result.Height = int(image->height);
  const size_t pixels = size_t(result.Width) * size_t(result.Height);
  result.Rgb.resize(pixels);
  // Read with alpha and the alpha dropped, so that no colour is blended with a background:
  // the screen has no transparency, and an indexed picture keeps its palette's colours.
  result.Indexed = (image->format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  if (result.Indexed) {
    image->format = PNG_FORMAT_RGBA_COLORMAP;
    std::vector<uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(*image.Get()));
    result.Indexes.resize(pixels);
    if (png_image_finish_read(image.Get(), nullptr, result.Indexes.data(), 0, colourMap.data()) == 0) {
      return unreadable(image.Message());
    }
    for (size_t i = 0; i < image->colormap_entries; ++i) {
      result.PaletteRgb.push_back({colourMap[i * RgbaBytes], colourMap[i * RgbaBytes + 1], colourMap[i * RgbaBytes + 2]});
    }
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t i = result.Indexes[p];
      result.Rgb[p] = i < result.PaletteRgb.size() ? result.PaletteRgb[i] : std::array<uint8_t, 3>{0, 0, 0};
    }
  } else {
    image->format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(*image.Get()));
    if (png_image_finish_read(image.Get(), nullptr, rgba.data(), 0, nullptr) == 0) return unreadable(image.Message());
    for (size_t p = 0; p < pixels; ++p) {
      result.Rgb[p] = {rgba[p * RgbaBytes], rgba[p * RgbaBytes + 1], rgba[p * RgbaBytes + 2]};
    }
  }
  picture = std::move(result);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, PngPicture& picture, std::string& error) {
  // No size bound: libpng reads the file as a stream, and the picture's sides bound what it
  // holds.
  InputFile input;
  std::string why;
  if (!input.Open(path, INT64_MAX, "a picture", why)) {
    error = "cannot read " + why;
    return false;
  }
  return DecodePng(input, 0, 0, picture, error);
}

bool ReadPng(InputFile& input, int width, int height, PngPicture& picture, std::string& error) {
  return DecodePng(input, width, height, picture, error);
}

namespace {

// The palette as the reader shows it.
std::vector<uint8_t> ShownColours(const Palette& palette) {
  std::vector<uint8_t> colourMap(palette.size());
  for (size_t k = 0; k < palette.size(); ++k) colourMap[k] = DacLevelTo8Bits(palette[k]);
  return colourMap;
}

}  // namespace

bool EncodeIndexedPng(int width, int height, const std::vector<uint8_t>& pixels, const Palette& palette,
                      std::string& bytes, std::string& error) {
  if (EncodePalettePng(width, height, pixels, ShownColours(palette), bytes, error)) return true;
  error = "cannot make a PNG picture: " + error;
  return false;
}

bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                     const Palette& palette, std::string& error) {
  std::string bytes;
  if (!EncodeIndexedPng(width, height, pixels, palette, bytes, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return WriteOutputFile(path, "", bytes, error);
}
