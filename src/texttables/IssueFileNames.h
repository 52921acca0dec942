// The files of an issue, by the names the program opens them with in its data folder (where
// the PC matches a name in any case): the six an issue is made of, and the titles file that
// zarph-issue build adds beside them. The program, the issue tool and the tests all name
// them from here.
#pragma once

#include <array>
#include <string_view>

// The articles: content records (viewers/Records.h); 1-3 are the Info menu's, 4-13 the
// Articles menu's.
constexpr std::string_view ArticleFileName = "ZARPH.TDF";
// The ANSI screens: content records whose lines are ANSI text, 1-9 on the ANSI menu.
constexpr std::string_view AnsiFileName = "ZARPH.ADF";
// The pictures: frames of 64,000 bytes of mode 13h pixels, 0-5 on the VGA menu.
constexpr std::string_view PictureFileName = "ZARPH.VDF";
// The intro: one 320 x 200 PCX picture with its palette.
constexpr std::string_view IntroFileName = "ZARPH.001";
// The pictures' palette: 256 entries of red, green and blue, six bits each.
constexpr std::string_view PaletteFileName = "ZARPH.002";
// The music: the module the program plays from start to quit.
constexpr std::string_view ModuleFileName = "ZARPH.003";
// The issue's own menu titles (shell/IssueTitles.h); an issue may come without it.
constexpr std::string_view TitlesFileName = "ZARPH.TTL";

// The six files that make an issue, in the order above.
constexpr std::array<std::string_view, 6> IssueFileNames = {ArticleFileName, AnsiFileName, PictureFileName,
                                                            IntroFileName,   PaletteFileName, ModuleFileName};
