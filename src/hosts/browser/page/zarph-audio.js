// The page's sound: the music as zarph-issue web publishes it (issue.json's "music":
// one stem per module channel), every stem started at one time and looped as the program's
// player loops, each stem's gain following the program's channel volumes; and the PC
// speaker's square wave. Browsers start sound only from a user's gesture, so nothing sounds
// before unlock(), which the page calls in its key handler. Failures never throw: whatever
// cannot play is silent, with one console.warn saying why.

const FullVolume = 255; // the program's volume scale: 255 plays a channel as the module wrote it
const VolumeChannels = 4; // the program sets channels 1..4; further stems stay at full gain
const SpeakerGain = 6000 / 32768; // the program's own speaker wave, of 16-bit full scale
// The stems are all scheduled for one time a little ahead of the clock, so that each starts
// on the same sample however long scheduling them takes.
const StartLead = 0.05;

export class ZarphAudio {
  // music: issue.json's "music", or null; baseUrl ends with '/'. context: an AudioContext (or
  // OfflineAudioContext) to use instead of one made by unlock(), for tests.
  constructor(baseUrl, music, context = null) {
    this._base = baseUrl;
    this._music = music && music.loaded && Array.isArray(music.stems) && music.stems.length > 0 ? music : null;
    this._context = context;
    this._volumes = new Array(VolumeChannels).fill(FullVolume);
    this._fetches = null; // per stem: a promise of its bytes, or of the error that stopped them
    this._buffers = null; // a promise of the decoded stems, null for one that failed
    this._gains = [];
    this._sources = [];
    this._playing = false;
    this._generation = 0; // a stop() makes a start still decoding start nothing
    this._speaker = null;
    this._speakerGain = null;
    this._warned = new Set();
    this.startTime = null; // the context time the stems started at
  }

  prefetch() {
    if (this._fetches || !this._music) return;
    try {
      this._fetches = this._music.stems.map((stem) =>
        fetch(this._base + stem)
          .then((response) => {
            if (!response.ok) throw new Error(`HTTP ${response.status}`);
            return response.arrayBuffer();
          })
          .catch((error) => new Error(error.message)),
      );
    } catch (error) {
      this._fetches = this._music.stems.map(() => Promise.resolve(new Error(error.message)));
    }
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
      this.prefetch();
      this._buffers ||= Promise.all(
        this._fetches.map((fetched, stem) =>
          fetched
            .then((bytes) => (bytes instanceof Error ? Promise.reject(bytes) : context.decodeAudioData(bytes)))
            .catch((error) => {
              this._warn(`${this._music.stems[stem]}: ${error.message}; that channel is silent`);
              return null;
            }),
        ),
      );
      this._started = this._buffers.then((buffers) => {
        if (generation === this._generation) this._play(context, buffers);
      }).catch((error) => this._warn(`the music cannot start: ${error.message}`));
      return this._started;
    } catch (error) {
      this._warn(`the music cannot start: ${error.message}`);
      return Promise.resolve();
    }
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
    for (const source of this._sources) {
      try {
        source.stop();
        source.disconnect();
      } catch {
        // a source that never started has nothing to stop
      }
    }
    this._sources = [];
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

  _play(context, buffers) {
    const when = context.currentTime + StartLead;
    this.startTime = when;
    buffers.forEach((buffer, stem) => {
      if (!this._gains[stem]) {
        const volume = stem < VolumeChannels ? this._volumes[stem] / FullVolume : 1;
        this._gains[stem] = new GainNode(context, { gain: volume });
        this._gains[stem].connect(context.destination);
      }
      if (!buffer) return;
      const source = new AudioBufferSourceNode(context, {
        buffer,
        loop: true,
        loopStart: this._music.loopStart,
        loopEnd: this._music.loopEnd,
      });
      source.connect(this._gains[stem]);
      source.start(when);
      this._sources.push(source);
    });
  }

  _warn(message) {
    if (this._warned.has(message)) return;
    this._warned.add(message);
    console.warn(`zarph-audio: ${message}`);
  }
}

// An OfflineAudioContext renders when told to, and refuses resume() before that.
function IsOffline(context) {
  return typeof OfflineAudioContext !== 'undefined' && context instanceof OfflineAudioContext;
}
