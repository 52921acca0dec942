/*
 * Builds PCX files as byte strings, writes each to a directory of this process and runs
 * LoadPicture on it. Results are read from the returned status, the bytes at GraphicsSegment and
 * PicturePalette. Pictures from a corpus are compared with a second decoder that goes by the
 * header fields. Further tests count trace events for file and heap use, and attach a host that
 * can end a decode by throwing. The fixture enters graphics mode first, so offsets that no picture
 * has reached read as 0.
 */
#include "vga/PictureLoader.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/MachineFixture.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Coordinates and line length are stored low byte first: 319 becomes 0x3F and 1, and 320 becomes
// 0x40 and 1. The minimum coordinates stay 0, so the size is 320 by 200.
std::string Header(uint8_t version) {
  std::string h(PcxHeaderSize, '\0');
  h[0] = 0x0A;
  h[1] = char(version);
  h[2] = 1;  // run-length encoded
  h[3] = 8;  // bits per pixel
  h[8] = char(319 & 0xFF), h[9] = char(319 >> 8);
  h[10] = char(199);
  h[65] = 1;                            // planes
  h[66] = char(320 & 0xFF), h[67] = 1;  // bytes per line
  return h;
}

// Palette byte i holds the low byte of i, so a test can work out a loaded value from its index
// alone: byte 255 becomes 255 >> 2 = 63.
std::string Trailer(uint8_t marker = PcxPaletteMarker) {
  std::string t(1, char(marker));
  for (int i = 0; i < PaletteBytes; ++i) t += char(i % 256);
  return t;
}

std::string Pcx(const std::string& stream, uint8_t version = 5, uint8_t marker = PcxPaletteMarker) {
  return Header(version) + stream + Trailer(marker);
}

// A decoder written from the format's header fields, scanline by scanline, to check ours
// against pictures another encoder wrote.
std::vector<uint8_t> ReferenceDecode(const std::string& file) {
  const int bytesPerLine = uint8_t(file[66]) | uint8_t(file[67]) << 8;
  const int height = (uint8_t(file[10]) | uint8_t(file[11]) << 8) - (uint8_t(file[6]) | uint8_t(file[7]) << 8) + 1;
  std::vector<uint8_t> pixels;
  size_t at = PcxHeaderSize;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < bytesPerLine) {
      uint8_t b = uint8_t(file.at(at++));
      int count = 1;
      if (b >= 0xC0) count = b - 0xC0, b = uint8_t(file.at(at++));
      // A run isn't cut at the end of a scanline, so one that crosses it makes the result longer
      // than bytesPerLine * height. The size check in the calling test catches that.
      for (int i = 0; i < count; ++i, ++x) pixels.push_back(b);
    }
  }
  return pixels;
}

class PictureLoaderTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = "/tmp/zarph-pcx-" + std::to_string(getpid());
    fs::create_directories(dir_);
    SetDataDirectory(dir_);
    EnterGraphicsMode(1);
    // 77 is above the six-bit maximum of 63, so a value still at 77 shows that the loader left the
    // palette alone.
    PicturePalette.fill(77);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    MachineTest::TearDown();
  }
  int16_t Load(const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadPicture opens it.
    std::ofstream(dir_ + "/PIC", std::ios::binary) << bytes;
    return LoadPicture("PIC");
  }
  static uint8_t Pixel(uint16_t offset) { return Mem(GraphicsSegment, offset); }
  std::string dir_;
};

}  // namespace

TEST_F(PictureLoaderTest, Statuses) {
  struct Case {
    const char* What;
    std::string File;
    int16_t Status;
    bool PixelsWritten;
  };
  const std::string stream = "\x01\x02\x03";
  // A complete file without a stream has 128 + 1 + 768 = 897 bytes, so 896 is one short. An old
  // version is refused with no pixel written, while a wrong marker is reported although the pixels
  // do reach the screen.
  const Case cases[] = {
      {"loaded", Pcx(stream), PictureLoaded, true},
      {"version 4", Pcx(stream, 4), PictureOldVersion, false},
      {"marker missing", Pcx(stream, 5, 0x0D), PictureNoPalette, true},
      {"header, marker and palette only", Pcx(""), PictureLoaded, false},
      {"shorter than header and palette", Pcx("").substr(0, 896), PictureNoPalette, false},
      {"header alone", Header(5), PictureNoPalette, false},
  };
  for (const Case& c : cases) {
    // Both fills are repeated for each case, so nothing left by the previous one can pass for a
    // result. The stream 1, 2, 3 covers offsets 0 to 2.
    std::memset(MemBlock(GraphicsSegment, 0, 4), 0xEE, 4);
    PicturePalette.fill(77);
    EXPECT_EQ(Load(c.File), c.Status) << c.What;
    EXPECT_EQ(Pixel(0) == 1, c.PixelsWritten) << c.What;
    EXPECT_EQ(Pixel(3), 0xEE) << c.What << ": nothing past the stream";
    EXPECT_EQ(PicturePalette[1] == 0, c.Status == PictureLoaded) << c.What << ": 1 >> 2 is 0";
  }
  EXPECT_EQ(LoadPicture("MISSING"), IoFileNotFound);
}

TEST_F(PictureLoaderTest, PaletteIsShiftedToSixBits) {
  ASSERT_EQ(Load(Pcx("")), PictureLoaded);
  EXPECT_EQ(PicturePalette[3], 0);     // 3 >> 2
  EXPECT_EQ(PicturePalette[255], 63);  // 255 >> 2
  EXPECT_EQ(PicturePalette[128], 32);
}

TEST_F(PictureLoaderTest, RunsDecodeAcrossBlocksAndCountsOfZero) {
  // The first block holds stream bytes 0 to 32766: a count in its last byte applies to the
  // first byte of the next block.
  std::string stream(PictureReadBufferSize - 1, '\x01');
  // The run straddles the block border: stream offset 32766 holds the count 0xC5 - 0xC0 = 5 and
  // offset 32767 its value 9. The count must therefore survive the next read.
  stream += '\xC5';
  stream += '\x09';
  stream += "\xC0\x05";      // a count of 0 sets no run: 05 is a pixel
  stream += "\xC0\xC3\x07";  // nor does it swallow a following count
  stream += "\x02\xC4";      // a count right before the marker is dropped
  ASSERT_EQ(Load(Pcx(stream)), PictureLoaded);
  const uint16_t split = PictureReadBufferSize - 1;
  EXPECT_EQ(Pixel(split - 1), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Pixel(split + i), 9);
  EXPECT_EQ(Pixel(split + 5), 5);
  for (int i = 6; i < 9; ++i) EXPECT_EQ(Pixel(split + i), 7);
  EXPECT_EQ(Pixel(split + 9), 2);
  // If the count of 4 took the marker as its value, this pixel would hold the marker instead of
  // the cleared screen's 0.
  EXPECT_EQ(Pixel(split + 10), 0);
}

TEST_F(PictureLoaderTest, MorePixelsThanTheWindowWrapWithinIt) {
  Mem(0xB000, 0) = 0x5A;  // the first byte past the graphics window
  std::string stream;
  // 65536 / 63 = 1040 runs cover 65520 offsets, and the remainder of 16 single pixels fills the
  // window exactly. The 100 pixels of 2 then start again at offset 0 and end at 99.
  for (int i = 0; i < 65536 / 63; ++i) stream += "\xFF\x01";  // 63 pixels of 1 each
  stream += std::string(65536 % 63, '\x01');
  stream += std::string(100, '\x02');
  ASSERT_EQ(Load(Pcx(stream)), PictureLoaded);
  EXPECT_EQ(Pixel(99), 2);
  EXPECT_EQ(Pixel(100), 1);
  EXPECT_EQ(Pixel(0xFFFF), 1);
  EXPECT_EQ(Mem(0xB000, 0), 0x5A);
}

TEST_F(PictureLoaderTest, FilesTooShortToHoldAVersionEndTheProgramWithCode100) {
  // The version is the second byte of the header, so a file of one byte is still too short.
  for (const std::string& bytes : {std::string(), std::string(1, '\x0A')}) {
    int code = -1;
    try {
      Load(bytes);
    } catch (const ProgramExit& exit) {
      code = exit.Code;
    }
    EXPECT_EQ(code, IoReadError) << bytes.size() << " bytes";
  }
}

TEST_F(PictureLoaderTest, DecodesPicturesOtherEncodersWroteAsTheirHeadersSay) {
  for (const char* name : {"allegro_mysha.pcx", "allegro_allegro.pcx", "im_rose_320x200.pcx", "im_logo_320x200.pcx"}) {
    const std::string file = ReadWholeFile(std::string(ZARPH_CORPUS "/pcx/") + name);
    ASSERT_FALSE(file.empty()) << name;
    ASSERT_EQ(Load(file), PictureLoaded) << name;
    const std::vector<uint8_t> want = ReferenceDecode(file);
    // The size check also keeps memcmp inside the vector, since it reads PageBytes bytes from it.
    ASSERT_EQ(want.size(), size_t(PageBytes)) << name;
    EXPECT_EQ(0, std::memcmp(MemBlock(GraphicsSegment, 0, PageBytes), want.data(), PageBytes)) << name;
    for (int k = 0; k < PaletteBytes; ++k) {
      ASSERT_EQ(PicturePalette[k], uint8_t(file[file.size() - PaletteBytes + k]) >> 2) << name;
    }
  }
  // Other sizes decode as one stream without harm; a picture without a palette says so.
  EXPECT_EQ(Load(ReadWholeFile(ZARPH_CORPUS "/pcx/jnb_level.pcx")), PictureLoaded);
  EXPECT_EQ(Load(ReadWholeFile(ZARPH_CORPUS "/pcx/allegro_planet.pcx")), PictureLoaded);
  EXPECT_EQ(Load(ReadWholeFile(ZARPH_CORPUS "/pcx/allegro_rgb_24bit.pcx")), PictureNoPalette);
}

TEST_F(PictureLoaderTest, TheFileIsClosedAndTheBufferFreedOnEveryStatus) {
  const uint32_t freeBefore = HeapFreeBytes();
  BeginTrace();
  // The three calls end in old version, no palette and loaded. Three events of each kind mean that
  // the buffer is taken and returned even for a refused version.
  Load(Pcx("\x01", 4));
  Load(Pcx("\x01", 5, 0));
  Load(Pcx("\x01"));
  int opens = 0, closes = 0, allocs = 0, frees = 0;
  for (const std::string& e : Events(EndTrace())) {
    opens += e == "open PIC";
    closes += e == "close PIC";
    allocs += e == "alloc 32767";
    frees += e == "free 32767";
  }
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(closes, 3);
  EXPECT_EQ(allocs, 3);
  EXPECT_EQ(frees, 3);
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
}

namespace {

// A host whose user asks to quit after `pollsBeforeQuit` looks at its events; its clock stands.
class QuittingHost final : public Host {
 public:
  explicit QuittingHost(int pollsBeforeQuit) : pollsBeforeQuit_(pollsBeforeQuit) {}
  int64_t NowNs() override { return 0; }
  void WaitUntil(int64_t, bool) override {}
  void IdlePoll() override {}
  // The counter goes up before the comparison: a limit of 0 throws on the first poll, and 1000
  // lets 1000 polls pass and throws on the next.
  void Poll() override {
    if (++polls_ > pollsBeforeQuit_) throw ProgramExit{QuitCode};
  }
  int Polls() const { return polls_; }
  static constexpr int QuitCode = 143;

 private:
  int pollsBeforeQuit_;
  int polls_ = 0;
};

}  // namespace

// A picture of gigabytes decodes for seconds without a wait: a quit asked for meanwhile ends
// the run between two blocks, and a host that is looked at changes nothing in the picture.
TEST_F(PictureLoaderTest, TheHostIsLookedAtBetweenBlocksAndMayEndTheDecode) {
  // Two blocks of single pixels, 1s then 2s.
  std::string stream(PictureReadBufferSize, '\x01');
  // One stream byte gives one pixel here, so the block border in the stream is also the colour
  // border on the screen, at offset 32767.
  stream += std::string(PageBytes - PictureReadBufferSize, '\x02');
  const std::string file = Pcx(stream);
  ASSERT_EQ(Load(file), PictureLoaded);
  const uint8_t* page = MemBlock(GraphicsSegment, 0, PageBytes);
  const std::vector<uint8_t> undisturbed(page, page + PageBytes);

  // Without this clearing, the picture of the previous load would satisfy the comparison even if
  // nothing were drawn.
  std::memset(MemBlock(GraphicsSegment, 0, PageBytes), 0, PageBytes);
  QuittingHost patient(1000);
  AttachHost(&patient);
  ASSERT_EQ(Load(file), PictureLoaded);
  EXPECT_GE(patient.Polls(), 1) << "looked at between the blocks";
  EXPECT_EQ(0, std::memcmp(MemBlock(GraphicsSegment, 0, PageBytes), undisturbed.data(), PageBytes));

  std::memset(MemBlock(GraphicsSegment, 0, PageBytes), 0, PageBytes);
  QuittingHost quitting(0);
  AttachHost(&quitting);
  int code = -1;
  try {
    Load(file);
  } catch (const ProgramExit& exit) {
    code = exit.Code;
  }
  EXPECT_EQ(code, QuittingHost::QuitCode);
  EXPECT_EQ(Pixel(0), 1) << "the first block was decoded";
  EXPECT_EQ(Pixel(PictureReadBufferSize), 0) << "the second was not";
}
