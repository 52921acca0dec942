// Ogg Vorbis of 16-bit interleaved samples, mono or stereo, made in memory (libvorbisenc,
// libogg): the format of the published page's music, which browsers decode themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class VorbisEncoder {
 public:
  VorbisEncoder();
  ~VorbisEncoder();
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;

  // One stream of `channels` (1 or 2) at `rate` Hz and variable bit rate `quality` (libvorbis's
  // scale, -0.1 to 1); `serial` numbers the Ogg stream, so that the same sound always gives the
  // same bytes.
  bool Begin(int rate, int channels, float quality, int serial, std::string& error);
  // Adds `frames` frames, a sample of each channel in turn.
  bool Add(const int16_t* interleaved, size_t frames, std::string& error);
  // Ends the stream; Bytes then holds the whole file (or its rest after TakeBytes), its last
  // granule position the exact frame count, so that decoders give back as many frames as
  // were added.
  bool Finish(std::string& error);

  // The file's bytes made so far and not yet taken; Bytes then holds only what follows, so a
  // long stream can be written out as it is made instead of being held whole.
  std::string TakeBytes() { return std::exchange(bytes_, std::string()); }
  const std::string& Bytes() const { return bytes_; }

 private:
  struct Codec;
  bool Drain(std::string& error);

  std::unique_ptr<Codec> codec_;
  std::string bytes_;
};
