// The terminal host as a person meets it: zarph --terminal in a tmux pane of 80 × 25, keys
// sent to it, its screen read back. Skipped where tmux is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include "shell/MenuItems.h"
#include "support/RunZarph.h"
#include "support/IssueFiles.h"

namespace {

using namespace std::chrono_literals;

// The last events of a trace, to show where a run stood.
std::string TraceTail(const std::string& path, size_t lines = 30) {
  const std::string text = ReadWholeFile(path);
  size_t at = text.size();
  for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
  return "\nlast events:\n" + text.substr(at == std::string::npos ? 0 : at + 1);
}

// One tmux server of its own, its socket in `directory`, with one pane running a plain shell.
class TmuxPane {
 public:
  TmuxPane(const std::string& directory, const std::string& environment, const std::string& shell = "sh")
      : socket_(directory + "/tmux-" + std::to_string(++Count)) {
    // A sanitizer build's leak check keeps its suppressions of the system libraries' leaks.
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    const std::string sanitizer = leakOptions ? " LSAN_OPTIONS='" + std::string(leakOptions) + "'" : "";
    Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "pane",
          "env -i PATH=/usr/bin:/bin HOME=/tmp TERM=screen SDL_AUDIODRIVER=dummy" + sanitizer + " " + environment +
              " PS1='ready> ' " + shell});
    WaitFor([](const std::string& screen) { return screen.find("ready>") != std::string::npos; }, 5s);
  }
  ~TmuxPane() {
    Tmux({"kill-server"});
    unlink(socket_.c_str());  // the server leaves it behind
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::string Tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-f", "/dev/null", "-S", socket_});
    int status = 0;
    return ProcessOutput(std::move(arguments), status);
  }
  std::string Screen(bool colours = false) const {
    return colours ? Tmux({"capture-pane", "-p", "-e", "-t", "pane"}) : Tmux({"capture-pane", "-p", "-t", "pane"});
  }
  std::string Show(const std::string& format) const {
    std::string value = Tmux({"display-message", "-p", "-t", "pane", format});
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  void Keys(std::initializer_list<std::string> keys) const {
    for (const std::string& key : keys) {
      Tmux({"send-keys", "-t", "pane", key});
      std::this_thread::sleep_for(120ms);  // a person's pace, well past the wait for a lone ESC
    }
  }
  void Type(const std::string& line) const {
    Tmux({"send-keys", "-t", "pane", "-l", line});
    Tmux({"send-keys", "-t", "pane", "Enter"});
  }
  bool WaitFor(const std::function<bool(const std::string&)>& seen, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (seen(Screen())) return true;
      std::this_thread::sleep_for(40ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = 10s) const {
    return WaitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
  }

 private:
  static inline int Count = 0;
  std::string socket_;
};

// A parent without job control for the run: it writes the run's pid, and prints how the run
// ended, an exit status or the signal it died of (which a shell's $? cannot tell apart).
constexpr std::string_view ReportingParent =
    "import subprocess, sys\n"
    "child = subprocess.Popen(sys.argv[2:])\n"
    "open(sys.argv[1], 'w').write(str(child.pid))\n"
    "status = child.wait()\n"
    "print('ended=' + ('signal%d' % -status if status < 0 else 'exit%d' % status))\n";

class TerminalTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    std::vector<TestRecord> articles;
    for (int r = 1; r <= 13; ++r) {
      TestRecord a = NumberedArticle(12);
      a.Title = "Article " + std::to_string(r);
      articles.push_back(a);
    }
    TestRecord hostile;
    hostile.Lines = {"Before the clear", "\x1b\x1b]0;pwned\x07 title", "\x1b\x1b[2J after",
                     "\x1b[5mBLINKING\x1b[0m steady", "glyphs \x0e\x0f\x9b\x7f end"};
    issue_.Put("ZARPH.TDF", ContentArchive(articles));
    issue_.Put("ZARPH.ADF", ContentArchive(std::vector<TestRecord>(9, hostile)));
    issue_.Put("ZARPH.VDF", PictureFrames(6));
    issue_.Put("ZARPH.002", PaletteFile());
  }

  // `host` empty: the host zarph chooses itself, which is the terminal where there is no
  // display (the pane's environment has none).
  std::string Command(const std::string& host = "--terminal") const {
    return std::string(ZARPH_BINARY) + " " + host + " --data " + issue_.Directory() + "/data";
  }

  // No sound, then the intro (its pictures are missing, so it fades over black).
  static void ReachTheMenu(const TmuxPane& pane) {
    ASSERT_TRUE(pane.WaitForText("Select an output device :", 10s)) << pane.Screen();
    pane.Keys({"j"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph", 15s)) << pane.Screen();
  }

  // The shell has its terminal back: cursor shown, keypad and screen modes as they were,
  // and what is typed echoes and runs.
  static void ExpectRestored(const TmuxPane& pane) {
    EXPECT_EQ(pane.Show("#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{alternate_on}"), "1 0 0 0");
    pane.Type("echo ok$((6*7))");
    EXPECT_TRUE(pane.WaitForText("ok42", 5s)) << pane.Screen();
    EXPECT_NE(pane.Screen().find("echo ok$((6*7))"), std::string::npos) << "typing echoes";
  }

  // The run under the reporting parent, in the job of the pane's shell.
  std::string ReportedRun(const std::string& pidFile) const {
    const std::string parent = issue_.Directory() + "/parent.py";
    if (!std::filesystem::exists(parent)) std::ofstream(parent) << ReportingParent;
    return "python3 " + parent + " " + pidFile + " " + Command();
  }

  // The pane's terminal modes, read from outside, as `stty -a` prints them.
  static std::string Modes(const TmuxPane& pane) {
    int status = 0;
    return ProcessOutput({"stty", "-a", "-F", pane.Show("#{pane_tty}")}, status);
  }

  // Cursor shown, cursor keys and keypad in their normal modes: the shell's terminal.
  static constexpr std::string_view Given = "1 0 0";
  // Cursor hidden, keypad mode on: the terminal as the host holds it.
  static constexpr std::string_view Held = "0 1 1";
  static std::string CursorAndKeypad(const TmuxPane& pane) {
    return pane.Show("#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}");
  }

  ScratchIssue issue_;
};


}  // namespace

TEST_F(TerminalTmux, TheMenuAnArticleAnAnsiScreenThatCannotActAndTheQuit) {
  TmuxPane pane(issue_.Directory(), "COLORTERM=truecolor");
  const std::string errors = issue_.Directory() + "/stderr";
  pane.Type(Command() + " 2>" + errors + "; echo exit=$?");
  ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
  EXPECT_EQ(pane.Screen().substr(0, pane.Screen().find('\n')).find("┌─┐"), 0u) << "drawn from the top left";
  EXPECT_NE(pane.Screen(true).find("38;2;"), std::string::npos) << "24-bit colour";

  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("Title: Article 1")) << pane.Screen();
  EXPECT_TRUE(pane.WaitForText("Line 12"));
  pane.Keys({"Escape"});
  ASSERT_TRUE(pane.WaitForText("Welcome To Zarph")) << pane.Screen();

  pane.Keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(pane.WaitForText("glyphs ♫☼¢⌂ end")) << pane.Screen();
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("Before the clear"), std::string::npos) << "nothing cleared the screen";
  EXPECT_NE(screen.find("←]0;pwned title"), std::string::npos) << screen;
  EXPECT_NE(screen.find("←[2J after"), std::string::npos) << screen;
  EXPECT_EQ(pane.Show("#{pane_title}").find("pwned"), std::string::npos) << "the title was not set";
  bool blinkShown = false, blinkHidden = false;
  pane.WaitFor(
      [&](const std::string& now) {
        if (now.find("BLINKING steady") != std::string::npos) blinkShown = true;
        if (now.find("         steady") != std::string::npos) blinkHidden = true;
        return blinkShown && blinkHidden;
      },
      3s);
  EXPECT_TRUE(blinkShown && blinkHidden) << "blinking text shows and hides";

  pane.Keys({"x"});
  ASSERT_TRUE(pane.WaitForText(std::string(AnsiMenuItems[0]))) << "the bar reopens on its box: " << pane.Screen();
  pane.Keys({"Right", "Right", "Right", "Enter"});
  ASSERT_TRUE(pane.WaitForText("exit=0", 15s)) << pane.Screen();
  EXPECT_NE(pane.Screen().find("Zarph Magazine Issue #2 · the end"), std::string::npos) << "the exit logo stays";
  ExpectRestored(pane);
  EXPECT_EQ(ReadWholeFile(errors), "");
}

// A paste that holds a control string without its end, or a control sequence that never
// ends, in the middle of a run: dropped, and the key typed after it is taken as any other.
// Each of them had filled the key library's buffer, and the run ended with 129 as if the
// terminal had hung up.
TEST_F(TerminalTmux, AnUnendedEscapeStringPastedIsDroppedAndTheRunGoesOn) {
  TmuxPane pane(issue_.Directory(), "COLORTERM=truecolor");
  pane.Type(Command() + "; echo exit=$?");
  ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
  std::string parameters;
  for (int i = 0; i < 200; ++i) parameters += "1;";
  for (const std::string& paste : {"\x1b]" + std::string(400, 'x'), "\x1bP" + std::string(400, 'x'), "\x1b[" + parameters}) {
    std::vector<std::string> bytes = {"send-keys", "-t", "pane", "-H"};
    for (const unsigned char c : paste) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", c);
      bytes.push_back(hex);
    }
    pane.Tmux(bytes);
    std::this_thread::sleep_for(120ms);  // a person's pause before the next key
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitForText("Title: Article 1")) << paste.substr(0, 2) << ": " << pane.Screen();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph")) << pane.Screen();
  }
  pane.Keys({"Left", "Enter"});
  ASSERT_TRUE(pane.WaitForText("exit=0", 15s)) << pane.Screen();
  ExpectRestored(pane);
}

TEST_F(TerminalTmux, ASmallTerminalAsksForRoomAndCtrlCEndsTheRun) {
  TmuxPane pane(issue_.Directory(), "");  // no COLORTERM: the 256-colour palette
  pane.Type(Command() + "; echo exit=$?");
  ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
  const std::string coloured = pane.Screen(true);
  EXPECT_NE(coloured.find("38;5;"), std::string::npos);
  EXPECT_EQ(coloured.find("38;2;"), std::string::npos);

  pane.Tmux({"resize-window", "-t", "pane", "-x", "60", "-y", "20"});
  EXPECT_TRUE(pane.WaitForText("Please enlarge the terminal to at least 80 x 25.", 5s)) << pane.Screen();
  EXPECT_TRUE(pane.WaitForText("It is now 60 x 20.", 5s)) << pane.Screen();
  pane.Tmux({"resize-window", "-t", "pane", "-x", "80", "-y", "25"});
  EXPECT_TRUE(pane.WaitForText("Welcome To Zarph", 5s)) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("enlarge"), std::string::npos);

  pane.Keys({"C-c"});
  ASSERT_TRUE(pane.WaitForText("exit=130", 5s)) << pane.Screen();
  ExpectRestored(pane);
}

namespace {

// The pane's screen as a text screen of `rows` (a headless dump's, without trailing blanks)
// with its top left cell at `left`, `top`: blank around it, down to the dump's last row that
// holds anything. Empty when the pane shows just that; else what differs.
std::string PlacedDifference(const std::string& screen, const std::vector<std::string>& rows, int left, int top) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t last = rows.size();
  while (last > 0 && rows[last - 1].empty()) --last;
  for (size_t row = 0; row < size_t(top) + last; ++row) {
    const std::string& text = row < size_t(top) ? std::string() : rows[row - size_t(top)];
    const std::string expected = text.empty() ? "" : std::string(size_t(left), ' ') + text;
    const std::string shown = row < lines.size() ? lines[row] : "(no such row)";
    if (shown != expected) return "row " + std::to_string(row) + ": \"" + shown + "\", not \"" + expected + "\"";
  }
  return "";
}

}  // namespace

// The text screen stands in the middle of a larger terminal, as a picture does, and follows
// the terminal's size; 80 × 25 exactly is drawn from the top left. Each screen is the one the
// headless host shows at the same moment, cell for cell.
TEST_F(TerminalTmux, ALargerTerminalHasTheScreenCentredThroughResizesAndAtTheEnd) {
  const ZarphRun headless = issue_.Run({"--keys", "j +15000 dump:menu <Left> <Enter> +20000"});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  const std::vector<std::string> menu = headless.DumpRows("menu"), logo = headless.TextRows();
  ASSERT_EQ(menu.size(), size_t(25));

  TmuxPane pane(issue_.Directory(), "COLORTERM=truecolor");
  pane.Type(Command() + "; echo exit=$?");
  ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
  const struct {
    int Columns, Rows, Left, Top;
  } sizes[] = {{80, 25, 0, 0}, {100, 30, 10, 2}, {81, 26, 0, 0}, {101, 31, 10, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Columns) + " x " + std::to_string(size.Rows));
    pane.Tmux({"resize-window", "-t", "pane", "-x", std::to_string(size.Columns), "-y", std::to_string(size.Rows)});
    std::string difference;
    EXPECT_TRUE(pane.WaitFor(
        [&](const std::string& screen) { return (difference = PlacedDifference(screen, menu, size.Left, size.Top)).empty(); },
        5s))
        << difference << "\n" << pane.Screen();
  }

  pane.Keys({"Left", "Enter"});
  ASSERT_TRUE(pane.WaitForText("exit=0", 15s)) << pane.Screen();
  const std::string screen = pane.Screen();
  EXPECT_EQ(PlacedDifference(screen, logo, 10, 3), "") << "the exit logo stays in place:\n" << screen;
  const size_t exitAt = screen.find("exit=0"), logoAt = screen.find("Zarph Magazine Issue #2 · the end");
  EXPECT_LT(logoAt, exitAt) << "the shell goes on below the logo:\n" << screen;
  ExpectRestored(pane);
}

TEST_F(TerminalTmux, TermAndHangUpEndTheRunAndRestoreTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TmuxPane pane(issue_.Directory(), "COLORTERM=24bit");
    const std::string pidFile = issue_.Directory() + "/pid";
    pane.Type("sh -c 'echo $$ >" + pidFile + "; exec " + Command("") + "'; echo exit=$?");
    ASSERT_TRUE(pane.WaitForText("Select an output device :", 10s)) << pane.Screen();
    kill(pid_t(std::stol(ReadWholeFile(pidFile))), signal);
    EXPECT_TRUE(pane.WaitForText("exit=" + std::to_string(128 + signal), 5s)) << pane.Screen();
    ExpectRestored(pane);
  }
}

// Outputs that give out while the music plays: the system's file output writes into a pipe
// whose reader takes half a second of sound and then leaves (a headset pulled out, a sound
// server gone), or stays but reads no more (a sound server that hangs). The music goes silent
// and the reader goes on to its end as before; closing a hung output does not hold the quit.
TEST_F(TerminalTmux, AnAudioOutputThatFailsOrHangsMidRunLeavesTheRunGoingSilently) {
  issue_.CopyFrom(ZARPH_CORPUS "/mod/jnb_jump.mod", "ZARPH.003");
  for (const bool readerStays : {false, true}) {
    SCOPED_TRACE(readerStays ? "the reader stays and reads no more" : "the reader leaves");
    const std::string pipePath = issue_.Directory() + (readerStays ? "/hung" : "/lost");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0) << strerror(errno);
    // About half a second of 16-bit stereo at 48 kHz, then the fault.
    constexpr size_t BytesBeforeTheFault = 96 * 1024;
    std::promise<void> runOver;
    std::future<size_t> heard = std::async(std::launch::async, [&, over = runOver.get_future()] {
      // No wait for the writer; and no copy of the reading end in the tmux server started
      // meanwhile, or the pipe would never lose its reader.
      const int fd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return size_t{0};
      size_t total = 0;
      char buffer[8192];
      const auto end = std::chrono::steady_clock::now() + 20s;
      while (total < BytesBeforeTheFault && std::chrono::steady_clock::now() < end) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          total += size_t(n);
        } else {
          std::this_thread::sleep_for(5ms);
        }
      }
      if (readerStays) over.wait_for(30s);
      close(fd);
      return total;
    });

    TmuxPane pane(issue_.Directory(), "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + pipePath);
    const std::string errors = issue_.Directory() + "/stderr", trace = issue_.Directory() + "/trace";
    pane.Type(Command() + " --trace " + trace + " 2>" + errors + "; echo exit=$?");
    ASSERT_TRUE(pane.WaitForText("a.    Default system output", 10s)) << pane.Screen();
    pane.Keys({"a"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph", 15s)) << pane.Screen();

    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitForText("Title: Article 1")) << pane.Screen();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph")) << pane.Screen();
    pane.Keys({"Left", "Enter"});
    EXPECT_TRUE(pane.WaitForText("exit=0", 15s)) << "the quit does not wait on the output: " << pane.Screen()
                                                 << TraceTail(trace);
    runOver.set_value();
    EXPECT_GE(heard.get(), BytesBeforeTheFault) << "the music played before its output gave out";
    ExpectRestored(pane);
    EXPECT_EQ(ReadWholeFile(errors).find("zarph:"), std::string::npos) << ReadWholeFile(errors);
  }
}

// Every signal whose default action would end the process, sent to a run at the menu under a
// shell without job control: the run ends, and the shell's terminal is as it was before it.
// Requests to end unwind and exit with 128 + N; faults restore the terminal from their
// handler and die of the same signal. All runs at once, each in a pane of its own.
TEST_F(TerminalTmux, EverySignalThatWouldEndTheProcessRestoresTheTerminal) {
  if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
  struct Case {
    int Signal;
    bool Fault;
  };
  const std::vector<Case> cases = {
      {SIGHUP, false},  {SIGINT, false},    {SIGQUIT, false},   {SIGUSR1, false}, {SIGUSR2, false},
      {SIGPIPE, false}, {SIGALRM, false},   {SIGTERM, false},   {SIGSTKFLT, false}, {SIGXCPU, false},
      {SIGXFSZ, false}, {SIGVTALRM, false}, {SIGPROF, false},   {SIGIO, false},   {SIGPWR, false},
      {SIGRTMIN, false}, {SIGRTMAX, false}, {SIGSEGV, true},    {SIGBUS, true},   {SIGFPE, true},
      {SIGILL, true},   {SIGTRAP, true},    {SIGSYS, true},     {SIGABRT, true},
  };
  const std::string directory = issue_.Directory();

  std::vector<std::unique_ptr<TmuxPane>> panes;
  auto file = [&](const char* what, size_t i) { return directory + "/" + what + std::to_string(i); };
  for (size_t i = 0; i < cases.size(); ++i) {
    panes.push_back(std::make_unique<TmuxPane>(directory, "COLORTERM=truecolor"));
    panes[i]->Type("stty -a >" + file("before", i) + "; " + ReportedRun(file("pid", i)) + "; stty -a >" + file("after", i));
  }
  for (const auto& pane : panes) ASSERT_TRUE(pane->WaitForText("Select an output device :", 20s)) << pane->Screen();
  for (const auto& pane : panes) pane->Tmux({"send-keys", "-t", "pane", "j"});
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(strsignal(cases[i].Signal));
    ASSERT_TRUE(panes[i]->WaitForText("Welcome To Zarph", 20s)) << panes[i]->Screen();
    ASSERT_EQ(CursorAndKeypad(*panes[i]), Held);
    kill(pid_t(std::stol(ReadWholeFile(file("pid", i)))), cases[i].Signal);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const int signal = cases[i].Signal;
    SCOPED_TRACE(strsignal(signal));
    const std::string ended = cases[i].Fault ? "signal" + std::to_string(signal) : "exit" + std::to_string(128 + signal);
    EXPECT_TRUE(panes[i]->WaitForText("ended=" + ended, 10s)) << panes[i]->Screen();
    ExpectRestored(*panes[i]);  // also waits until the shell ran what came after the run
    EXPECT_EQ(ReadWholeFile(file("after", i)), ReadWholeFile(file("before", i)));
  }
}

// Ctrl+Z under a shell with job control: the shell gets its terminal back while the run is
// stopped; fg gives it to the run again, drawn anew, which goes on where it was to a quit
// that leaves the terminal as before.
TEST_F(TerminalTmux, CtrlZGivesTheTerminalBackUntilFgAndTheRunGoesOn) {
  if (!OnPath("bash")) GTEST_SKIP() << "bash is not installed";
  TmuxPane pane(issue_.Directory(), "COLORTERM=truecolor", "bash --norc --noprofile -i");
  const std::string before = issue_.Directory() + "/before", stopped = issue_.Directory() + "/stopped",
                    after = issue_.Directory() + "/after";
  pane.Type("stty -a >" + before);
  pane.Type(Command());
  ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
  ASSERT_EQ(CursorAndKeypad(pane), Held);

  pane.Keys({"C-z"});
  ASSERT_TRUE(pane.WaitForText("Stopped", 5s)) << pane.Screen();
  EXPECT_EQ(CursorAndKeypad(pane), Given);
  pane.Type("stty -a >" + stopped + "; echo listed");
  ASSERT_TRUE(pane.WaitForText("listed", 5s)) << pane.Screen();
  EXPECT_EQ(ReadWholeFile(stopped), ReadWholeFile(before));

  pane.Type("fg");
  EXPECT_TRUE(pane.WaitFor([](const std::string& screen) { return screen.find("listed") == std::string::npos; }, 5s))
      << "the screen is drawn anew: " << pane.Screen();
  ASSERT_TRUE(pane.WaitForText("Welcome To Zarph", 5s)) << pane.Screen();
  EXPECT_EQ(CursorAndKeypad(pane), Held);
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("Title: Article 1")) << "keys reach the run: " << pane.Screen();
  pane.Keys({"Escape"});
  ASSERT_TRUE(pane.WaitForText("Welcome To Zarph")) << pane.Screen();
  pane.Keys({"Left", "Enter"});
  ASSERT_TRUE(pane.WaitFor([&](const std::string&) { return CursorAndKeypad(pane) == Given; }, 15s)) << pane.Screen();
  pane.Type("echo exit=$?; stty -a >" + after);
  EXPECT_TRUE(pane.WaitForText("exit=0", 5s)) << pane.Screen();
  ExpectRestored(pane);
  EXPECT_EQ(ReadWholeFile(after), ReadWholeFile(before));
}

// Stops sent from outside to a run under a shell without job control. TSTP: the run gives
// the terminal back before it stops. STOP cannot be caught, and meanwhile the terminal is set
// back to the shell's modes as a shell would. Either way CONT gives the run the terminal
// again, wiped meanwhile: its modes, and all of its screen drawn anew.
TEST_F(TerminalTmux, StopsFromOutsideGiveTheTerminalBackOrTakeItAgainOnContinue) {
  if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const int signal : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(signal));
    TmuxPane pane(issue_.Directory(), "COLORTERM=24bit");
    const std::string pidFile = issue_.Directory() + "/pid";
    const std::string shellModes = Modes(pane);
    pane.Type(ReportedRun(pidFile));
    ASSERT_NO_FATAL_FAILURE(ReachTheMenu(pane));
    const pid_t pid = pid_t(std::stol(ReadWholeFile(pidFile)));
    const std::string heldModes = Modes(pane);
    ASSERT_NE(heldModes, shellModes);

    kill(pid, signal);
    const auto isStopped = [&] {
      const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
      const size_t state = stat.rfind(") ");
      return state != std::string::npos && stat.compare(state + 2, 1, "T") == 0;
    };
    ASSERT_TRUE(pane.WaitFor([&](const std::string&) { return isStopped(); }, 5s));
    if (signal == SIGTSTP) {
      EXPECT_EQ(Modes(pane), shellModes);
      EXPECT_EQ(CursorAndKeypad(pane), Given);
    } else {
      int status = 0;
      ProcessOutput({"stty", "-F", pane.Show("#{pane_tty}"), "sane"}, status);
    }
    pane.Tmux({"send-keys", "-R", "-t", "pane"});  // a clear screen, the modes at their defaults
    ASSERT_FALSE(pane.WaitForText("Welcome To Zarph", 200ms));

    kill(pid, SIGCONT);
    EXPECT_TRUE(pane.WaitForText("Welcome To Zarph", 5s)) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor([&](const std::string&) { return CursorAndKeypad(pane) == Held; }, 5s));
    EXPECT_EQ(Modes(pane), heldModes);
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitForText("Title: Article 1")) << "keys reach the run: " << pane.Screen();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph")) << pane.Screen();
    pane.Keys({"Left", "Enter"});
    EXPECT_TRUE(pane.WaitForText("ended=exit0", 15s)) << pane.Screen();
    ExpectRestored(pane);
    EXPECT_EQ(Modes(pane), shellModes);
    unlink(pidFile.c_str());
  }
}

// A machine without sound, as over SSH or in a container: SDL's ALSA driver finds no card (on
// a machine that has one, ALSA_CARD names one that does not exist), or SDL has no driver that
// works. The list offers no output but "No sound", a letter it does not list is ignored, the
// exit logo stays on the screen, and the libraries' complaints reach standard error only with
// --verbose.
TEST_F(TerminalTmux, AMachineWithoutSoundOffersNoOutputAndKeepsTheExitLogo) {
  const bool cardPresent = std::filesystem::exists("/dev/snd");
  const struct {
    const char* Environment;
    bool Verbose;
    const char* Said;  // what --verbose shows
  } cases[] = {
      {"SDL_AUDIODRIVER=alsa", false, ""},
      {"SDL_AUDIODRIVER=alsa", true, "ALSA lib"},
      {"SDL_AUDIODRIVER=alsa ALSA_CARD=97", false, ""},
      {"SDL_AUDIODRIVER=no-such-driver", true, "SDL: the system's audio does not start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Environment) + (c.Verbose ? " --verbose" : ""));
    if (cardPresent && std::string(c.Environment) == "SDL_AUDIODRIVER=alsa") continue;  // it has sound
    TmuxPane pane(issue_.Directory(), c.Environment);
    const std::string errors = issue_.Directory() + "/stderr", trace = issue_.Directory() + "/trace";
    pane.Type(Command() + (c.Verbose ? " --verbose" : "") + " --trace " + trace + " 2>" + errors + "; echo exit=$?");
    ASSERT_TRUE(pane.WaitForText("Select an output device :", 10s)) << pane.Screen();
    const std::string list = pane.Screen();
    EXPECT_EQ(list.find("a.    "), std::string::npos) << list;
    EXPECT_EQ(list.find("b.    "), std::string::npos) << list;
    EXPECT_NE(list.find("j.    No sound"), std::string::npos) << list;
    pane.Keys({"a", "b"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(pane.Screen(), list) << "an output that is not listed cannot be picked";
    pane.Keys({"j"});
    ASSERT_TRUE(pane.WaitForText("Welcome To Zarph", 15s)) << pane.Screen();
    pane.Keys({"Left", "Enter"});
    ASSERT_TRUE(pane.WaitForText("exit=0", 15s)) << pane.Screen() << ReadWholeFile(errors);
    EXPECT_NE(pane.Screen().find("Zarph Magazine Issue #2 · the end"), std::string::npos)
        << "the exit logo stays: " << pane.Screen();
    const std::string said = ReadWholeFile(errors);
    if (c.Verbose) {
      EXPECT_NE(said.find(c.Said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    const std::string events = ReadWholeFile(trace);
    EXPECT_NE(events.find(" music devices j\n"), std::string::npos) << TraceTail(trace);
    EXPECT_NE(events.find(" diagnostic "), std::string::npos) << "the complaints are traced" << TraceTail(trace);
  }
}

// A sound system that hangs when an output is opened: SDL's file output is a pipe nobody
// reads, so its open waits for good. The try before the list is given up, the list offers no
// system output, and SIGTERM while the output is tried, or Ctrl+C at the prompt, end the run
// at once with the terminal restored.
TEST_F(TerminalTmux, AnOutputThatHangsWhenOpenedHoldsNeitherTheListNorTheEnd) {
  issue_.CopyFrom(ZARPH_CORPUS "/mod/jnb_jump.mod", "ZARPH.003");
  for (const bool atThePrompt : {false, true}) {
    SCOPED_TRACE(atThePrompt ? "Ctrl+C at the prompt" : "SIGTERM while the output is tried");
    const std::string pipePath = issue_.Directory() + (atThePrompt ? "/unread-prompt" : "/unread-term");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0) << strerror(errno);
    TmuxPane pane(issue_.Directory(), "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + pipePath);
    const std::string pidFile = issue_.Directory() + "/pid", errors = issue_.Directory() + "/stderr";
    pane.Type("sh -c 'echo $$ >" + pidFile + "; exec " + Command() + " 2>" + errors + "'; echo exit=$?");
    if (atThePrompt) {
      ASSERT_TRUE(pane.WaitForText("Select an output device :", 10s)) << pane.Screen();
      EXPECT_EQ(pane.Screen().find("a.    "), std::string::npos) << pane.Screen();
      pane.Keys({"a", "C-c"});
      EXPECT_TRUE(pane.WaitForText("exit=130", 5s)) << pane.Screen();
    } else {
      ASSERT_TRUE(pane.WaitForText("Zarph Magazine Issue #2", 10s)) << pane.Screen();
      kill(pid_t(std::stol(ReadWholeFile(pidFile))), SIGTERM);
      EXPECT_TRUE(pane.WaitForText("exit=143", 5s)) << pane.Screen();
    }
    ExpectRestored(pane);
    EXPECT_EQ(ReadWholeFile(errors), "");
  }
}

// An intro of 2 GiB, its header kept and the rest a hole: decoding it takes many seconds
// without a wait of the program. A SIGTERM meanwhile ends the run at the next block, not
// at the decode's end, and the terminal is restored.
TEST_F(TerminalTmux, TermDuringTheDecodeOfAHugeIntroEndsTheRunPromptly) {
  std::string header(128, '\0');
  header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = 8;
  issue_.Put("ZARPH.001", header);
  const std::string intro = issue_.Directory() + "/data/ZARPH.001";
  ASSERT_EQ(truncate(intro.c_str(), off_t(2) << 30), 0) << strerror(errno);
  TmuxPane pane(issue_.Directory(), "COLORTERM=truecolor");
  const std::string pidFile = issue_.Directory() + "/pid", trace = issue_.Directory() + "/trace";
  pane.Type("sh -c 'echo $$ >" + pidFile + "; exec " + Command() + " --trace " + trace + "'; echo exit=$?");
  ASSERT_TRUE(pane.WaitForText("Select an output device :", 10s)) << pane.Screen();
  pane.Keys({"j"});  // the intro's decode begins at once
  std::this_thread::sleep_for(500ms);
  kill(pid_t(std::stol(ReadWholeFile(pidFile))), SIGTERM);
  // Far less than the decode takes (over ten seconds), far more than a block (a millisecond).
  EXPECT_TRUE(pane.WaitForText("exit=143", 3s)) << "the decode held the signal: " << pane.Screen();
  ASSERT_TRUE(pane.WaitForText("exit=", 60s));
  const std::string events = ReadWholeFile(trace);
  EXPECT_NE(events.find(" open ZARPH.001\n"), std::string::npos) << events;
  EXPECT_NE(events.find(" exit 143\n"), std::string::npos) << TraceTail(trace);
  ExpectRestored(pane);
}
