// ansi-screens OUTDIR: writes the ANSI screens, colophon.ans (record 0) and
// screen1.ans to screen9.ans (records 1 to 9), as code page 437 bytes with rows ended by
// CR LF, the way the issue builder imports art files. The same bytes come out every run:
// the pictures are drawn by fixed procedures and nothing depends on time or chance.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ansi/Issue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ansi-screens OUTDIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  try {
    std::filesystem::create_directories(outDir);
    for (int record = 0; record < art::ScreenRecords; ++record) {
      const art::ScreenArt screen = art::MakeScreen(record);
      const std::filesystem::path path = outDir / art::ScreenFiles[size_t(record)];
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(screen.Bytes.data(), std::streamsize(screen.Bytes.size()));
      if (!file) {
        std::fprintf(stderr, "ansi-screens: cannot write %s\n", path.string().c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ansi-screens: %s\n", e.what());
    return 1;
  }
  return 0;
}
