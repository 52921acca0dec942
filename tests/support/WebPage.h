// A published page as a browser meets it: a static server on the loopback address (Python's
// http.server, as the README tells people to try) and a browser loading the page, giving back
// its final document or a screenshot: headless Chromium on a virtual clock, or Firefox ESR or
// WebKitGTK driven by browser_engines.py beside this file.
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>

// How a server gives the folder: at / (Python's http.server), or at `Prefix` as some hosts do
// (the folder's index.html at the prefix itself, without a redirect to the trailing slash);
// with each request's path written to `RequestLog`, one a line, when named.
struct ServedAs {
  std::string Prefix;
  std::string RequestLog;
};

// Serves `folder` on 127.0.0.1 at a port the system picks, until destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& folder, const ServedAs& served = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // 0 when the server did not start.
  int Port() const { return port_; }
  std::string Url(const std::string& path) const;

 private:
  pid_t child_ = -1;
  int port_ = 0;
};

// The Chromium to test with: $ZARPH_CHROMIUM, else chromium on PATH; empty when there is none.
std::string TestBrowser();

// Whether the tests must have a browser (./test sets ZARPH_REQUIRE_BROWSER_TESTS once it has
// installed one): then a missing or broken Chromium fails a test instead of skipping it.
bool BrowserTestsRequired();
// Why Chromium cannot load a page here, with what Chromium itself said (its sandbox refused
// to start, say, where user namespaces are off); empty when it loads one. Asked once a run.
const std::string& BrowserStartProblem();

// The page's document after `budgetMs` of virtual time, as Chromium's --dump-dom prints it.
std::string BrowserDocument(const std::string& url, int budgetMs);
// A screenshot of a viewport of `width` × `height` CSS pixels (one device pixel each) after
// `budgetMs` of virtual time, written to `pngPath`; false when Chromium failed.
bool BrowserScreenshot(const std::string& url, int budgetMs, int width, int height, const std::string& pngPath);

// The browser engines the page is tested in.
enum class BrowserEngine { Chromium, Firefox, WebKit };
constexpr BrowserEngine BrowserEngines[] = {BrowserEngine::Chromium, BrowserEngine::Firefox, BrowserEngine::WebKit};

// "Chromium", "Firefox", "WebKit": for test names.
std::string EngineName(BrowserEngine engine);
void PrintTo(BrowserEngine engine, std::ostream* out);
// What is not installed here to test in `engine`, with the package that brings it ("Firefox ESR
// is not installed: apt install firefox-esr"); empty when nothing is missing. Asked once a run.
const std::string& EngineMissing(BrowserEngine engine);

// What a page left once its program ended (data-zarph-exit on its body): its document, or a
// PNG of its viewport. Chromium runs `budgetMs` of virtual time (BrowserDocument and
// BrowserScreenshot); the other engines run on their real clocks until the page ends, which
// a key script makes quick. `error` says what went wrong when the browser failed.
struct EnginePage {
  std::string Document;
  std::string Error;
};
EnginePage EngineDocument(BrowserEngine engine, const std::string& url, int budgetMs);
// A screenshot of a viewport of `width` × `height` CSS pixels (one device pixel each) in `pngPath`;
// false with the reason in `error`.
bool EngineScreenshot(BrowserEngine engine, const std::string& url, int budgetMs, int width, int height,
                      const std::string& pngPath, std::string& error);

// What the page put into <pre id="ID">, unescaped; `found` tells whether there was one.
std::string PreText(const std::string& document, const std::string& id, bool& found);
// The page's exit status (data-zarph-exit on its body), empty before the program ended.
std::string PageExitStatus(const std::string& document);
