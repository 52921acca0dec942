#include "display/Png.h"

#include <zlib.h>

#include <array>

#include "display/OutputFile.h"
#include "display/PngImage.h"

namespace {

constexpr int RgbBytes = 3;
constexpr size_t MostMappedColours = 256;  // a PNG palette's entries
// Open addressing for the colours met so far: a power of two, some four times the most
// entries, so that probes stay short.
constexpr int ColourSlotBits = 10;
constexpr size_t ColourSlots = size_t{1} << ColourSlotBits;
constexpr uint32_t FibonacciHash = 0x9E3779B1u;

uint8_t Channel(uint32_t pixel, int shift) { return uint8_t(pixel >> shift); }

// The frame as indexes into a palette of its colours in the order they first appear, when it
// has no more colours than a palette holds (every text screen: 16 at most; a picture: the
// DAC's 256). False for a frame of more.
bool MapColours(const Frame& frame, std::vector<uint8_t>& indexes, std::vector<uint8_t>& colourMap) {
  std::array<uint32_t, ColourSlots> colours{};
  std::array<int16_t, ColourSlots> entries;
  entries.fill(-1);
  indexes.resize(frame.Pixels.size());
  colourMap.clear();
  uint32_t previous = 0;
  int previousEntry = -1;  // a run of one colour, as most of a screen is, is looked up once
  for (size_t i = 0; i < frame.Pixels.size(); ++i) {
    const uint32_t pixel = frame.Pixels[i];
    if (previousEntry < 0 || pixel != previous) {
      size_t slot = (pixel * FibonacciHash) >> (32 - ColourSlotBits);
      while (entries[slot] >= 0 && colours[slot] != pixel) slot = (slot + 1) & (ColourSlots - 1);
      if (entries[slot] < 0) {
        const size_t entry = colourMap.size() / RgbBytes;
        if (entry == MostMappedColours) return false;
        colours[slot] = pixel;
        entries[slot] = int16_t(entry);
        colourMap.insert(colourMap.end(), {Channel(pixel, 16), Channel(pixel, 8), Channel(pixel, 0)});
      }
      previous = pixel;
      previousEntry = entries[slot];
    }
    indexes[i] = uint8_t(previousEntry);
  }
  return true;
}

// A palette PNG is written here rather than by libpng, whose simplified writer compresses at
// zlib's default level with no way to ask for another: level 8 makes a text screen's picture
// some tenth smaller (its glyph rows repeat further apart than the default looks), at about
// 2 ms for 720 x 400. Level 9 takes twice that for another one per cent.
constexpr int PaletteCompressionLevel = 8;
constexpr uint8_t PaletteColourType = 3;
constexpr uint8_t FilterNone = 0;  // a palette's indexes gain nothing from the others
constexpr uint8_t PerceptualIntent = 0;
constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void AppendBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift);
}

void AppendChunk(std::string& out, const char (&type)[5], std::string_view data) {
  AppendBigEndian32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + start);
  AppendBigEndian32(out, uint32_t(crc32(crc32(0, nullptr, 0), checked, uInt(out.size() - start))));
}

// The fewest bits an index takes that PNG allows: 1, 2, 4 or 8.
int IndexBits(size_t entries) { return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8; }

}  // namespace

bool EncodePalettePng(int width, int height, std::span<const uint8_t> indexes, std::span<const uint8_t> colourMap,
                      std::string& bytes, std::string& error) {
  const size_t entries = colourMap.size() / RgbBytes;
  if (width <= 0 || height <= 0 || indexes.size() != size_t(width) * size_t(height) || entries == 0 ||
      entries > MostMappedColours || colourMap.size() % RgbBytes != 0) {
    error = "a palette picture needs an index for each pixel and 1 to 256 colours";
    return false;
  }
  const int bits = IndexBits(entries);
  const size_t rowBytes = (size_t(width) * size_t(bits) + 7) / 8;
  std::string rows(size_t(height) * (1 + rowBytes), '\0');
  for (size_t y = 0; y < size_t(height); ++y) {
    char* row = rows.data() + y * (1 + rowBytes);
    row[0] = char(FilterNone);
    const uint8_t* in = indexes.data() + y * size_t(width);
    for (size_t x = 0; x < size_t(width); ++x) {
      const size_t bit = x * size_t(bits);
      row[1 + bit / 8] = char(uint8_t(row[1 + bit / 8]) | (in[x] & ((1 << bits) - 1)) << (8 - bits - bit % 8));
    }
  }
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                uLong(rows.size()), PaletteCompressionLevel) != Z_OK) {
    error = "the picture could not be compressed";
    return false;
  }
  packed.resize(packedSize);

  std::string header;
  AppendBigEndian32(header, uint32_t(width));
  AppendBigEndian32(header, uint32_t(height));
  header += char(bits);
  header += char(PaletteColourType);
  header.append(3, '\0');  // deflate, adaptive filtering's method, no interlace
  std::string out(PngSignature.begin(), PngSignature.end());
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "sRGB", std::string(1, char(PerceptualIntent)));  // the colours are sRGB, as libpng marks them
  AppendChunk(out, "PLTE", {reinterpret_cast<const char*>(colourMap.data()), colourMap.size()});
  AppendChunk(out, "IDAT", packed);
  AppendChunk(out, "IEND", {});
  bytes = std::move(out);
  return true;
}

bool EncodeFramePng(const Frame& frame, std::string& bytes, std::string& error) {
  std::vector<uint8_t> pixels, colourMap;
  if (MapColours(frame, pixels, colourMap)) {
    return EncodePalettePng(frame.Width, frame.Height, pixels, colourMap, bytes, error);
  }
  PngImage image;
  image->width = png_uint_32(frame.Width);
  image->height = png_uint_32(frame.Height);
  pixels.resize(frame.Pixels.size() * RgbBytes);
  for (size_t i = 0; i < frame.Pixels.size(); ++i) {
    for (int c = 0; c < RgbBytes; ++c) pixels[i * RgbBytes + size_t(c)] = Channel(frame.Pixels[i], 16 - 8 * c);
  }
  image->format = PNG_FORMAT_RGB;
  return EncodePngImage(image, pixels.data(), nullptr, bytes, error);
}

bool WriteFramePng(const std::string& path, const Frame& frame, std::string& error) {
  std::string bytes;
  if (!EncodeFramePng(frame, bytes, error)) {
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
  // The format must be set before the buffer is sized, because PNG_IMAGE_SIZE depends on it;
  // libpng then converts whatever the file holds to RGB.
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
