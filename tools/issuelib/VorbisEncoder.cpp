/*
 * Encodes interleaved 16-bit samples as an Ogg Vorbis stream, gathered in memory in bytes_. Begin
 * sets up the codec and puts out the header pages, Add feeds samples in pieces, and Finish marks
 * the end and flushes what is left. Add and Finish both go through Drain, which carries finished
 * blocks on to packets and then to pages. After Finish, a new Begin is needed before more can be
 * added.
 */
#include "issuelib/VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

constexpr int MostChannels = 2;  // mono or stereo: what the page's music is made of
// -32768 becomes exactly -1, and 32767 falls just short of 1.
constexpr float SampleScale = 1.0f / 32768.0f;  // a 16-bit sample to the encoder's -1..1
// The encoder's analysis buffer is asked for a piece at a time.
constexpr size_t PieceFrames = 1024;

// The page points into the stream's own memory, which later calls on the stream may reuse, so both
// parts are copied at once.
void AppendPage(std::string& bytes, const ogg_page& page) {
  bytes.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
  bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

}  // namespace

// libvorbis's state, torn down in the reverse of its set-up, as far as the set-up got.
struct VorbisEncoder::Codec {
  vorbis_info Info{};
  vorbis_comment Comment{};
  vorbis_dsp_state Dsp{};
  vorbis_block Block{};
  ogg_stream_state Stream{};
  int Channels = 0;
  // Each Has flag is set only once its part's set-up has succeeded, so a Begin that stops halfway
  // leaves the destructor nothing to clear that was never made. Info and Comment need no flag, as
  // the constructor sets them up.
  bool HasDsp = false, HasBlock = false, HasStream = false, Finished = false;

  Codec() {
    vorbis_info_init(&Info);
    vorbis_comment_init(&Comment);
  }
  ~Codec() {
    if (HasStream) ogg_stream_clear(&Stream);
    if (HasBlock) vorbis_block_clear(&Block);
    if (HasDsp) vorbis_dsp_clear(&Dsp);
    vorbis_comment_clear(&Comment);
    vorbis_info_clear(&Info);
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
};

VorbisEncoder::VorbisEncoder() = default;
VorbisEncoder::~VorbisEncoder() = default;

bool VorbisEncoder::Begin(int rate, int channels, float quality, int serial, std::string& error) {
  // Replacing the codec tears down an earlier stream, so Begin can be called again; the bytes of
  // that stream go with it.
  codec_ = std::make_unique<Codec>();
  bytes_.clear();
  Codec& c = *codec_;
  if (channels < 1 || channels > MostChannels) {
    error = "the Vorbis encoder is given " + std::to_string(channels) + " channels, not 1 or 2";
    return false;
  }
  c.Channels = channels;
  if (vorbis_encode_init_vbr(&c.Info, channels, rate, quality) != 0) {
    error = std::string("the Vorbis encoder takes no ") + (channels == 1 ? "mono" : "stereo") + " at " +
            std::to_string(rate) + " Hz and quality " + std::to_string(quality);
    return false;
  }
  if (vorbis_analysis_init(&c.Dsp, &c.Info) != 0) {
    error = "the Vorbis encoder could not start";
    return false;
  }
  c.HasDsp = true;
  if (vorbis_block_init(&c.Dsp, &c.Block) != 0) {
    error = "the Vorbis encoder could not start";
    return false;
  }
  c.HasBlock = true;
  if (ogg_stream_init(&c.Stream, serial) != 0) {
    error = "the Ogg stream could not start";
    return false;
  }
  c.HasStream = true;
  ogg_packet identification, comments, codebooks;
  if (vorbis_analysis_headerout(&c.Dsp, &c.Comment, &identification, &comments, &codebooks) != 0) {
    error = "the Vorbis encoder made no headers";
    return false;
  }
  // Vorbis fixes this order, and a decoder needs all three headers before the first sound packet.
  ogg_stream_packetin(&c.Stream, &identification);
  ogg_stream_packetin(&c.Stream, &comments);
  ogg_stream_packetin(&c.Stream, &codebooks);
  // The headers end a page of their own, as Vorbis in Ogg wants: the sound starts on a fresh page.
  ogg_page page;
  // A flush puts out a page even when it is not full, which ogg_stream_pageout would hold back.
  while (ogg_stream_flush(&c.Stream, &page) != 0) {
    AppendPage(bytes_, page);
  }
  return true;
}

bool VorbisEncoder::Add(const int16_t* interleaved, size_t frames, std::string& error) {
  if (!codec_ || codec_->Finished) {
    error = "the Vorbis stream was not begun";
    return false;
  }
  const size_t width = size_t(codec_->Channels);
  for (size_t done = 0; done < frames;) {
    const size_t count = std::min(PieceFrames, frames - done);
    // The encoder wants one array per channel, and the buffer is asked for anew for each piece, as
    // it holds only until the samples are handed over.
    float** channels = vorbis_analysis_buffer(&codec_->Dsp, int(count));
    for (size_t i = 0; i < count; ++i) {
      // In stereo, with 1024 frames done, frame 3 of the piece takes its right sample from 2 *
      // 1027 + 1 = 2055.
      for (size_t c = 0; c < width; ++c) channels[c][i] = float(interleaved[width * (done + i) + c]) * SampleScale;
    }
    if (vorbis_analysis_wrote(&codec_->Dsp, int(count)) != 0) {
      error = "the Vorbis encoder refused its input";
      return false;
    }
    if (!Drain(error)) return false;
    done += count;
  }
  return true;
}

bool VorbisEncoder::Finish(std::string& error) {
  if (!codec_ || codec_->Finished) {
    error = "the Vorbis stream was not begun";
    return false;
  }
  // Set before anything can fail, so a Finish that failed cannot be tried again on the same
  // stream.
  codec_->Finished = true;
  // A count of 0 tells libvorbis that the input has ended, and lets it give out the blocks it was
  // holding for want of later samples.
  if (vorbis_analysis_wrote(&codec_->Dsp, 0) != 0) {
    error = "the Vorbis encoder could not end its stream";
    return false;
  }
  if (!Drain(error)) return false;
  ogg_page page;
  while (ogg_stream_flush(&codec_->Stream, &page) != 0) {
    AppendPage(bytes_, page);
  }
  return true;
}

// Whatever the encoder has finished, into packets and pages.
bool VorbisEncoder::Drain(std::string& error) {
  Codec& c = *codec_;
  // Anything but 1 means that more input is needed, which is no error: a short Add may yield no
  // block, and its samples wait in the encoder.
  while (vorbis_analysis_blockout(&c.Dsp, &c.Block) == 1) {
    // No packet is taken from the analysis itself, because the block goes through the bitrate
    // manager, which hands packets out below.
    if (vorbis_analysis(&c.Block, nullptr) != 0 || vorbis_bitrate_addblock(&c.Block) != 0) {
      error = "the Vorbis encoder failed on a block";
      return false;
    }
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&c.Dsp, &packet) == 1) {
      if (ogg_stream_packetin(&c.Stream, &packet) != 0) {
        error = "the Ogg stream refused a packet";
        return false;
      }
      ogg_page page;
      // Gives only pages that are due; packets short of a page stay in the stream for a later call
      // or for Finish.
      while (ogg_stream_pageout(&c.Stream, &page) != 0) {
        AppendPage(bytes_, page);
      }
    }
  }
  return true;
}
