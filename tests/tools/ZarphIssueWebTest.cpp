// zarph-issue web as a user runs it: the published folder of the sample issue, its stems
// decoded back as a browser decodes them and played as the page plays them against the
// program's own player, and the inputs it refuses or warns about.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "music/ModulePlayer.h"
#include "shell/Shell.h"
#include "issuelib/IssueWeb.h"
#include "support/IssueTool.h"
#include "support/PublishedSite.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/TrackerModules.h"

namespace fs = std::filesystem;

namespace {

// The encoder's error in the worst 50 ms of the sample's music, in 16-bit steps, is about
// 300 for one stem and 410 for their sum (docs/FORMATS.md); a stem of another channel, a stem
// missing or a loop a frame off is several thousand.
constexpr double StemTolerance = 600, SumTolerance = 1000;

const char* const SampleFiles[] = {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.001",
                                   "ZARPH.002", "ZARPH.003", "ZARPH.TTL"};

class Scratch : public ScratchFolder {
 public:
  Scratch() : ScratchFolder("web-test") {
    fs::copy(ZARPH_SAMPLE_ISSUE, Path("issue"));
    fs::create_directory(Path("page"));
    // Four small files of the page, each of its own bytes.
    for (const char* name : PageFiles) std::ofstream(Path("page/") + name, std::ios::binary) << "page file " << name << "\n";
  }
  ToolRun Web(const std::string& out, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"web", Path("issue"), out, "--page", Path("page")};
    args.insert(args.end(), more.begin(), more.end());
    return Tool(args);
  }
};

// A number of the manifest, by its key.
double ManifestNumber(const std::string& manifest, const std::string& key) {
  const size_t at = manifest.find("\"" + key + "\": ");
  return at == std::string::npos ? -1.0 : std::stod(manifest.substr(at + key.size() + 4));
}

struct Decoded {
  long Rate = 0;
  int Channels = 0;
  std::vector<int16_t> Samples;  // interleaved
  size_t Frames() const { return Channels > 0 ? Samples.size() / size_t(Channels) : 0; }
};

// An Ogg Vorbis file decoded whole by libvorbisfile.
Decoded Decode(const std::string& path) {
  Decoded out;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) {
    ADD_FAILURE() << path << ": not an Ogg Vorbis file";
    return out;
  }
  const vorbis_info* info = ov_info(&file, -1);
  out.Rate = info->rate;
  out.Channels = info->channels;
  char buffer[8192];
  int section = 0;
  for (long got; (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
    const auto* samples = reinterpret_cast<const int16_t*>(buffer);
    out.Samples.insert(out.Samples.end(), samples, samples + got / 2);
  }
  ov_clear(&file);
  return out;
}

// A stem's pieces decoded and put end to end in stereo, as the page plays them: a mono piece
// at its gains, one side each.
Decoded DecodeStem(const std::vector<PublishedPiece>& pieces) {
  Decoded whole;
  whole.Channels = 2;
  for (const PublishedPiece& piece : pieces) {
    const Decoded part = Decode(piece.Path);
    whole.Rate = part.Rate;
    EXPECT_EQ(part.Channels, piece.Gains ? 1 : 2) << piece.Path << ": mono where it has gains, else stereo";
    if (part.Channels == 2) {
      whole.Samples.insert(whole.Samples.end(), part.Samples.begin(), part.Samples.end());
      continue;
    }
    const std::array<double, 2> gains = piece.Gains.value_or(std::array<double, 2>{1, 1});
    for (const int16_t sample : part.Samples) {
      for (const double gain : gains) whole.Samples.push_back(int16_t(std::lround(sample * gain)));
    }
  }
  return whole;
}

// The program's player, from the start, with only `channels` at full volume (all of them when
// empty), `frames` frames of interleaved stereo.
std::vector<int16_t> PlayerRendering(const std::string& module, size_t frames, std::vector<int> channels = {}) {
  ModulePlayer player;
  EXPECT_EQ(player.Load({reinterpret_cast<const uint8_t*>(module.data()), module.size()}), ModulePlayer::Loaded);
  if (!channels.empty()) {
    std::vector<uint8_t> volumes(size_t(player.ChannelCount()), 0);
    for (int channel : channels) volumes[size_t(channel)] = ModulePlayer::FullVolume;
    player.SetChannelVolumes(volumes);
  }
  std::vector<int16_t> samples(frames * 2);
  player.Render(samples.data(), frames, MusicRate);
  return samples;
}

// What the page plays from stems that sum to `mix`: every frame once up to the loop's end,
// then the loop over and over.
std::vector<int16_t> PagePlays(const std::vector<int32_t>& mix, size_t loopStart, size_t loopEnd, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  for (size_t t = 0; t < frames; ++t) {
    const size_t from = t < loopEnd ? t : loopStart + (t - loopEnd) % (loopEnd - loopStart);
    for (size_t c = 0; c < 2; ++c) out[2 * t + c] = int16_t(std::clamp(mix[2 * from + c], -32768, 32767));
  }
  return out;
}

// The RMS of the difference in each piece of 50 ms, skipping `skip` frames from `skipFrom`.
double WorstPieceRms(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t skipFrom, size_t skip) {
  constexpr size_t Piece = MusicRate / 20;
  double worst = 0;
  for (size_t start = 0; start + Piece <= a.size() / 2; start += Piece) {
    if (start + Piece > skipFrom && start < skipFrom + skip) continue;
    double sum = 0;
    for (size_t i = 2 * start; i < 2 * (start + Piece); ++i) sum += std::pow(double(a[i]) - b[i], 2);
    worst = std::max(worst, std::sqrt(sum / (2 * Piece)));
  }
  return worst;
}

}  // namespace

TEST(ZarphIssueWeb, PublishesThePageTheIssueAndAManifestOfThem) {
  Scratch scratch;
  const std::string out = scratch.Path("site");
  const ToolRun run = scratch.Web(out);
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  // The page's files, which name no others here, as they are: index.html by its own name, the
  // rest by their content.
  for (const char* name : PageFiles) {
    const std::string published = std::string(name) == "index.html" ? out + "/index.html" : ContentNamed(out, name);
    EXPECT_EQ(ReadWholeFile(published), ReadWholeFile(scratch.Path("page/") + name)) << name;
  }
  const std::string manifest = PublishedManifest(out);
  std::string files;
  for (const char* name : SampleFiles) {
    const std::string published = PublishedIssueFile(out, name);
    EXPECT_TRUE(ReadWholeFile(published) == ReadWholeFile(scratch.Path("issue/") + name)) << name;
    files += std::string(files.empty() ? "" : ",\n") + "    {\"name\": \"" + name + "\", \"path\": \"" +
             published.substr(out.size() + 1) + "\", \"bytes\": " + std::to_string(fs::file_size(published)) + "}";
  }
  const double loopStart = ManifestNumber(manifest, "loopStart"), loopEnd = ManifestNumber(manifest, "loopEnd");
  EXPECT_GT(loopEnd, loopStart);
  // Every stem in pieces of 10 s, the last one shorter. The player pans the sample's channels
  // left, right, right, left, at a third on the far side, and never moves them: every piece is
  // mono, its gains beside it.
  const auto stems = PublishedStems(out);
  ASSERT_EQ(stems.size(), 4u);
  std::string lists;
  for (size_t stem = 0; stem < stems.size(); ++stem) {
    const auto& pieces = stems[stem];
    EXPECT_EQ(pieces.size(), size_t(std::ceil(loopEnd / 10)));
    lists += std::string(lists.empty() ? "" : ",\n") + "      [";
    for (size_t i = 0; i < pieces.size(); ++i) {
      ASSERT_TRUE(pieces[i].Gains) << pieces[i].Path;
      const auto [left, right] = *pieces[i].Gains;
      const bool leftLouder = stem == 0 || stem == 3;
      EXPECT_EQ(leftLouder ? left : right, 1.0) << pieces[i].Path;
      EXPECT_NEAR(leftLouder ? right : left, 1.0 / 3, 1e-4) << pieces[i].Path;
      std::ostringstream piece;
      piece << "{\"path\": \"" << pieces[i].Path.substr(out.size() + 1) << "\", \"gains\": [" << left << ", " << right << "]}";
      lists += (i == 0 ? "\n        " : ",\n        ") + piece.str();
    }
    lists += "\n      ]";
  }
  std::ostringstream expected;
  expected << "{\n"
           << "  \"files\": [\n" << files << "\n  ],\n"
           << "  \"music\": {\n"
           << "    \"module\": \"ZARPH.003\",\n"
           << "    \"moduleBytes\": " << fs::file_size(scratch.Path("issue/ZARPH.003")) << ",\n"
           << "    \"loaded\": true,\n"
           << "    \"rate\": 10000,\n"
           << "    \"pieceFrames\": 100000,\n"
           << "    \"stems\": [\n" << lists << "\n    ],\n"
           << "    \"loopStart\": " << loopStart << ",\n"
           << "    \"loopEnd\": " << loopEnd << "\n"
           << "  }\n"
           << "}\n";
  EXPECT_EQ(manifest, expected.str());
  std::vector<std::string> published;
  for (const auto& entry : fs::recursive_directory_iterator(out)) published.push_back(fs::relative(entry.path(), out));
  EXPECT_EQ(published.size(), std::size(PageFiles) + 1 + 1 + 2 + 7 + 4 * stems[0].size())
      << "the page, the text edition, the manifest, two folders, the issue and the stems' pieces";
}

// What a published index.html names, and what those name in turn: the entry module, the
// module it imports, the program and the manifest, as published.
struct PageNames {
  std::string Entry, Imported, Program, Manifest, Tdf;
  bool operator==(const PageNames&) const = default;
};

PageNames NamesIn(const std::string& site) {
  PageNames names;
  std::smatch match;
  const std::string index = ReadWholeFile(site + "/index.html");
  if (std::regex_search(index, match, std::regex(R"('(zarph\.[0-9a-f]{12}\.js)')"))) names.Entry = match[1];
  if (std::regex_search(index, match, std::regex(R"('(zarph\.[0-9a-f]{12}\.wasm)')"))) names.Program = match[1];
  if (std::regex_search(index, match, std::regex(R"('(issue\.[0-9a-f]{12}\.json)')"))) names.Manifest = match[1];
  const std::string entry = ReadWholeFile(site + "/" + names.Entry);
  if (std::regex_search(entry, match, std::regex(R"('\./(zarph-audio\.[0-9a-f]{12}\.js)')"))) names.Imported = match[1];
  names.Tdf = PublishedIssueFile(site, "ZARPH.TDF").substr(site.size() + 1);
  return names;
}

// Published again after a change, a file that changed is a new name, and so is every file that
// names it (index.html names the entry, the program and the manifest; the entry its imports); what did not change keeps its name, so that a browser that has it need not fetch it
// again, and none ever takes an old file for a new one.
TEST(ZarphIssueWeb, NamesEveryFileButTheIndexByItsContent) {
  Scratch scratch;
  // No music: the stems' names are not what this is about, and their dither differs a run to
  // the next.
  fs::resize_file(scratch.Path("issue/ZARPH.003"), 100);
  const auto page = [&](const std::string& name, const std::string& text) {
    std::ofstream(scratch.Path("page/") + name, std::ios::binary) << text;
  };
  page("index.html", "<script>const names = { entry: 'zarph.js', program: 'zarph.wasm', manifest: 'issue.json' };</script>\n");
  page("zarph.js", "import { Audio } from './zarph-audio.js';\n");
  page("zarph-audio.js", "export class Audio {}\n");
  ASSERT_EQ(scratch.Web(scratch.Path("before")).ExitCode, 0);
  const PageNames before = NamesIn(scratch.Path("before"));
  for (const std::string* name : {&before.Entry, &before.Imported, &before.Program, &before.Manifest, &before.Tdf}) {
    ASSERT_FALSE(name->empty());
    EXPECT_TRUE(fs::is_regular_file(scratch.Path("before/") + *name)) << *name;
  }
  EXPECT_EQ(ReadWholeFile(scratch.Path("before/") + before.Imported), "export class Audio {}\n");

  const struct {
    const char* What;
    std::function<void()> Change;
    bool Entry, Imported, Program, Manifest, Tdf;  // which names change
  } cases[] = {
      {"nothing", [] {}, false, false, false, false, false},
      {"a module the entry imports", [&] { page("zarph-audio.js", "export class Audio { louder() {} }\n"); },
       true, true, false, false, false},
      {"the program", [&] { page("zarph.wasm", "another program\n"); }, false, false, true, false, false},
      {"an issue's file", [&] { fs::resize_file(scratch.Path("issue/ZARPH.TDF"), fs::file_size(scratch.Path("issue/ZARPH.TDF")) - 1); },
       false, false, false, true, true},
  };
  // Each change on top of the ones before, against the publication before it.
  PageNames previous = before;
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    c.Change();
    const std::string out = scratch.Path("after-" + std::to_string(++run));
    ASSERT_EQ(scratch.Web(out).ExitCode, 0);
    const PageNames after = NamesIn(out);
    EXPECT_EQ(after.Entry != previous.Entry, c.Entry) << after.Entry;
    EXPECT_EQ(after.Imported != previous.Imported, c.Imported) << after.Imported;
    EXPECT_EQ(after.Program != previous.Program, c.Program) << after.Program;
    EXPECT_EQ(after.Manifest != previous.Manifest, c.Manifest) << after.Manifest;
    EXPECT_EQ(after.Tdf != previous.Tdf, c.Tdf) << after.Tdf;
    previous = after;
  }
}

// The stems, decoded, played as the page plays them for three passes of the song, against the
// program's player. Broken on purpose in the ways a wrong stem or loop would be, the same
// comparison must fail, so that its tolerance is known to tell.
TEST(ZarphIssueWeb, TheDecodedStemsPlayAsTheProgramsPlayer) {
  Scratch scratch;
  const std::string out = scratch.Path("site");
  ASSERT_EQ(scratch.Web(out).ExitCode, 0);
  const std::string manifest = PublishedManifest(out);
  const size_t loopStart = size_t(std::lround(ManifestNumber(manifest, "loopStart") * MusicRate));
  const size_t loopEnd = size_t(std::lround(ManifestNumber(manifest, "loopEnd") * MusicRate));
  const std::string module = ReadWholeFile(scratch.Path("issue/ZARPH.003"));
  ASSERT_GT(loopEnd, loopStart);

  // Each stem's pieces end to end: the comparison below hears any seam between them.
  std::vector<Decoded> stems;
  const auto pieces = PublishedStems(out);
  ASSERT_EQ(pieces.size(), 4u);
  for (int channel = 1; channel <= 4; ++channel) {
    stems.push_back(DecodeStem(pieces[size_t(channel - 1)]));
    EXPECT_EQ(stems.back().Rate, MusicRate);
    EXPECT_EQ(stems.back().Channels, 2);
    ASSERT_EQ(stems.back().Frames(), loopEnd) << "channel " << channel << ": every frame, none added or lost";
  }
  const size_t frames = loopEnd + 2 * (loopEnd - loopStart);
  const std::vector<int16_t> player = PlayerRendering(module, frames);
  // Each stem's channel alone, before the loop begins.
  for (int channel = 0; channel < 4; ++channel) {
    const std::vector<int16_t> alone = PlayerRendering(module, loopStart, {channel});
    const std::vector<int16_t> stem(stems[size_t(channel)].Samples.begin(),
                                    stems[size_t(channel)].Samples.begin() + std::ptrdiff_t(2 * loopStart));
    EXPECT_LT(WorstPieceRms(stem, alone, 0, 0), StemTolerance) << "channel " << channel + 1;
  }

  // On its first way into the loop the page plays the notes the song's end leaves ringing, where
  // the player has the intro's: a second of that is left out of the comparison.
  const size_t junction = MusicRate;
  const struct {
    const char* What;
    int LeftOut;  // a stem left out of the sum, or -1
    size_t Start, End;
    bool Matches;
  } cases[] = {
      {"as published", -1, loopStart, loopEnd, true},
      {"without channel 3", 2, loopStart, loopEnd, false},
      {"looping a tick late", -1, loopStart + 200, loopEnd + 200, false},
      {"looping from a frame early", -1, loopStart - 1, loopEnd, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<int32_t> sum(2 * loopEnd + 2 * 200, 0);
    for (size_t s = 0; s < stems.size(); ++s) {
      if (int(s) == c.LeftOut) continue;
      for (size_t i = 0; i < stems[s].Samples.size(); ++i) sum[i] += stems[s].Samples[i];
    }
    const double worst = WorstPieceRms(PagePlays(sum, c.Start, c.End, frames), player, loopStart, junction);
    if (c.Matches) {
      EXPECT_LT(worst, SumTolerance);
    } else {
      EXPECT_GT(worst, SumTolerance);
    }
  }
}

TEST(ZarphIssueWeb, RefusesAnInputItCannotPublishNamingIt) {
  const struct {
    const char* What;
    std::function<void(const Scratch&)> Break;
    std::function<std::string(const Scratch&)> Says;  // what the message holds
    std::vector<std::string> Page = {};  // instead of --page and the scratch page
  } cases[] = {
      {"an issue file missing", [](const Scratch& s) { fs::remove(s.Path("issue/ZARPH.001")); },
       [](const Scratch& s) { return s.Path("issue/ZARPH.001") + ": missing; web needs the six files"; }},
      {"a titles file that is a FIFO", [](const Scratch& s) { fs::remove(s.Path("issue/ZARPH.TTL")), mkfifo(s.Path("issue/ZARPH.TTL").c_str(), 0600); },
       [](const Scratch& s) { return s.Path("issue/ZARPH.TTL") + ": a FIFO"; }},
      {"a titles file too long to be one", [](const Scratch& s) { fs::resize_file(s.Path("issue/ZARPH.TTL"), 4096); },
       [](const Scratch& s) { return s.Path("issue/ZARPH.TTL") + ": 4096 bytes, more than the 2048 of a titles file"; }},
      {"a palette far too long", [](const Scratch& s) { fs::resize_file(s.Path("issue/ZARPH.002"), 2 << 20); },
       [](const Scratch& s) { return s.Path("issue/ZARPH.002") + ": 2097152 bytes, more than"; }},
      {"a page file missing", [](const Scratch& s) { fs::remove(s.Path("page/zarph.wasm")); },
       [](const Scratch& s) { return s.Path("page/zarph.wasm") + ": missing; the page was not built"; }},
      {"a page file that is a folder", [](const Scratch& s) { fs::remove(s.Path("page/index.html")), fs::create_directory(s.Path("page/index.html")); },
       [](const Scratch& s) { return s.Path("page/index.html") + ": a folder, not a regular file"; }},
      {"no page folder", [](const Scratch&) {}, [](const Scratch& s) { return "no folder of the page at " + s.Path("none"); },
       {"--page", "none"}},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    c.Break(scratch);
    const std::string out = scratch.Path("site");
    std::vector<std::string> args = {"web", scratch.Path("issue"), out, "--page", scratch.Path(c.Page.empty() ? "page" : c.Page[1])};
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.ExitCode, 1) << c.What << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.Says(scratch)), std::string::npos) << c.What << ": " << run.Output;
    EXPECT_FALSE(fs::exists(out)) << c.What;
  }
  EXPECT_EQ(Tool({"web", "one"}).ExitCode, 2);
  EXPECT_EQ(Tool({"web", "a", "b", "--page"}).ExitCode, 2);
}

TEST(ZarphIssueWeb, AModuleThePlayerRefusesIsPublishedWithoutMusic) {
  Scratch scratch;
  fs::resize_file(scratch.Path("issue/ZARPH.003"), 100);
  const std::string out = scratch.Path("site");
  const ToolRun run = scratch.Web(out);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("warning: ZARPH.003: not a module the music player can load"), std::string::npos) << run.Output;
  const std::string manifest = PublishedManifest(out);
  EXPECT_NE(manifest.find("\"moduleBytes\": 100,\n    \"loaded\": false,\n    \"rate\": 10000,\n    \"pieceFrames\": 0,\n"
                          "    \"stems\": [],\n    \"loopStart\": 0,\n    \"loopEnd\": 0\n"),
            std::string::npos)
      << manifest;
  EXPECT_EQ(ReadWholeFile(PublishedIssueFile(out, "ZARPH.003")), ReadWholeFile(scratch.Path("issue/ZARPH.003")));
  EXPECT_TRUE(fs::is_empty(out + "/music"));
}

TEST(ZarphIssueWeb, NamesTheIssuesFilesAsTheyAreWrittenInEitherCase) {
  Scratch scratch;
  for (const char* name : SampleFiles) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    fs::rename(scratch.Path("issue/") + name, scratch.Path("issue/") + lower);
  }
  const std::string out = scratch.Path("site");
  ASSERT_EQ(scratch.Web(out).ExitCode, 0);
  const std::string manifest = PublishedManifest(out);
  for (const char* name : SampleFiles) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    EXPECT_TRUE(fs::is_regular_file(PublishedIssueFile(out, lower))) << lower << " in\n" << manifest;
  }
  EXPECT_NE(manifest.find("\"module\": \"zarph.003\""), std::string::npos) << manifest;
  EXPECT_FALSE(ContentNamed(out + "/issue", "zarph.vdf").empty());
  // Published again over its own output, whatever the case of the names in it.
  EXPECT_EQ(scratch.Web(out).ExitCode, 0);
}

// Without --page: the build tree's web/page beside the program, else the installed
// share/zarph/web beside its bin/.
TEST(ZarphIssueWeb, FindsThePageBesideTheProgramOrWhereItIsInstalled) {
  Scratch scratch;
  const std::string bin = scratch.Path("root/bin"), program = bin + "/zarph-issue";
  fs::create_directories(bin);
  fs::copy_file(ZARPH_ISSUE_TOOL, program);
  const std::string built = bin + "/web/page", installed = scratch.Path("root/share/zarph/web");
  for (const std::string& folder : {built, installed}) {
    fs::create_directories(folder);
    for (const char* name : PageFiles) std::ofstream(folder + "/" + name) << folder << "\n";
  }
  const auto publish = [&](const std::string& out) {
    ToolRun run;
    run.Output = ProcessOutput({program, "web", scratch.Path("issue"), out}, run.ExitCode, true);
    return run;
  };
  ASSERT_EQ(publish(scratch.Path("one")).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(scratch.Path("one/index.html")), built + "\n");
  fs::remove_all(built);
  ASSERT_EQ(publish(scratch.Path("two")).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(ContentNamed(scratch.Path("two"), "zarph.wasm")), installed + "\n");
  fs::remove_all(installed);
  const ToolRun none = publish(scratch.Path("three"));
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Output.find("no folder of the page at " + built + " or " + bin + "/../share/zarph/web: the page was not built"),
            std::string::npos)
      << none.Output;
  EXPECT_NE(none.Output.find("scripts/install-deps web"), std::string::npos) << none.Output;
}

// Music beyond what the tool keeps (KeptMusic) is published cut to it, and the warning says
// where the cut is: a song that plays for hours gets stems of the first 10 minutes, a module
// of more channels than the stems kept shares the last stem among the rest.
TEST(ZarphIssueWeb, MusicBeyondWhatIsKeptIsCutThereWithAWarningNamingTheBound) {
  const struct {
    const char* What;
    std::string Module;
    std::string Warning;
    int Stems;
    double LoopEnd;  // seconds
  } cases[] = {
      {"a song of 88 hours", EndlessSong(),
       "warning: ZARPH.003: the song plays longer than " + std::to_string(KeptMusic.Seconds) + " seconds", 4,
       double(KeptMusic.Seconds)},
      {"a channel more than the stems kept", WideSong(KeptMusic.Channels + 1),
       "warning: ZARPH.003: the module mixes " + std::to_string(KeptMusic.Channels + 1) + " channels; the page keeps at most " +
           std::to_string(KeptMusic.Channels) + " stems",
       KeptMusic.Channels, 7.68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    std::ofstream(scratch.Path("issue/ZARPH.003"), std::ios::binary) << c.Module;
    const std::string out = scratch.Path("site");
    const ToolRun run = scratch.Web(out);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find(c.Warning), std::string::npos) << run.Output;
    const std::string manifest = PublishedManifest(out);
    EXPECT_DOUBLE_EQ(ManifestNumber(manifest, "loopEnd"), c.LoopEnd) << manifest;
    const auto stems = PublishedStems(out);
    ASSERT_EQ(stems.size(), size_t(c.Stems));
    // The last stem, its pieces decoded: no longer than the loop, however long the song.
    const Decoded last = DecodeStem(stems.back());
    EXPECT_EQ(last.Frames(), size_t(std::lround(c.LoopEnd * MusicRate)));
  }
}
