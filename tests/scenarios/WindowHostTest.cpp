// The window host under a virtual X server, driven by a key script from the environment: what
// its window shows, read back from the window, against the headless host's pictures of the
// same moments. They come from the same renderer, but the window gets there through its own
// clock, its dirty-row updates and its textures, so any fault on that way shows here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>

#include "display/Png.h"
#include "support/RunZarph.h"
#include "support/IssueFiles.h"

namespace {

// No sound, past the intro, the VGA box, its first picture, back, then Quit to the logo.
// The keys come on the real clock, so each waits well past the screen it is meant for: a
// sanitizer build draws the window's frames on the CPU many times slower, and a key that came
// before the intro or the gallery's fade-out ended would land on another screen.
constexpr const char* Script =
    "j +12000 dump:menu <Right> <Right> <Right> +1000 dump:vga <Enter> +2000 dump:picture x "
    "+5000 <Right> <Right> <Enter> +8000";

// The final screen's cursor blinks on each host's own clock, so its cell may differ.
constexpr int FinalCursorColumn = 0, FinalCursorRow = 22;

// Runs `args` with `environment` added, standard output and error to files; its exit status.
int Spawn(std::vector<std::string> args, const std::vector<std::string>& environment, const std::string& outputs) {
  return RunProcess(std::move(args), environment, outputs + ".out", outputs + ".err");
}

// The frames of a leak report that lie in the program's own code, symbolised (its sources)
// or not (its binary).
std::string LeaksOfTheProgram(const std::string& errors) {
  std::string own;
  if (errors.find("LeakSanitizer") == std::string::npos) return own;
  const std::string sources = (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src").string();
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    const bool frame = line.find("    #") == 0;
    if (frame && (line.find(sources) != std::string::npos || line.find(ZARPH_BINARY) != std::string::npos)) {
      own += line + "\n";
    }
  }
  return own;
}

Frame ReadPicture(const std::string& path) {
  Frame frame;
  std::string error;
  EXPECT_TRUE(ReadFramePng(path, frame, error)) << error;
  return frame;
}

// How many pixels differ, outside the cell (`skipColumn`, `skipRow`) when one is given.
int Differences(const Frame& a, const Frame& b, int skipColumn = -1, int skipRow = -1) {
  if (a.Width != b.Width || a.Height != b.Height) return -1;
  int differing = 0;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      if (x / 9 == skipColumn && y / 16 == skipRow) continue;
      if (a.At(x, y) != b.At(x, y)) ++differing;
    }
  }
  return differing;
}

}  // namespace

TEST(WindowHostTest, TheWindowShowsWhatTheHeadlessHostRenders) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb package)";
  ScratchIssue issue;
  // A first picture that uses every palette entry, so the picture mode's colours all show.
  std::string frames = PictureFrames(2);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) frames[size_t(y * 320 + x)] = char((x + 2 * y) & 0xFF);
  }
  issue.Put(PictureFileName, frames);
  issue.Put(PaletteFileName, PaletteFile());
  const std::string data = issue.Directory() + "/data";
  const std::string windowShots = issue.Directory() + "/window", headlessShots = issue.Directory() + "/headless";
  std::filesystem::create_directory(windowShots);
  std::filesystem::create_directory(headlessShots);

  const std::string trace = issue.Directory() + "/window-trace.txt";
  const int windowExit =
      Spawn({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", ZARPH_BINARY, "--window", "--data",
             data, "--trace", trace},
            {"SDL_AUDIODRIVER=dummy", std::string("ZARPH_WINDOW_KEYS=") + Script, "ZARPH_WINDOW_SHOTS=" + windowShots,
             // In a sanitizer build: the system's D-Bus and X libraries keep blocks to the end
             // (SDL unloads the X libraries, so they cannot be told apart by name). Their leaks
             // are reported without failing the run; the program's own are looked for below.
             "LSAN_OPTIONS=exitcode=0"},
            issue.Directory() + "/window");
  const std::string windowErrors = ReadWholeFile(issue.Directory() + "/window.err");
  ASSERT_EQ(windowExit, 0) << windowErrors;
  EXPECT_EQ(LeaksOfTheProgram(windowErrors), "");
  const int headlessExit = Spawn({ZARPH_BINARY, "--headless", "--data", data, "--keys", Script, "--dump-dir",
                                  headlessShots, "--png", headlessShots + "/final.png"},
                                 {}, issue.Directory() + "/headless");
  ASSERT_EQ(headlessExit, 0) << ReadWholeFile(issue.Directory() + "/headless.err");

  for (const char* name : {"menu", "vga", "picture"}) {
    SCOPED_TRACE(name);
    const Frame window = ReadPicture(windowShots + "/" + name + ".png");
    const Frame headless = ReadPicture(headlessShots + "/" + name + ".png");
    EXPECT_EQ(window.Width, std::string(name) == "picture" ? 320 : 720);
    EXPECT_EQ(Differences(window, headless), 0);
  }
  const Frame window = ReadPicture(windowShots + "/final.png");
  const Frame headless = ReadPicture(headlessShots + "/final.png");
  EXPECT_EQ(Differences(window, headless, FinalCursorColumn, FinalCursorRow), 0) << "the exit logo";
  EXPECT_NE(ReadWholeFile(trace).find(" present\n"), std::string::npos) << "frames shown are traced";
}

// Without a display the display libraries complain on standard error (the Wayland client
// about XDG_RUNTIME_DIR) before the window host can say what is wrong; only its own message
// may be seen, and with --verbose the complaints after it.
TEST(WindowHostTest, WithoutADisplayOnlyTheProgramsOwnMessageIsShown) {
  const std::string outputs = "/tmp/zarph-window-nodisplay-" + std::to_string(getpid());
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    std::vector<std::string> args = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp", ZARPH_BINARY, "--window", "--data", "/tmp"};
    if (verbose) args.push_back("--verbose");
    EXPECT_EQ(Spawn(args, {}, outputs), 1);
    const std::string errors = ReadWholeFile(outputs + ".err");
    EXPECT_EQ(errors.rfind("zarph: cannot open a window", 0), 0u) << errors;
    EXPECT_EQ(errors.find("XDG_RUNTIME_DIR") != std::string::npos, verbose) << errors;
  }
  std::remove((outputs + ".out").c_str());
  std::remove((outputs + ".err").c_str());
}

namespace {

// Whether process `pid` has a file open whose path ends in `name`.
bool HoldsOpen(pid_t pid, const std::string& name) {
  std::error_code ignored;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.size() >= name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// An intro of 2 GiB, its header kept and the rest a hole, takes many seconds to decode without
// a wait of the program. SIGTERM, which SDL turns into the window's close, ends the run at the
// next block instead of at the decode's end.
TEST(WindowHostTest, TermDuringTheDecodeOfAHugeIntroEndsTheRunPromptly) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb package)";
  using namespace std::chrono_literals;
  ScratchIssue issue;
  std::string header(128, '\0');
  header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = 8;
  issue.Put(IntroFileName, header);
  const std::string intro = issue.Directory() + "/data/ZARPH.001";
  ASSERT_EQ(truncate(intro.c_str(), off_t(2) << 30), 0) << std::strerror(errno);
  const std::string pidFile = issue.Directory() + "/pid";
  const std::string command = "echo $$ >" + pidFile + "; exec " + ZARPH_BINARY + " --window --data " +
                              issue.Directory() + "/data";
  auto run = std::async(std::launch::async, [&] {
    return Spawn({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", command},
                 {"SDL_AUDIODRIVER=dummy", "ZARPH_WINDOW_KEYS=j +60000", "LSAN_OPTIONS=exitcode=0"},
                 issue.Directory() + "/window");
  });
  pid_t pid = 0;
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    if (pid == 0 && std::filesystem::exists(pidFile)) pid = pid_t(std::atol(ReadWholeFile(pidFile).c_str()));
    if (pid > 0 && HoldsOpen(pid, "/ZARPH.001")) break;
    if (run.wait_for(20ms) == std::future_status::ready) break;
  }
  ASSERT_TRUE(pid > 0 && HoldsOpen(pid, "/ZARPH.001")) << "the intro's decode began: "
                                                        << ReadWholeFile(issue.Directory() + "/window.err");
  kill(pid, SIGTERM);
  // Far less than the decode takes (over ten seconds), far more than a block (a millisecond).
  EXPECT_EQ(run.wait_for(3s), std::future_status::ready) << "the decode held the close";
  EXPECT_EQ(run.get(), 0) << ReadWholeFile(issue.Directory() + "/window.err");
}

// A trace cut short during a window's run takes nothing else of its end away: the final
// picture is taken, the host's reason said, and the run's own status said last, beside the
// trace's failure, which makes the run fail with status 2.
TEST(WindowHostTest, ARunWhoseTraceIsCutShortEndsAsItWouldAndThenFails) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb package)";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchIssue issue;
  const std::string shots = issue.Directory() + "/window";
  std::filesystem::create_directory(shots);
  const int exit = Spawn({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", ZARPH_BINARY, "--window",
                          "--data", issue.Directory() + "/data", "--trace", "/dev/full"},
                         {"SDL_AUDIODRIVER=dummy", "ZARPH_WINDOW_KEYS=+1000", "ZARPH_WINDOW_SHOTS=" + shots,
                          "LSAN_OPTIONS=exitcode=0"},
                         issue.Directory() + "/window");
  const std::string errors = ReadWholeFile(issue.Directory() + "/window.err");
  EXPECT_EQ(exit, 2) << errors;
  EXPECT_TRUE(std::filesystem::exists(shots + "/final.png")) << errors;
  const size_t end = errors.find("window: end of key script");
  const size_t failed = errors.find("zarph: cannot write the trace file /dev/full: No space left on device");
  ASSERT_NE(end, std::string::npos) << errors;
  ASSERT_NE(failed, std::string::npos) << errors;
  EXPECT_LT(end, failed) << errors;
  EXPECT_NE(errors.find("zarph: the run itself ended with status 125;", failed), std::string::npos) << errors;
}
