// pictures OUTDIR: renders the sample issue's palette (palette.txt), its six gallery
// pictures (picture0.png to picture5.png) and the intro picture (intro.png). The same bytes
// come out on every run, so a rebuilt issue compares equal to the last.
#include <cstdio>
#include <string>

#include "pictures/Gallery.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pictures OUTDIR\n");
    return 2;
  }
  std::string error;
  if (!Pictures::WriteIssuePictures(argv[1], error)) {
    std::fprintf(stderr, "pictures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
