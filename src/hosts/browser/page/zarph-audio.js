// The page's sound: the music as zarph-issue web publishes it (issue.json's "music":
// one stem per module channel, each cut into pieces of `pieceFrames` that decode alone, a
// piece in mono where the player pans its channel to one place, played at its two gains),
// every stem started at one time and looped as the program's player loops, each stem's gain
// following the program's channel volumes; and the PC speaker's square wave. Browsers start
// sound only from a user's gesture, so nothing sounds before unlock(), which the page calls in
// its key handler. Failures never throw: whatever cannot play is silent, with one console.warn
// saying why.
//
// The music is fetched only once the program starts it, a few pieces ahead of where it plays,
// and a piece is decoded shortly before it is due and let go once played: the tab holds a few
// pieces of each stem, however long the song and however many its channels.

const FullVolume = 255; // the program's volume scale: 255 plays a channel as the module wrote it
const VolumeChannels = 4; // the program sets channels 1..4; further stems stay at full gain
const SpeakerGain = 6000 / 32768; // the program's own speaker wave, of 16-bit full scale
// The stems are all scheduled for one time a little ahead of the clock, so that each starts
// on the same sample however long scheduling them takes.
const StartLead = 0.05;
// How far ahead of where the music plays its pieces are fetched and decoded, in seconds: a
// decoded piece waits at most this long before it sounds. Fetching runs further ahead, so that
// a slow link that just keeps up with the music never leaves a gap.
const DecodeAheadSeconds = 3;
const FetchAheadSeconds = 20;
// How often the page looks ahead while the music plays, in milliseconds.
const LookAheadMs = 1000;
export class ZarphAudio {
  // music: issue.json's "music", or null; baseUrl ends with '/'. context: an AudioContext (or
  // OfflineAudioContext) to use instead of one made by unlock(), for tests. status: where the
  // wait for the music's first pieces is shown (the page's StatusLine), or null.
  constructor(baseUrl, music, context = null, status = null) {
    this._base = baseUrl;
    this._music = music && music.loaded && Array.isArray(music.stems) && music.stems.length > 0 &&
      music.stems.every((pieces) => Array.isArray(pieces) && pieces.length > 0 && pieces.every(IsPiece)) &&
      music.pieceFrames > 0 ? music : null;
    this._context = context;
    this._status = status;
    this._volumes = new Array(VolumeChannels).fill(FullVolume);
    this._gains = [];
    this._plan = null; // the stretches of pieces due next, with their bytes, buffers and sources
    this._pools = { 1: [], 2: [] }; // the page's own buffers of a piece each, mono and stereo, free to be filled again
    this._owned = new Set(); // those in use
    this._codecs = undefined; // whether WebCodecs decode the pieces: not known until tried
    this._timer = null;
    this._playing = false;
    this._generation = 0; // a stop() makes a start still decoding start nothing
    this._speaker = null;
    this._speakerGain = null;
    this._warned = new Set();
    this.startTime = null; // the context time the stems started at
  }

  unlock() {
    try {
      if (!this._context) {
        const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
        if (!Context) throw new Error('this browser has no Web Audio');
        // At the music's own rate the stems decode as they are, with their loop points on whole
        // samples, and take a fifth of the memory they would at 48 kHz.
        const rate = this._music ? this._music.rate : 0;
        try {
          this._context = rate ? new Context({ sampleRate: rate }) : new Context();
        } catch {
          this._context = new Context();
        }
      }
      if (this._playing || this._speaker) this._wake();
      else this._rest();
    } catch (error) {
      this._warn(`no sound: ${error.message}`);
    }
  }

  // A running context renders all the time, silence too: it runs only while something sounds,
  // so that a page with "No sound" chosen, or waiting before the choice, costs no CPU. The
  // context made in the user's gesture may be resumed later without one.
  _wake() {
    const context = this._context;
    if (context && context.state === 'suspended' && !IsOffline(context)) {
      context.resume().catch((error) => this._warn(`the sound cannot start: ${error.message}`));
    }
  }

  _rest() {
    const context = this._context;
    if (context && context.state === 'running' && !IsOffline(context) && !this._playing && !this._speaker) {
      context.suspend().catch(() => {});
    }
  }

  // Starts the stems from their beginning; the promise resolves once the first pieces are
  // scheduled (startTime says when they sound), or the music gave up.
  start() {
    try {
      if (!this._music) return Promise.resolve();
      if (this._playing) return this._started; // as the player: a second start changes nothing
      this.unlock();
      const context = this._context;
      if (!context) return Promise.resolve();
      this._playing = true;
      this._wake();
      const generation = ++this._generation;
      this._plan = new PiecePlan(this._music);
      this.startTime = null;
      this._started = this.pump().then(() => {
        if (generation !== this._generation) return;
        this._timer = setInterval(() => this.pump().catch((error) => this._warn(`the music stopped: ${error.message}`)),
                                  LookAheadMs);
      }).catch((error) => this._warn(`the music cannot start: ${error.message}`));
      return this._started;
    } catch (error) {
      this._warn(`the music cannot start: ${error.message}`);
      return Promise.resolve();
    }
  }

  // Fetches, decodes and schedules what is due soon, and lets go of what has played; resolves
  // when what it began is done. The page calls it every LookAheadMs while the music plays (a
  // test on an offline context calls it as the rendering goes).
  async pump() {
    const context = this._context, plan = this._plan, generation = this._generation;
    if (!this._playing || !context || !plan) return;
    const rate = this._music.rate;
    const first = this.startTime === null;
    const now = first ? 0 : Math.max(0, (context.currentTime - this.startTime) * rate);
    plan.extendTo(now + FetchAheadSeconds * rate);
    plan.dropBefore(now, (stretch) => this._release(stretch));
    const waits = [];
    // Before the music starts, only what it starts with is fetched, and shown as it comes.
    const fetchAhead = (first ? DecodeAheadSeconds : FetchAheadSeconds) * rate;
    for (const stretch of plan.stretches) {
      if (stretch.when < now + fetchAhead) this._fetch(stretch, first);
      if (stretch.when < now + DecodeAheadSeconds * rate && !stretch.decoded) {
        stretch.decoded = this._decode(stretch).then(() => {
          if (generation !== this._generation) return;
          if (this.startTime === null) this.startTime = context.currentTime + StartLead;
          this._schedule(stretch);
        });
      }
      if (stretch.decoded) waits.push(stretch.decoded);
    }
    await Promise.all(waits);
  }

  // Each stem's piece of `stretch`, asked for once; `shown` counts them on the status line.
  _fetch(stretch, shown) {
    if (stretch.bytes) return;
    let done = 0, total = 0;
    const counted = (length) => {
      if (!shown || !this._status) return;
      done += length;
      this._status.progress('the music', done, Math.max(total, done + 1));
    };
    stretch.bytes = stretch.pieces.map((piece) =>
      fetch(this._base + piece.path)
        .then((response) => {
          if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
          total += Number(response.headers.get('Content-Length')) || 0;
          return response.arrayBuffer();
        })
        .then((bytes) => { counted(bytes.byteLength); return bytes; })
        .catch((error) => new Error(error.message)));
    if (shown && this._status) {
      Promise.all(stretch.bytes).then(() => this._status.progress('the music', 1, 1));
    }
  }

  // The stretch's pieces decoded, null for a stem whose piece failed (that stem is silent).
  // One stem after another: 32 decoders at once each hold a codec's state of their own, and
  // a piece decodes in a few milliseconds.
  async _decode(stretch) {
    const fetched = stretch.bytes, buffers = [];
    for (const [stem, bytes] of fetched.entries()) {
      buffers.push(await bytes
        .then((got) => (got instanceof Error ? Promise.reject(got) : this._decodePiece(got, stretch.pieces[stem])))
        .catch((error) => {
          this._warnStem(stem, `${stretch.pieces[stem].path}: ${error.message}; that channel is silent`);
          return null;
        }));
      if (stretch.bytes) stretch.bytes[stem] = null; // not needed again
    }
    stretch.buffers = buffers;
  }

  // A piece into one of the page's own buffers where the browser decodes Vorbis itself
  // (WebCodecs), else into a fresh buffer of the context's. A buffer decodeAudioData makes is
  // garbage once played, and a browser frees it only when its collector gets to it: with 32
  // stems that was 60 to 150 MB more at times. The page's buffers are filled again instead.
  // A browser whose WebCodecs take Vorbis and never give it back (WebKitGTK's) is given up on
  // at the first piece's deadline; a piece that fails once they worked is tried the other way.
  async _decodePiece(bytes, piece) {
    if (this._codecs !== false && PieceDecoder.available()) {
      const channels = piece.gains ? 1 : 2;
      const buffer = this._pools[channels].pop() ||
        new AudioBuffer({ numberOfChannels: channels, length: this._music.pieceFrames, sampleRate: this._music.rate });
      try {
        await PieceDecoder.decode(bytes, buffer);
        this._codecs = true;
        this._owned.add(buffer);
        return buffer;
      } catch (error) {
        this._pools[channels].push(buffer);
        if (this._codecs !== true) this._codecs = false; // decodeAudioData from here on
      }
    }
    const buffer = await this._context.decodeAudioData(bytes);
    if (this._codecs === undefined) this._codecs = false;
    return buffer;
  }

  _schedule(stretch) {
    const context = this._context, rate = this._music.rate;
    let when = this.startTime + stretch.when / rate, offset = stretch.offset / rate;
    let length = stretch.length / rate;
    // A piece decoded late starts where the others are by now, so the stems stay together.
    const late = context.currentTime - when;
    if (late > 0) {
      when += late;
      offset += late;
      length -= late;
      if (stretch.loop === null && length <= 0) return;
    }
    stretch.spreads = [];
    stretch.sources = stretch.buffers.map((buffer, stem) => {
      const gain = this._gain(stem);
      if (!buffer) return null;
      const source = new AudioBufferSourceNode(context, { buffer });
      if (stretch.loop) {
        source.loop = true;
        source.loopStart = stretch.loop.start / rate;
        source.loopEnd = stretch.loop.end / rate;
      }
      const gains = stretch.pieces[stem].gains;
      if (buffer.numberOfChannels === 1 && gains) stretch.spreads.push(...Spread(context, source, gains, gain));
      else source.connect(gain);
      if (stretch.loop) source.start(when, offset);
      else source.start(when, offset, length);
      return source;
    });
    // Once its pieces have played, the stretch lets go of them at once: a piece decoded is the
    // most of what the music holds.
    let playing = stretch.sources.filter((source) => source).length;
    for (const source of stretch.sources) {
      if (source) source.onended = () => { if (--playing === 0) this._release(stretch); };
    }
  }

  _gain(stem) {
    if (!this._gains[stem]) {
      const volume = stem < VolumeChannels ? this._volumes[stem] / FullVolume : 1;
      this._gains[stem] = new GainNode(this._context, { gain: volume });
      this._gains[stem].connect(this._context.destination);
    }
    return this._gains[stem];
  }

  _release(stretch) {
    for (const source of stretch.sources || []) {
      if (!source) continue;
      try {
        source.stop();
        source.disconnect();
      } catch {
        // a source that never started has nothing to stop
      }
    }
    for (const node of stretch.spreads || []) node.disconnect();
    for (const buffer of stretch.buffers || []) {
      if (this._owned.delete(buffer)) this._pools[buffer.numberOfChannels].push(buffer);
    }
    stretch.spreads = null;
    stretch.sources = null;
    stretch.buffers = null;
    stretch.bytes = null;
  }

  setVolumes(volumes) {
    for (let channel = 0; channel < VolumeChannels; ++channel) {
      const volume = Number(volumes[channel]);
      this._volumes[channel] = Number.isFinite(volume) ? Math.min(Math.max(volume, 0), FullVolume) : FullVolume;
      if (this._gains[channel]) this._gains[channel].gain.value = this._volumes[channel] / FullVolume;
    }
  }

  stop() {
    ++this._generation;
    this._playing = false;
    if (this._timer !== null) clearInterval(this._timer);
    this._timer = null;
    if (this._plan) {
      for (const stretch of this._plan.stretches) this._release(stretch);
    }
    this._plan = null;
    this._rest();
  }

  tone(hertz) {
    try {
      const context = this._context;
      if (!context) return;
      if (!hertz) {
        if (this._speaker) this._speaker.stop();
        this._speaker = null;
        this._rest();
        return;
      }
      this._wake();
      if (!this._speaker) {
        if (!this._speakerGain) {
          this._speakerGain = new GainNode(context, { gain: SpeakerGain });
          this._speakerGain.connect(context.destination);
        }
        this._speaker = new OscillatorNode(context, { type: 'square', frequency: hertz });
        this._speaker.connect(this._speakerGain);
        this._speaker.start();
      } else {
        this._speaker.frequency.value = hertz;
      }
    } catch (error) {
      this._warn(`the speaker cannot sound: ${error.message}`);
    }
  }

  _warnStem(stem, message) {
    this._silentStems ||= new Set();
    if (this._silentStems.has(stem)) return;
    this._silentStems.add(stem);
    this._warn(message);
  }

  _warn(message) {
    if (this._warned.has(message)) return;
    this._warned.add(message);
    console.warn(`zarph-audio: ${message}`);
  }
}

// A piece as the manifest lists it: where it is published, and for a mono piece the gains it
// plays at on the left and the right.
function IsPiece(piece) {
  return piece !== null && typeof piece === 'object' && typeof piece.path === 'string' &&
    (piece.gains === undefined || (Array.isArray(piece.gains) && piece.gains.length === 2 &&
                                   piece.gains.every((gain) => Number.isFinite(gain) && Math.abs(gain) <= 1)));
}

// A mono source played at its two gains, one side each, into `into`; the nodes made, to let
// go of with the source.
function Spread(context, source, gains, into) {
  const merger = new ChannelMergerNode(context, { numberOfInputs: 2 });
  const sides = gains.map((gain, side) => {
    const node = new GainNode(context, { gain, channelCount: 1, channelCountMode: 'explicit' });
    source.connect(node);
    node.connect(merger, 0, side);
    return node;
  });
  merger.connect(into);
  return [...sides, merger];
}

// An OfflineAudioContext renders when told to, and refuses resume() before that.
function IsOffline(context) {
  return typeof OfflineAudioContext !== 'undefined' && context instanceof OfflineAudioContext;
}

// The order the pieces play in: from the start to the loop's end once, then from the loop's
// start to its end for ever, as stretches of one piece each (all frames at the music's rate,
// `when` counted from the start). A loop inside one piece is that piece looping on its own.
class PiecePlan {
  constructor(music) {
    this.stems = music.stems;
    this.pieceFrames = Math.round(music.pieceFrames);
    this.end = Math.round(music.loopEnd * music.rate);
    this.loopStart = Math.min(Math.round(music.loopStart * music.rate), Math.max(this.end - 1, 0));
    this.stretches = [];
    this.at = 0;     // where in the stems the next stretch begins
    this.when = 0;   // and when it sounds
    this.done = this.end <= 0;
  }

  extendTo(until) {
    while (!this.done && this.when < until) {
      const piece = Math.floor(this.at / this.pieceFrames), from = piece * this.pieceFrames;
      const to = Math.min(from + this.pieceFrames, this.end);
      const loopsHere = this.at >= this.loopStart && Math.floor(this.loopStart / this.pieceFrames) === piece &&
        to === this.end && this.at === this.loopStart;
      const stretch = {
        pieces: this.stems.map((pieces) => pieces[Math.min(piece, pieces.length - 1)]),
        offset: this.at - from, length: to - this.at, when: this.when,
        loop: loopsHere || (this.at === 0 && to === this.end && this.loopStart >= from)
          ? { start: this.loopStart - from, end: to - from } : null,
        bytes: null, buffers: null, sources: null, spreads: null, decoded: null,
      };
      this.stretches.push(stretch);
      if (stretch.loop) {
        // From here this one piece plays for ever.
        this.done = true;
        stretch.length = Infinity;
        return;
      }
      this.when += stretch.length;
      this.at = to >= this.end ? this.loopStart : to;
    }
  }

  // Stretches over by `now` are let go, through `release`.
  dropBefore(now, release) {
    while (this.stretches.length > 1 && this.stretches[0].when + this.stretches[0].length < now) {
      release(this.stretches.shift());
    }
  }
}

// One piece, an Ogg Vorbis file, decoded by the browser's WebCodecs into an AudioBuffer of the
// page's: the Ogg pages taken apart into the codec's packets, the three headers given as the
// decoder's description, the sound packets decoded and copied in, each decoded chunk closed at
// once so that nothing waits for the collector.
const PieceDecoder = {
  available() {
    return typeof AudioDecoder === 'function' && typeof EncodedAudioChunk === 'function' && isSecureContext;
  },

  // The packets of an Ogg stream of one logical stream, in order.
  packets(bytes) {
    const data = new Uint8Array(bytes), packets = [];
    let pending = [];
    for (let at = 0; at + OggPageHeaderBytes <= data.length;) {
      if (data[at] !== 0x4f || data[at + 1] !== 0x67 || data[at + 2] !== 0x67 || data[at + 3] !== 0x53) {
        throw new Error('not an Ogg file');
      }
      const segments = data[at + OggPageHeaderBytes - 1];
      let body = at + OggPageHeaderBytes + segments;
      for (let i = 0; i < segments; ++i) {
        const length = data[at + OggPageHeaderBytes + i];
        pending.push(data.subarray(body, body + length));
        body += length;
        if (length < OggFullSegment) {
          const packet = new Uint8Array(pending.reduce((sum, part) => sum + part.length, 0));
          let to = 0;
          for (const part of pending) {
            packet.set(part, to);
            to += part.length;
          }
          packets.push(packet);
          pending = [];
        }
      }
      at = body;
    }
    return packets;
  },

  // The three headers, laced as Xiph codecs lace them: how many less one, the first two's
  // lengths in pieces of 255, then all three.
  description(headers) {
    const lacing = [headers.length - 1];
    for (const header of headers.slice(0, -1)) {
      for (let left = header.length; ; left -= OggFullSegment) {
        lacing.push(Math.min(left, OggFullSegment));
        if (left < OggFullSegment) break;
      }
    }
    const out = new Uint8Array(lacing.length + headers.reduce((sum, header) => sum + header.length, 0));
    out.set(lacing);
    let at = lacing.length;
    for (const header of headers) {
      out.set(header, at);
      at += header.length;
    }
    return out;
  },

  async decode(bytes, buffer) {
    const packets = this.packets(bytes);
    if (packets.length < VorbisHeaders) throw new Error('no Vorbis headers');
    const identification = new DataView(packets[0].buffer, packets[0].byteOffset, packets[0].byteLength);
    const channels = identification.getUint8(VorbisChannelsAt), rate = identification.getUint32(VorbisRateAt, true);
    if (channels !== buffer.numberOfChannels) throw new Error(`${channels} channels, not ${buffer.numberOfChannels}`);
    const planes = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
    let written = 0, failure = null;
    let expired;
    const deadline = new Promise((_, reject) => {
      expired = setTimeout(() => reject(new Error('the browser\'s decoder gave nothing back')), DecodeDeadlineMs);
    });
    const decoder = new AudioDecoder({
      output: (chunk) => {
        try {
          const frames = Math.min(chunk.numberOfFrames, buffer.length - written);
          for (let c = 0; c < channels && frames > 0; ++c) {
            chunk.copyTo(planes[c].subarray(written, written + frames), { planeIndex: c, format: 'f32-planar', frameCount: frames });
          }
          written += Math.max(frames, 0);
        } finally {
          chunk.close();
        }
      },
      error: (error) => { failure = error; },
    });
    try {
      decoder.configure({ codec: 'vorbis', sampleRate: rate, numberOfChannels: channels,
                          description: this.description(packets.slice(0, VorbisHeaders)) });
      let timestamp = 0;
      for (const packet of packets.slice(VorbisHeaders)) {
        decoder.decode(new EncodedAudioChunk({ type: 'key', timestamp, data: packet }));
        timestamp += 1;
      }
      await Promise.race([decoder.flush(), deadline]);
    } finally {
      clearTimeout(expired);
      deadline.catch(() => {});
      if (decoder.state !== 'closed') decoder.close();
    }
    if (failure) throw failure;
    // A buffer filled again holds the piece's frames and then silence, never an older piece.
    for (const plane of planes) plane.fill(0, written);
    return written;
  },
};

// A piece of 10 s decodes in a few milliseconds, on a slow phone in a tenth of a second: a
// decoder that has not finished by this never will.
const DecodeDeadlineMs = 1500;

// Ogg's page header is 27 bytes, its segment table after it; a segment of 255 bytes goes on.
const OggPageHeaderBytes = 27;
const OggFullSegment = 255;
// Vorbis: three header packets; the identification header's channel count and rate.
const VorbisHeaders = 3;
const VorbisChannelsAt = 11;
const VorbisRateAt = 12;
