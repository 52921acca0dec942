#include "issuelib/TextEdition.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "issuelib/HtmlText.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/IssueLimits.h"
#include "issuelib/PageFiles.h"
#include "issuelib/TitlesFile.h"
#include "pc/Machine.h"
#include "pc/Platform.h"
#include "shell/IssueTitles.h"
#include "shell/MenuBar.h"
#include "shell/Shell.h"

namespace {

// The content menus are the menu bar's first four, in ContentMenuRecords' order.
constexpr int FirstContentMenu = 1;

constexpr uint8_t Blank = ' ', EmptyCell = 0x00;  // both draw as an empty cell
// A control sequence is ESC [, its parameter and intermediate bytes (20h to 3Fh), and a final
// byte (40h to 7Eh).
constexpr uint8_t Escape = 0x1B;
constexpr char SequenceStart = '[';
constexpr uint8_t FirstSequenceByte = 0x20, LastSequenceByte = 0x3F, FirstFinalByte = 0x40, LastFinalByte = 0x7E;

// Code page 437's box drawing, shades and blocks (B0h to DFh), its square (FEh), and the
// glyphs of the control codes: a line drawn with any of them is laid out, not written.
constexpr uint8_t FirstPrintable = 0x20, Delete = 0x7F, FirstDrawingCode = 0xB0, LastDrawingCode = 0xDF, Square = 0xFE;
// Text set in columns has runs of blanks, where a sentence ends with two at most; a rule or a
// leader of dots is a run of one mark.
constexpr size_t ColumnGap = 3, RuleRun = 4;
// What a line that opens a list, a quotation or a heading of plain text starts with.
constexpr std::string_view ListMarks = "-*+>|#";

// What an article's line is, for its place on the page.
enum class LineKind { Blank, Prose, Fixed };

struct ArticleLine {
  std::string Codes;  // code page 437, without controls or trailing blanks
  std::string Text;   // the same as UTF-8
  LineKind Kind = LineKind::Blank;
};

bool ConsoleActsOn(char c) {
  return c == BellCharacter || c == BackspaceCharacter || c == LineFeedCharacter || c == CarriageReturnCharacter;
}

// The line as the page shows it: the characters the console acts on, and the escape
// sequences (of which the reader would draw the escape's glyph and the rest as text), dropped;
// the blanks at its end taken off.
std::string WithoutControls(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (ConsoleActsOn(c)) continue;
    if (uint8_t(c) != Escape) {
      out += c;
      continue;
    }
    if (i + 1 >= line.size() || line[i + 1] != SequenceStart) continue;
    size_t end = i + 2;
    while (end < line.size() && uint8_t(line[end]) >= FirstSequenceByte && uint8_t(line[end]) <= LastSequenceByte) ++end;
    const bool final = end < line.size() && uint8_t(line[end]) >= FirstFinalByte && uint8_t(line[end]) <= LastFinalByte;
    i = final ? end : end - 1;  // a sequence cut short ends before the byte that cannot be in it
  }
  while (!out.empty() && (uint8_t(out.back()) == Blank || uint8_t(out.back()) == EmptyCell)) out.pop_back();
  return out;
}

bool DrawingCode(uint8_t c) {
  return c < FirstPrintable || c == Delete || (c >= FirstDrawingCode && c <= LastDrawingCode) || c == Square;
}

bool StartsAList(std::string_view line) {
  if (ListMarks.find(line[0]) != std::string_view::npos) return true;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  return digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
         uint8_t(line[digits + 1]) == Blank;
}

// Prose is text that was wrapped to a margin: it starts at the left, draws nothing, and has
// no column, rule or list in it. Anything else keeps its lines.
LineKind Classify(std::string_view codes) {
  if (codes.empty()) return LineKind::Blank;
  if (uint8_t(codes[0]) == Blank || StartsAList(codes)) return LineKind::Fixed;
  size_t run = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint8_t c = uint8_t(codes[i]);
    if (DrawingCode(c)) return LineKind::Fixed;
    run = i > 0 && codes[i] == codes[i - 1] ? run + 1 : 1;
    const bool mark = !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9');
    if ((c == Blank && run >= ColumnGap) || (c != Blank && mark && run >= RuleRun)) return LineKind::Fixed;
  }
  return LineKind::Prose;
}

std::vector<ArticleLine> ArticleLines(const ContentRecord& record) {
  // Decoded as extract decodes an article, once its lines are cleaned.
  auto cleaned = std::make_unique<ContentRecord>();
  cleaned->LineCount = record.LineCount;
  const int used = UsedLines(record);
  for (int i = 0; i < used; ++i) cleaned->Lines[size_t(i)] = WithoutControls(record.Lines[size_t(i)].View());
  std::vector<std::string> text = SplitLines(ExportArticleText(*cleaned));
  text.resize(size_t(used));  // one line of text for each: the glyphs hold no line end
  std::vector<ArticleLine> lines(static_cast<size_t>(used));
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].Codes = cleaned->Lines[i].View();
    lines[i].Text = std::move(text[i]);
    lines[i].Kind = Classify(lines[i].Codes);
  }
  return lines;
}

size_t FirstWordLength(std::string_view codes) { return std::min(codes.find(char(Blank)), codes.size()); }

// Whether the author ended a line of prose well before the margin of `width`, where the next
// word would have fitted: a break the text means (a list of names, a greeting), kept on the
// page. A line that ends a little short keeps a phrase together on the next.
bool MeantBreak(const ArticleLine& line, const ArticleLine& next, size_t width) {
  constexpr size_t Parts = 3, PartsFilled = 2;  // a line that fills two thirds of the margin or less
  return line.Codes.size() + 1 + FirstWordLength(next.Codes) <= width && line.Codes.size() * Parts <= width * PartsFilled;
}

std::string Paragraph(const std::vector<ArticleLine>& lines, size_t& at, size_t width) {
  std::string out = "<p>";
  for (; at < lines.size() && lines[at].Kind == LineKind::Prose; ++at) {
    out += HtmlText(lines[at].Text);
    const bool more = at + 1 < lines.size() && lines[at + 1].Kind == LineKind::Prose;
    if (more) out += MeantBreak(lines[at], lines[at + 1], width) ? "<br>\n" : "\n";
  }
  return out + "</p>\n";
}

// The lines up to the next prose, blank lines between them kept and the last ones dropped.
std::string Preformatted(const std::vector<ArticleLine>& lines, size_t& at) {
  size_t last = at;
  const size_t first = at;
  for (; at < lines.size() && lines[at].Kind != LineKind::Prose; ++at) {
    if (lines[at].Kind == LineKind::Fixed) last = at;
  }
  std::string out = "<pre>";
  for (size_t i = first; i <= last; ++i) out += HtmlText(lines[i].Text) + (i < last ? "\n" : "");
  return out + "</pre>\n";
}

std::string ReaderLink(int menu, int item) {
  return std::string(PageFiles[0]) + "#open=" + std::to_string(menu) + "." + std::to_string(item);
}

std::string ArticleId(int menu, int item) { return "article-" + std::to_string(menu) + "-" + std::to_string(item); }

std::string Trimmed(std::string text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A title or author of code page 437 as the page shows it.
std::string FieldText(std::string_view cp437) { return Trimmed(TitleAsUtf8(WithoutControls(cp437))); }

struct PageEntry {
  int Item = 0;  // from 1, as open=M.I counts it
  int Record = 0;
  std::string Title;  // UTF-8, as the menu shows it
};

struct PageMenu {
  int Number = 0;  // from 1, the menus counted from the left
  std::string_view File;
  std::string Title, Subtitle;
  std::vector<PageEntry> Entries;
};

// The content menus as the reader builds them: from the titles file's bytes when the issue has
// one the reader takes, else with the titles the program was built with.
std::vector<PageMenu> ReaderMenus(const std::optional<std::string>& titles) {
  MemoryFolder folder;
  if (titles) folder.emplace(std::string(TitlesFileName), *titles);
  struct Held {
    explicit Held(const MemoryFolder& f) : Saved(Menus) { SetMemoryFolder(&f); }
    ~Held() {
      SetMemoryFolder(nullptr);
      Menus = Saved;
    }
    decltype(Menus) Saved;
  } held(folder);
  BuildMenus();
  std::vector<PageMenu> menus;
  for (size_t m = 0; m < ContentMenuRecords.size(); ++m) {
    const int number = FirstContentMenu + int(m);
    const MenuRecord& shown = Menus[size_t(number)];
    PageMenu menu{number, ContentMenuRecords[m].File, Trimmed(TitleAsUtf8(shown.Title)), Trimmed(TitleAsUtf8(shown.Subtitle)), {}};
    const int items = std::min<int>(shown.ItemCount, ContentMenuRecords[m].Count);
    for (int i = 0; i < items; ++i) {
      menu.Entries.push_back({i + 1, ContentMenuRecords[m].FirstRecord + i, Trimmed(TitleAsUtf8(shown.Items[size_t(i)]))});
    }
    menus.push_back(std::move(menu));
  }
  return menus;
}

bool ReadTitlesFile(const std::string& directory, Links links, std::optional<std::string>& titles, std::string& error) {
  const std::string found = FindIssueFile(directory, std::string(TitlesFileName));
  if (found.empty()) return true;  // an issue may have none
  InputFile input;
  std::string bytes;
  if (!input.Open(found, links, TitlesBound.MaxBytes, TitlesBound.What, error) || !input.ReadRest(bytes, error)) return false;
  titles = std::move(bytes);
  return true;
}

// The articles' archive up to the last record a menu shows, or as far as it goes.
bool ReadArticles(const std::string& directory, Links links, std::vector<ContentRecord>& records, std::string& error) {
  const std::string found = FindIssueFile(directory, std::string(ArticleFileName));
  InputFile input;
  if (!input.Open(found.empty() ? directory + "/" + std::string(ArticleFileName) : found, links,
                  ContentArchiveBound.MaxBytes, ContentArchiveBound.What, error)) {
    return false;
  }
  const int64_t whole = input.Size() / int64_t{ContentRecordSize};
  records.resize(size_t(std::min<int64_t>(whole, RecordsTheMenusShow(ArticleFileName))));
  std::vector<uint8_t> bytes(ContentRecordSize);
  for (ContentRecord& record : records) {
    if (!input.Read(bytes.data(), bytes.size(), error)) return false;
    DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(bytes.data(), ContentRecordSize), record);
  }
  return true;
}

constexpr std::string_view PageStyle =
    ":root{color-scheme:dark}"
    "body{margin:0 auto;max-width:46rem;padding:0 1rem 2rem;background:#00001c;color:#d4d4d4;"
    "font:1.05rem/1.5 system-ui,sans-serif}"
    "h1,h2,h3{color:#fff;line-height:1.2}"
    "a{color:#80d4ff}a:visited{color:#c8a8ff}"
    "p,li{overflow-wrap:break-word}"
    "pre{overflow-x:auto;font:.9rem/1.17 \"DejaVu Sans Mono\",\"Noto Sans Mono\",Consolas,monospace}"
    "section section{border-top:1px solid #446;margin-top:2rem}"
    ".by{font-style:italic;color:#aaa}";

struct PageWriter {
  const std::vector<PageMenu>& ContentMenus;
  const std::vector<ContentRecord>& Records;
  std::vector<std::string>& Warnings;
  std::string Out;

  static bool Articles(const PageMenu& menu) { return menu.File == ArticleFileName; }

  void Start() {
    const std::string name = HtmlText(std::string(IssueTitle));
    Out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" + name + ": the text edition</title>\n"
           "<style>" + std::string(PageStyle) + "</style>\n</head>\n<body>\n"
           "<header>\n<h1>" + name + "</h1>\n"
           "<p>The text edition: the issue's articles as text. The issue itself, with its ANSI screens, pictures "
           "and music, runs in <a href=\"" + PageFiles[0] + "\">the reader</a>, which needs JavaScript and "
           "WebAssembly.</p>\n</header>\n";
  }

  void Contents() {
    Out += "<nav aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ul>\n";
    for (const PageMenu& menu : ContentMenus) {
      Out += "<li>" + HtmlText(menu.Title) + (menu.Subtitle.empty() || menu.Subtitle == menu.Title ? "" : ": " + HtmlText(menu.Subtitle)) + "\n";
      if (!Articles(menu)) {
        Out += std::string("<p>") + (menu.File == AnsiFileName ? "ANSI screens" : "VGA pictures") +
               ": pictures that the reader shows, with no text to give here. Each link opens one in the reader.</p>\n";
      }
      Out += "<ul>\n";
      for (const PageEntry& entry : menu.Entries) {
        const std::string link = Articles(menu) ? "#" + ArticleId(menu.Number, entry.Item) : ReaderLink(menu.Number, entry.Item);
        Out += "<li><a href=\"" + link + "\">" + HtmlText(Shown(entry.Title, entry.Item)) + "</a></li>\n";
      }
      Out += "</ul>\n</li>\n";
    }
    Out += "</ul>\n</nav>\n";
  }

  // A menu item without a title draws as an empty bar; a link needs words.
  static std::string Shown(const std::string& title, int item) {
    return title.empty() ? "Item " + std::to_string(item) + " (untitled)" : title;
  }

  void Article(const PageMenu& menu, const PageEntry& entry) {
    const std::string id = ArticleId(menu.Number, entry.Item);
    const ContentRecord* record = size_t(entry.Record) < Records.size() ? &Records[size_t(entry.Record)] : nullptr;
    const std::string title = record != nullptr ? FieldText(record->Title) : "";
    Out += "<section id=\"" + id + "\" aria-labelledby=\"" + id + "-title\">\n<h3 id=\"" + id + "-title\">" +
           HtmlText(title.empty() ? Shown(entry.Title, entry.Item) : title) + "</h3>\n";
    if (const std::string author = record != nullptr ? FieldText(record->Author) : ""; !author.empty()) {
      Out += "<p class=\"by\">" + HtmlText(author) + "</p>\n";
    }
    Out += "<p><a href=\"" + ReaderLink(menu.Number, entry.Item) + "\" aria-describedby=\"" + id +
           "-title\">Open in the reader</a></p>\n";
    if (record == nullptr) {
      const std::string missing = std::string(ArticleFileName) + " has no record " + std::to_string(entry.Record);
      Out += "<p>This issue's " + missing + ", which this entry opens: the reader stops here with a runtime error.</p>\n";
      Warnings.push_back(missing + ", which item " + std::to_string(entry.Item) + " of the " + menu.Title +
                         " menu opens (the reader stops there with a runtime error); " + TextEditionName +
                         " says so in its place");
    } else if (const std::string text = ArticleHtml(*record); text.empty()) {
      Out += "<p>This article has no text.</p>\n";
    } else {
      Out += text;
    }
    Out += "</section>\n";
  }

  void Main() {
    Out += "<main>\n";
    for (const PageMenu& menu : ContentMenus) {
      if (!Articles(menu)) continue;
      const std::string id = "menu-" + std::to_string(menu.Number);
      Out += "<section aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\">" + HtmlText(menu.Title) + "</h2>\n";
      for (const PageEntry& entry : menu.Entries) Article(menu, entry);
      Out += "</section>\n";
    }
    Out += "</main>\n</body>\n</html>\n";
  }
};

}  // namespace

std::string ArticleHtml(const ContentRecord& record) {
  const std::vector<ArticleLine> lines = ArticleLines(record);
  size_t width = 0;  // the margin the prose was wrapped to
  for (const ArticleLine& line : lines) {
    if (line.Kind == LineKind::Prose) width = std::max(width, line.Codes.size());
  }
  std::string out;
  for (size_t at = 0; at < lines.size();) {
    if (lines[at].Kind == LineKind::Blank) {
      ++at;
    } else if (lines[at].Kind == LineKind::Prose) {
      out += Paragraph(lines, at, width);
    } else {
      out += Preformatted(lines, at);
    }
  }
  return out;
}

bool MakeTextEdition(const std::string& directory, Links links, std::string& html, std::vector<std::string>& warnings,
                     std::string& error) {
  std::optional<std::string> titles;
  std::vector<ContentRecord> records;
  if (!ReadTitlesFile(directory, links, titles, error) || !ReadArticles(directory, links, records, error)) return false;
  const std::vector<PageMenu> menus = ReaderMenus(titles);
  PageWriter page{menus, records, warnings, {}};
  page.Start();
  page.Contents();
  page.Main();
  html = std::move(page.Out);
  return true;
}
