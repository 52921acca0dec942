// compose SCORE OUTPUT.mod: the music from its score, as the module the reader plays.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "issuelib/Composer.h"
#include "music/ModulePlayer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: compose SCORE OUTPUT.mod\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "compose: cannot read " << argv[1] << '\n';
    return 1;
  }
  const std::string score{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> module;
  std::string error;
  if (!ComposeModule(score, module, error)) {
    std::cerr << argv[1] << ": " << error << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
  if (!out.flush()) {
    std::cerr << "compose: cannot write " << argv[2] << '\n';
    return 1;
  }
  // The player's own measure of one pass, so a score that ends too early shows at once.
  ModulePlayer player;
  const double seconds = player.Load(module) == ModulePlayer::Loaded ? player.DurationSeconds() : 0.0;
  std::cout << argv[2] << ": " << module.size() << " bytes, " << seconds << " s before it loops\n";
  return 0;
}
