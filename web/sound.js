'use strict';
// The track's sound in the page: the program decodes the MP3 whole (its own
// decoder, the desktop's samples) and hands it over before the click; the
// browser's buffer source plays it on its audio thread, so nothing runs on
// the page's thread per block of sound. The position the pictures follow
// is the heard one: the audio clock's time now at the output (the
// context's output timestamp, or its current time minus its output latency
// where the browser has no timestamp), less the time the source started,
// plus the track position it started from. Without Web Audio the
// production plays in silence on the page's clock.
//   load(samples, frames, channels, rate)  interleaved 16-bit samples
//   play(from), pause(), resume(), seek(to)  track seconds
//   position()  heard track seconds, never decreasing between seeks
const SAMPLE_SCALE = 32768;  // a 16-bit sample to the buffer's -1..1

function makeSound() {
  const sound = {
    context: null,
    buffer: null,
    source: null,
    length: 0,
    paused: false,
    startedAt: 0,   // context time the source starts at
    offset: 0,      // its track position then
    floor: 0,       // position() never reads below this until the next seek
    held: 0,        // the position while paused
    resumeFrom: 0,  // the track position after the last sample sent out

    load(samples, frames, channels, rate) {
      this.length = frames / rate;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      try {
        this.context = new Context({ sampleRate: rate, latencyHint: 'playback' });
      } catch (e) {
        this.context = new Context();
      }
      const buffer = this.context.createBuffer(channels, Math.max(1, frames), rate);
      for (let c = 0; c < channels; c++) {
        const out = buffer.getChannelData(c);
        for (let i = 0, j = c; i < frames; i++, j += channels) out[i] = samples[j] / SAMPLE_SCALE;
      }
      this.buffer = buffer;
      return true;
    },

    // The clock the sound is sent out on: the context's, or the page's
    // where the browser has no Web Audio (the production then plays in
    // silence, as the desktop does without a sound device).
    now() {
      return this.context ? this.context.currentTime : performance.now() / 1000;
    },

    // The context time being heard now.
    heardTime() {
      const context = this.context;
      if (!context) return this.now();
      const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
      return context.currentTime - (context.outputLatency || context.baseLatency || 0);
    },

    stopSource() {
      if (!this.source) return;
      this.source.onended = null;
      try { this.source.stop(); } catch (e) { /* never started */ }
      this.source.disconnect();
      this.source = null;
    },

    startSource(from) {
      this.stopSource();
      this.offset = from;
      this.startedAt = this.now();
      if (!this.context || from >= this.length) return;
      const source = this.context.createBufferSource();
      source.buffer = this.buffer;
      source.connect(this.context.destination);
      this.offset = from;
      source.start(this.startedAt, from);
      this.source = source;
    },

    play(from) {
      if (this.context && this.context.state === 'suspended') this.context.resume();
      this.paused = false;
      this.floor = from;
      this.startSource(from);
    },

    position() {
      if (this.paused) return this.held;
      const p = Math.min(this.length, Math.max(this.floor, this.offset + this.heardTime() - this.startedAt));
      this.floor = p;
      return p;
    },

    pause() {
      if (this.paused) return;
      this.held = this.position();
      // Playing on from the last sample sent out: none lost or repeated.
      this.resumeFrom = Math.min(this.length, Math.max(this.held, this.offset + this.now() - this.startedAt));
      this.paused = true;
      this.stopSource();
    },

    resume() {
      if (!this.paused) return;
      const held = this.held;
      this.play(this.resumeFrom);
      // The sound sent out before the pause was heard up to `held`: the
      // position waits there until the new sound is heard.
      this.floor = held;
    },

    seek(to) {
      const target = Math.min(this.length, Math.max(0, to));
      this.held = target;
      this.resumeFrom = target;
      if (this.paused) return;
      this.play(target);
    },
  };
  return sound;
}
