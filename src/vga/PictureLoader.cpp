// The file is streamed through one heap block. The pixel data runs from the end of the
// header to the palette marker, 769 bytes before the end of the file; no header field past
// the version is consulted, so the picture must be 320 x 200 with one 8-bit plane and 320
// bytes a line. The decoder does not stop at 64,000 pixels: more run into the rest of the
// 64 KiB video window and wrap at its end, as the 16-bit output offset does.
//
// A file shorter than the header and the palette trailer (897 bytes) has no place for a
// marker behind its pixel data; it is refused with the missing-palette status before any
// pixel is written.
#include "vga/PictureLoader.h"

#include <algorithm>

Palette PicturePalette{};
uint8_t PendingRun = 0;
uint16_t OutputOffset = 0;

namespace {

constexpr int WindowBytes = 0x10000;  // what a 16-bit offset reaches

// A run that reaches the window's end goes on at its start.
uint16_t WritePixels(uint8_t* window, uint16_t offset, uint8_t value, int count) {
  while (count > 0) {
    const int length = std::min(count, WindowBytes - offset);
    std::fill_n(window + offset, length, value);
    offset = uint16_t(offset + length);
    count -= length;
  }
  return offset;
}

}  // namespace

void DecodeBlock(const uint8_t* bytes, uint16_t length) {
  // The draw target's whole window, looked up once for the block; the offset and the run
  // count stay in locals until its end.
  uint8_t* const window = MemBlock(DrawTarget.Segment, 0, WindowBytes);
  uint16_t offset = OutputOffset;
  uint8_t pending = PendingRun;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (pending > 0) {
      offset = WritePixels(window, offset, b, pending);
      pending = 0;
    } else if (b >= PcxRunFlag) {
      pending = uint8_t(b - PcxRunFlag);
    } else {
      window[offset++] = b;  // most bytes of a photograph are single pixels
    }
  }
  OutputOffset = offset;
  PendingRun = pending;
}

int16_t LoadPicture(std::string_view fileName) {
  DataFile file;
  if (const int status = file.Open(fileName); status != IoOk) return int16_t(status);
  HeapBlock buffer(PictureReadBufferSize);
  // Leaving by any path closes the file and gives the buffer back.
  auto finishLoad = [&](int16_t status) {
    CheckIo(file, file.Close());
    buffer.Release();
    return status;
  };

  uint8_t start[2];
  CheckIo(file, file.Read(start, sizeof start));
  if (start[PcxVersionOffset] < PcxMinimumVersion) return finishLoad(PictureOldVersion);

  int64_t size = 0;
  CheckIo(file, file.Size(size));
  const int32_t dataEnd = int32_t(std::min<int64_t>(size, INT32_MAX) - PcxPaletteTrailer);
  if (dataEnd < PcxHeaderSize) return finishLoad(PictureNoPalette);

  CheckIo(file, file.Seek(PcxHeaderSize));
  int64_t position = PcxHeaderSize;
  PendingRun = 0;
  OutputOffset = DrawTarget.Offset;
  for (;;) {
    uint32_t got = 0;
    CheckIo(file, file.ReadSome(buffer.Data(), PictureReadBufferSize, got));
    int64_t length = got;
    position += got;
    if (position > dataEnd) length -= position - dataEnd;
    DecodeBlock(buffer.Data(), uint16_t(std::max<int64_t>(length, 0)));
    if (got == 0 || file.AtEnd() || position >= dataEnd) break;
    CheckForQuit();  // a file of gigabytes takes seconds: a quit must not wait for its end
  }

  CheckIo(file, file.Seek(uint32_t(dataEnd)));
  uint8_t marker = 0;
  CheckIo(file, file.Read(&marker, 1));
  if (marker != PcxPaletteMarker) return finishLoad(PictureNoPalette);
  Palette palette;
  CheckIo(file, file.Read(palette.data(), PaletteBytes));
  // The file keeps eight bits a component, the DAC six.
  for (int k = 0; k < PaletteBytes; ++k) PicturePalette[k] = uint8_t(palette[k] >> 2);
  return finishLoad(PictureLoaded);
}
