/*
 * Serves a folder over loopback HTTP from a Python child process, and loads pages in headless
 * browsers to get back their document or a screenshot. Chromium is started directly, the other
 * engines through a Python driver script, and each launch works in a temporary folder that is
 * removed afterwards. Whether a browser can be used at all is found out once per process and
 * remembered. The text helpers at the end pick results out of the returned document.
 */
#include "support/WebPage.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <vector>

#include "support/Process.h"
#include "support/TestFiles.h"

namespace {

// Chromium's own connections go nowhere on a closed network, and its sandbox will not start
// as root (the tests' CI runs as root; users do not).
std::vector<std::string> BrowserArguments(const std::string& profile, int budgetMs) {
  // The program comes first and callers append the action and the address. The budget counts
  // virtual time: a page's timers are run forward through budgetMs instead of being waited for.
  std::vector<std::string> args = {TestBrowser(), "--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--disable-quic", "--mute-audio",
                                   "--user-data-dir=" + profile,
                                   "--virtual-time-budget=" + std::to_string(budgetMs)};
  if (geteuid() == 0) args.push_back("--no-sandbox");
  return args;
}

// Must outlive the browser process that uses it, so callers declare it before they launch. When
// mkdtemp fails the path stays empty, and the destructor then removes nothing.
class BrowserProfile {
 public:
  BrowserProfile() {
    char pattern[] = "/tmp/zarph-browser-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~BrowserProfile() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BrowserProfile(const BrowserProfile&) = delete;
  BrowserProfile& operator=(const BrowserProfile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Unescape(std::string text) {
  // The ampersand comes last, so that text which was escaped twice loses one level only:
  // "&amp;lt;" becomes "&lt;" and not "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    // The search goes on behind the character just put in, so a new "&" is not read as the start
    // of another entity.
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += std::string(character).size()) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

}  // namespace

// The child's standard output is a pipe, from which the parent reads the first line to learn the
// port. Port 0 lets the system choose a free one, so tests running side by side don't collide. The
// -u keeps Python from holding that line back in its buffer while the parent waits for it.
LoopbackServer::LoopbackServer(const std::string& folder, const ServedAs& served) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const char* devNull = "/dev/null";
    freopen(devNull, "w", stderr);
    if (served.Prefix.empty() && served.RequestLog.empty()) {
      execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder.c_str(),
             "0", static_cast<char*>(nullptr));
    } else {
      const std::string script = std::string(ZARPH_SOURCE_DIR) + "/tests/support/prefix_server.py";
      const std::string prefix = served.Prefix.empty() ? "/" : served.Prefix;
      execlp("python3", "python3", "-u", script.c_str(), "--directory", folder.c_str(), "--prefix", prefix.c_str(),
             "--log", served.RequestLog.empty() ? "/dev/null" : served.RequestLog.c_str(), static_cast<char*>(nullptr));
    }
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read reports the end of the pipe if the child
  // dies without a word; left open, the loop below would wait for ever.
  close(pipeFds[1]);
  // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
  std::string line;
  char c;
  while (line.size() < 200 && read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  std::smatch match;
  if (std::regex_search(line, match, std::regex("port ([0-9]+)"))) port_ = std::stoi(match[1]);
}

LoopbackServer::~LoopbackServer() {
  // A failed fork leaves -1, and kill with -1 would signal every process this user may signal.
  if (child_ <= 0) return;
  kill(child_, SIGTERM);
  int status = 0;
  // Reaps the child, so that no zombie stays behind and the server is gone when the destructor
  // returns.
  waitpid(child_, &status, 0);
}

// `path` goes in without a leading slash, as the slash is added here.
std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::string TestBrowser() {
  // The variable wins over the search path, and an empty one counts as unset. An empty result
  // means that no browser was found.
  if (const char* named = std::getenv("ZARPH_CHROMIUM"); named != nullptr && *named != '\0') return named;
  return OnPath("chromium") ? "chromium" : "";
}

bool BrowserTestsRequired() {
  const char* required = std::getenv("ZARPH_REQUIRE_BROWSER_TESTS");
  return required != nullptr && std::string(required) == "1";
}

const std::string& BrowserStartProblem() {
  // The probe runs on the first call only; later calls return the same text, empty when the
  // browser works.
  static const std::string problem = [] {
    // A page with a script, so that a renderer must start: where the sandbox cannot, the
    // browser process may still print an empty document.
    const std::string marker = "zarph-browser-probe";
    const BrowserProfile profile;
    std::vector<std::string> args = BrowserArguments(profile.Path(), 1000);
    args.push_back("--dump-dom");
    args.push_back("data:text/html,<script>document.title='" + marker + "'</script>");
    int status = 0;
    const std::string output = ProcessOutput(args, status, true);
    // The address itself holds the marker, but not between title tags, so this matches only if the
    // script ran.
    if (status == 0 && output.find("<title>" + marker + "</title>") != std::string::npos) return std::string();
    // Chromium's last lines say what went wrong; the document, if any, is not of interest.
    std::string said = output.size() > 2000 ? output.substr(output.size() - 2000) : output;
    return "Chromium (" + TestBrowser() + ") could not load a page (exit status " + std::to_string(status) +
           "); it said:\n" + said;
  }();
  return problem;
}

std::string BrowserDocument(const std::string& url, int budgetMs) {
  const BrowserProfile profile;
  std::vector<std::string> args = BrowserArguments(profile.Path(), budgetMs);
  args.push_back("--dump-dom");
  args.push_back(url);
  int status = 0;
  return ProcessOutput(args, status);
}

bool BrowserScreenshot(const std::string& url, int budgetMs, int width, int height, const std::string& pngPath) {
  const BrowserProfile profile;
  std::vector<std::string> args = BrowserArguments(profile.Path(), budgetMs);
  // Scale factor 1 maps one CSS pixel to one image pixel, whatever the display's own scaling.
  args.insert(args.end(), {"--hide-scrollbars", "--force-device-scale-factor=1",
                           "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                           "--screenshot=" + pngPath, url});
  return RunProcess(args, {}, "/dev/null", "/dev/null") == 0 && std::filesystem::exists(pngPath);
}

namespace {

// Without a default label the compiler can warn about an engine added to the enum but not here;
// until handled, it would be taken for WebKit.
const char* EngineArgument(BrowserEngine engine) {
  switch (engine) {
    case BrowserEngine::Chromium: return "chromium";
    case BrowserEngine::Firefox: return "firefox";
    case BrowserEngine::WebKit: break;
  }
  return "webkit";
}

// Runs browser_engines.py with `args` after the engine; its output in `out`, and what it said
// on standard error in `error` when it failed.
bool RunEngineDriver(BrowserEngine engine, const std::vector<std::string>& args, std::string& out, std::string& error) {
  // Used here as a plain scratch folder for the two output files, which are read before it is
  // removed.
  const BrowserProfile scratch;
  std::vector<std::string> command = {"python3", std::string(ZARPH_SOURCE_DIR) + "/tests/support/browser_engines.py",
                                      EngineArgument(engine)};
  command.insert(command.end(), args.begin(), args.end());
  const std::string outPath = scratch.Path() + "/out", errPath = scratch.Path() + "/err";
  const int status = RunProcess(command, {}, outPath, errPath);
  out = ReadWholeFile(outPath);
  if (status == 0) return true;
  // args.front() names the failed action, so `args` must never be empty.
  error = "browser_engines.py " + std::string(EngineArgument(engine)) + " " + args.front() + " failed (status " +
          std::to_string(status) + "): " + ReadWholeFile(errPath);
  return false;
}

}  // namespace

std::string EngineName(BrowserEngine engine) {
  switch (engine) {
    case BrowserEngine::Chromium: return "Chromium";
    case BrowserEngine::Firefox: return "Firefox";
    case BrowserEngine::WebKit: break;
  }
  return "WebKit";
}

// GoogleTest finds this by argument-dependent lookup and prints the engine's name instead of its
// raw value.
void PrintTo(BrowserEngine engine, std::ostream* out) { *out << EngineName(engine); }

const std::string& EngineMissing(BrowserEngine engine) {
  // One answer per engine, asked for once. Entries of a std::map don't move when others are added,
  // so the returned references stay valid.
  static std::map<BrowserEngine, std::string> missing;
  if (const auto known = missing.find(engine); known != missing.end()) return known->second;
  std::string out, error;
  // A driver that fails counts as a missing engine, with its error text as the reason; empty means
  // the engine is there.
  if (!RunEngineDriver(engine, {"missing"}, out, error)) out = error;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return missing[engine] = out;
}

// budgetMs applies to Chromium only, as the driver isn't given it. Error is filled only by the
// driver.
EnginePage EngineDocument(BrowserEngine engine, const std::string& url, int budgetMs) {
  EnginePage page;
  if (engine == BrowserEngine::Chromium) {
    page.Document = BrowserDocument(url, budgetMs);
  } else {
    RunEngineDriver(engine, {"document", url}, page.Document, page.Error);
  }
  return page;
}

bool EngineScreenshot(BrowserEngine engine, const std::string& url, int budgetMs, int width, int height,
                      const std::string& pngPath, std::string& error) {
  if (engine == BrowserEngine::Chromium) {
    if (BrowserScreenshot(url, budgetMs, width, height, pngPath)) return true;
    error = "Chromium took no screenshot";
    return false;
  }
  std::string out;
  return RunEngineDriver(engine, {"screenshot", url, std::to_string(width), std::to_string(height), pngPath}, out,
                         error);
}

// `found` tells a missing element from an empty one. The opening tag must match exactly, with id
// as its sole attribute. For <pre id="out">a &lt; b</pre> at position 0, the tag takes 14
// characters and the end is at 22, so 8 are cut out and unescaped to "a < b".
std::string PreText(const std::string& document, const std::string& id, bool& found) {
  const std::string open = "<pre id=\"" + id + "\">";
  const size_t start = document.find(open);
  found = start != std::string::npos;
  if (!found) return "";
  const size_t end = document.find("</pre>", start);
  return Unescape(document.substr(start + open.size(), end - start - open.size()));
}

// data-zarph-exit="3" gives "3". The result is empty both when the attribute is absent and when it
// has no value.
std::string PageExitStatus(const std::string& document) {
  std::smatch match;
  if (std::regex_search(document, match, std::regex("data-zarph-exit=\"([^\"]*)\""))) return match[1];
  return "";
}
