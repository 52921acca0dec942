#include "issuelib/IssueFormats.h"

#include <filesystem>
#include <fstream>

#include "ansi/Ansi.h"
#include "issuelib/AnsiImport.h"
#include "support/MachineFixture.h"
#include "vga/PictureLoader.h"
#include "support/TestFiles.h"

namespace {

ContentRecord Decoded(const std::vector<uint8_t>& bytes) {
  ContentRecord record;
  DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(bytes.data(), ContentRecordSize), record);
  return record;
}

}  // namespace

TEST(IssueFormats, ContentRecordsHoldTheirFieldsAndZerosElsewhere) {
  const std::vector<uint8_t> bytes = EncodeContentRecord("Title", "Author", {"one", "", std::string(80, 'x')});
  ASSERT_EQ(bytes.size(), ContentRecordSize);
  const ContentRecord record = Decoded(bytes);
  EXPECT_EQ(record.Title, "Title");
  EXPECT_EQ(record.Author, "Author");
  EXPECT_EQ(record.LineCount, 3);
  EXPECT_EQ(record.Lines[2].Length(), 80);
  EXPECT_EQ(bytes[LinesOffset + LineSlotSize + 1], 0) << "an empty line's slot stays zero";
  EXPECT_EQ(bytes[ReservedOffset], 0);
  EXPECT_EQ(bytes, EncodeContentRecord("Title", "Author", {"one", "", std::string(80, 'x')})) << "the same bytes again";
}

TEST(IssueFormats, ArticleTextIsCheckedLineByLine) {
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ImportArticleText("\xEF\xBB\xBF" "caf\xC3\xA9\r\n\tindented\n\n", lines, error)) << error;
  EXPECT_EQ(lines, (std::vector<std::string>{"caf\x82", "        indented", ""}));
  struct Case {
    std::string Text;
    const char* Message;
  };
  std::string tooMany;
  for (int i = 0; i < 301; ++i) tooMany += "x\n";
  for (const Case& c : {Case{"ok\n" + std::string(81, 'x') + "\n", "line 2 has 81 characters"},
                        {"a\nb\nthe euro \xE2\x82\xAC\n", "line 3"}, {tooMany, "301 lines"}}) {
    EXPECT_FALSE(ImportArticleText(c.Text, lines, error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
  ContentRecord record = Decoded(EncodeContentRecord("t", "a", {"\x82t\xE9", "two"}));
  EXPECT_EQ(ExportArticleText(record), "\xC3\xA9t\xCE\x98\ntwo\n");
}

TEST(IssueFormats, AnsiImportDropsSauceAndTheEndMark) {
  std::vector<std::string> lines;
  std::string error;
  std::string sauce(128, ' ');
  sauce.replace(0, 7, "SAUCE00");
  ASSERT_TRUE(ImportAnsi("\x1b[2J\x1b[1mA\r\nB\r\n\x1a" + sauce, lines, error));
  EXPECT_EQ(lines, (std::vector<std::string>{"\x1b[2J\x1b[1mA", "B"}));
}

class AnsiImportOnTheScreen : public MachineTest {
 protected:
  // A fresh page: the machine and every flag of the interpreter as at the start of a run.
  void FreshPage() {
    Start("");
    AnsiInit();
    ReverseOn = BoldOn = false;
    SavedColumn = SavedRow = 1;
  }
};

TEST_F(AnsiImportOnTheScreen, TheShowDrawsWhatTheWholeFileDraws) {
  // Real art from elsewhere: the file fed whole to the interpreter on an 80-column page, and
  // the imported lines drawn as the show draws them, give the same screen.
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZARPH_CORPUS "/ansi")) {
    const std::string file = ReadWholeFile(entry.path().string());
    std::vector<std::string> lines;
    std::string error;
    if (!ImportAnsi(file, lines, error)) {
      EXPECT_NE(error.find("at most 300"), std::string::npos) << entry.path() << ": " << error;
      continue;
    }
    FreshPage();
    std::string body;
    // The file as a viewer of such art draws it: up to its end mark, each line end a CR LF.
    const std::string_view text = std::string_view(file).substr(0, file.rfind('\x1a'));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) body += '\r';
      body += text[i];
    }
    if (!body.empty() && body.back() != '\n') body += "\r\n";  // the show ends every line
    for (size_t at = 0; at < body.size(); at += 255) AnsiWrite(std::string_view(body).substr(at, 255));
    const std::vector<uint8_t> whole(MemBlock(TextSegment, 0, TextScreenBytes), MemBlock(TextSegment, 0, 1) + TextScreenBytes);
    // Art taller than the page scrolls it, and the rows the show cuts then scroll at other
    // moments than the whole file's; the screens of an issue fit the page.
    if (CursorRow() == TextRows) continue;
    FreshPage();
    for (const std::string& line : lines) {
      AnsiWrite(line);
      WriteLineEnd();
    }
    const std::vector<uint8_t> shown(MemBlock(TextSegment, 0, TextScreenBytes), MemBlock(TextSegment, 0, 1) + TextScreenBytes);
    // Where the page scrolls, the show's extra line end mid-row may scroll in a blank row in
    // another foreground colour than the whole file would; nothing of that can be seen.
    int differences = 0;
    for (int cell = 0; cell < TextScreenBytes; cell += 2) {
      const bool blank = whole[cell] == ' ' || whole[cell] == 0;
      const uint8_t mask = blank ? 0xF0 : 0xFF;
      differences += whole[cell] != shown[cell] || ((whole[cell + 1] ^ shown[cell + 1]) & mask) != 0;
    }
    EXPECT_EQ(differences, 0) << entry.path().filename();
    ++compared;
  }
  EXPECT_GE(compared, 3) << "some of the corpus fits the page";
}

TEST(IssueFormats, PaletteTextHasTwoHundredAndFiftySixSixBitEntries) {
  std::string text = "# comment\n";
  for (int i = 0; i < 256; ++i) text += std::to_string(i % 64) + " 0 63  # entry\n";
  Palette palette;
  std::string error;
  ASSERT_TRUE(ParsePaletteText(text, palette, error)) << error;
  EXPECT_EQ(palette[3], 1);
  Palette back;
  ASSERT_TRUE(ParsePaletteText(FormatPaletteText(palette), back, error));
  EXPECT_EQ(back, palette);
  struct Case {
    std::string Text;
    const char* Message;
  };
  for (const Case& c : {Case{"1 2 3\n", "1 entries"}, {text + "0 0 0\n", "more than 256"},
                        {"1 2\n", "three values"}, {"1 2 64\n", "64 is outside"}}) {
    EXPECT_FALSE(ParsePaletteText(c.Text, palette, error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

class PcxEncoding : public MachineTest {};

TEST_F(PcxEncoding, TheReadersLoaderDecodesWhatTheEncoderWrites) {
  IndexedPicture picture{320, 200, std::vector<uint8_t>(64000)};
  for (int i = 0; i < 64000; ++i) picture.Pixels[size_t(i)] = uint8_t((i / 7) % 256 > 200 ? 0xC5 : (i / 500) % 256);
  Palette palette;
  for (int k = 0; k < PaletteBytes; ++k) palette[size_t(k)] = uint8_t(k % 64);
  const std::vector<uint8_t> pcx = EncodePcx(picture, palette);
  const std::string dir = "/tmp/zarph-pcx-encode-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/INTRO.PCX", std::ios::binary).write(reinterpret_cast<const char*>(pcx.data()), long(pcx.size()));
  SetDataDirectory(dir);
  EnterGraphicsMode(1);
  EXPECT_EQ(LoadPicture("INTRO.PCX"), PictureLoaded);
  EXPECT_EQ(std::vector<uint8_t>(MemBlock(GraphicsSegment, 0, 64000), MemBlock(GraphicsSegment, 0, 1) + 64000),
            picture.Pixels);
  EXPECT_EQ(PicturePalette, palette);
  std::filesystem::remove_all(dir);
}

TEST(IssueFormats, ColoursMapToTheNearestEntry) {
  Palette palette{};
  palette[3] = 63, palette[4] = 0, palette[5] = 0;  // entry 1: red
  palette[6] = 0, palette[7] = 0, palette[8] = 32;  // entry 2: a dark blue
  const auto indexes = MapToPalette({{255, 10, 10}, {0, 0, 120}, {5, 5, 5}}, palette);
  EXPECT_EQ(indexes, (std::vector<uint8_t>{1, 2, 0}));
}
