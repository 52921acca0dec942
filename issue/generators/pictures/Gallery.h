// The issue's seven pictures in one place: the six of the gallery with their menu titles,
// the intro, and the writing of all of them with the palette they share.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Fire.h"
#include "Intro.h"
#include "Landscape.h"
#include "Lettering.h"
#include "Mandelbrot.h"
#include "Plasma.h"
#include "RayTrace.h"
#include "SharedPalette.h"
#include "Tunnel.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/PngFiles.h"
#include "pc/FileHandle.h"

namespace Pictures {

struct GalleryPicture {
  std::string Title;  // at most 25 characters; the menu shows the first 21
  std::function<Canvas(const Palette&)> Render;
};

// In gallery order: picture0.png first.
inline std::vector<GalleryPicture> GalleryPictures() {
  return {
      {"Seahorse Valley Zoom", RenderMandelbrot}, {"Rainbow Plasma", RenderPlasma},
      {"Mirror Spheres", RenderRayTrace},         {"Mountain Lake", RenderLandscape},
      {"Campfire At Midnight", RenderFire},       {"Neon Tunnel", RenderTunnel},
  };
}

inline bool WriteCanvas(const std::string& path, const Canvas& canvas, const Palette& palette, std::string& error) {
  return WriteIndexedPng(path, CanvasWidth, CanvasHeight, canvas.Pixels, palette, error);
}

inline bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  if (!CloseWrittenFile(file)) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

// palette.txt, picture0.png to picture5.png and intro.png into `outDir`, which exists.
inline bool WriteIssuePictures(const std::string& outDir, std::string& error) {
  ConsoleFont font;
  if (!LoadConsoleFont(ConsoleFontPath, font, error)) return false;
  const Palette palette = BuildSharedPalette();
  if (!WriteText(outDir + "/palette.txt", FormatPaletteText(palette), error)) return false;
  const std::vector<GalleryPicture> pictures = GalleryPictures();
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string path = outDir + "/picture" + std::to_string(i) + ".png";
    if (!WriteCanvas(path, pictures[i].Render(palette), palette, error)) return false;
  }
  return WriteCanvas(outDir + "/intro.png", RenderIntro(font), palette, error);
}

}  // namespace Pictures
