// The most an issue's files and sources can hold, by their formats: what the tools read is
// bounded by these before anything is read.
#pragma once

#include <cstdint>

#include "issuelib/Catalogue.h"
#include "issuelib/InputFile.h"
#include "music/ModulePlayer.h"
#include "shell/IssueTitles.h"
#include "vga/PictureLoader.h"
#include "viewers/Records.h"

constexpr int64_t MaxContentArchiveBytes = int64_t{MaxArchiveRecords} * ContentRecordSize;
constexpr int64_t MaxPictureArchiveBytes = int64_t{MaxArchiveRecords} * PictureFrameSize;
// The loader decodes one 320 x 200 screen; its encoding takes at most a count and a byte for
// every pixel, between the header and the palette.
constexpr int64_t MaxIntroBytes = PcxHeaderSize + 2 * int64_t{PictureFrameSize} + PcxPaletteTrailer;
// The reader takes a palette's first 768 bytes and never reads on; a file far longer is not
// a palette, and is not copied anywhere.
constexpr int64_t MaxPaletteFileBytes = int64_t{1024} * 1024;

// Each kind of issue file with the most it holds, and how a refusal names what it must be.
struct FileBound {
  int64_t MaxBytes;
  const char* What;
};
constexpr FileBound ContentArchiveBound{MaxContentArchiveBytes, "an archive of 256 records"};
constexpr FileBound PictureArchiveBound{MaxPictureArchiveBytes, "an archive of 256 pictures"};
constexpr FileBound IntroBound{MaxIntroBytes, "a 320 x 200 PCX picture"};
constexpr FileBound PaletteBound{MaxPaletteFileBytes, "a palette"};
constexpr FileBound ModuleBound{MaxModuleBytes, "any module the player loads"};
constexpr FileBound TitlesBound{int64_t(TitlesFileLimit), "a titles file"};

// What a magazine's music needs, and so the most of a module that the tool ever renders:
// extract's WAV and each of web's stems keep at most the song's first `Seconds` (a song
// plays a few minutes; a 4-channel module's 128 orders at the starting speed take 16), and
// web gives each of the first `Channels` channels a stem of its own (the formats of the
// trackers of the time hold up to 32; the program's volumes act on the first 4), the
// channels after them sharing the last stem. check warns about a module beyond either; its
// rendering's time and memory grow with both (docs/FORMATS.md has the worst case measured).
struct MusicBound {
  int Seconds;
  int Channels;
};
constexpr MusicBound KeptMusic{10 * 60, 32};
