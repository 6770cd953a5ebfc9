/*
 * Renders the arrangement into interleaved 16-bit stereo. Each voice function synthesises one hit
 * or note sample by sample and adds it to a Bus, so overlapping sounds sum. renderMusic first
 * places the drum hits, then walks the parts bar by bar for the tonal voices, filling a drum bus,
 * a tonal bus and an echo send. Only when these are complete can it duck the tonal bus under the
 * collected kick times, run the echo, find the peak of the mix and scale to integers.
 */
#include "generator/Music.h"

#include <algorithm>
#include <cmath>

#include "generator/Arrangement.h"
#include "generator/Timing.h"

namespace gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Equal temperament around note 69 = 440 Hz: twelve notes up doubles the frequency, so 81 gives
// 880 Hz. Fractional notes are allowed, which the detuned saws rely on.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Seconds to the nearest sample. Callers convert absolute times, so rounding errors do not add up
// over the song.
long long sampleAt(double position) { return std::llround(position * kSampleRate); }

// xorshift32: the one noise source, seeded per voice so voices do not depend
// on the order they are rendered in.
struct Noise {
    std::uint32_t state;
    // Xorshift can never leave state 0, so a zero seed is replaced by a nonzero constant.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the 32-bit state to 0..2, and subtracting 1 centres it on -1..1.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// One-pole filter. y carries the last output, so use one instance per signal and call it once per
// sample. With the default a = 1 the input passes straight through.
struct OnePole {
    double a = 1.0, y = 0.0;
    // Changes only the coefficient and keeps y, so a sweep does not jump. 1200 Hz gives a of about
    // 0.157.
    void setCutoff(double hz) { a = 1.0 - std::exp(-kTwoPi * std::min(hz, 18000.0) / kSampleRate); }
    double lowpass(double x) { return y += a * (x - y); }
    // What the lowpass removes is the high part. This advances the same state as lowpass.
    double highpass(double x) { return x - lowpass(x); }
};

// Band-limited sawtooth (polyBLEP) on a phase in [0, 1).
double polyBlep(double t, double dt) {
    // t is the phase and dt its step per sample. Only the samples within one step of the wrap are
    // corrected: at t = 0 the result is -1, so saw returns 0, the middle of its jump from 1 to -1,
    // instead of a hard edge that would alias.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
double saw(double phase, double dt) { return 2.0 * phase - 1.0 - polyBlep(phase, dt); }

// Two equally long accumulators. Voices add to what is there and never overwrite it.
struct Bus {
    std::vector<float> left, right;
    explicit Bus(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
    size_t size() const { return left.size(); }
    // Adds one sample with constant-power panning (pan -1 left .. 1 right).
    void add(long long n, double value, double pan) {
        // Samples outside the song are dropped, so a voice may start early or ring past the end
        // without its own bounds check.
        if (n < 0 || static_cast<size_t>(n) >= left.size()) return;
        // The gains are recomputed only when pan changes, as most voices keep one pan per note.
        // Pan 0 gives an angle of pi/4 and both gains 0.707, matching the initial values below;
        // the squares of the gains sum to 1 at every pan.
        if (pan != lastPan_) {
            const double angle = (pan + 1.0) * kPi / 4.0;
            gainL_ = std::cos(angle);
            gainR_ = std::sin(angle);
            lastPan_ = pan;
        }
        left[static_cast<size_t>(n)] += static_cast<float>(value * gainL_);
        right[static_cast<size_t>(n)] += static_cast<float>(value * gainR_);
    }
    // For signals that already differ left and right; no pan gain is applied here.
    void addStereo(long long n, double l, double r) {
        if (n < 0 || static_cast<size_t>(n) >= left.size()) return;
        left[static_cast<size_t>(n)] += static_cast<float>(l);
        right[static_cast<size_t>(n)] += static_cast<float>(r);
    }

private:
    double lastPan_ = 0.0, gainL_ = std::cos(kPi / 4.0), gainR_ = std::sin(kPi / 4.0);
};

// ---- drums ---------------------------------------------------------------

void kick(Bus& bus, long long start, double vel) {
    const long long length = sampleAt(0.5);
    double phase = 0.0;
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        // The pitch drops from 156 Hz towards 46 Hz. Because it changes, the phase is accumulated
        // step by step; sin(freq * t) would give the wrong pitch.
        const double freq = 46.0 + 110.0 * std::exp(-t * 28.0);
        phase += kTwoPi * freq / kSampleRate;
        const double body = std::sin(phase) * std::exp(-t * 6.5);
        // A burst that falls to 1/e in 2.5 ms and gives the hit its attack.
        const double click = std::exp(-t * 400.0) * 0.4;
        bus.add(start + i, vel * 0.95 * (body + click), 0.0);
    }
}

void snare(Bus& bus, long long start, double vel, std::uint32_t seed) {
    const long long length = sampleAt(0.3);
    Noise noise(seed);
    OnePole hp;
    hp.setCutoff(1200.0);
    OnePole lp;
    lp.setCutoff(7000.0);
    double phase = 0.0;
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        phase += kTwoPi * (185.0 + 40.0 * std::exp(-t * 40.0)) / kSampleRate;
        const double tone = std::sin(phase) * std::exp(-t * 22.0) * 0.45;
        // Highpass at 1200 Hz, then lowpass at 7000 Hz, leaves a band of noise. It decays more
        // slowly than the tone, so the tail is mostly hiss.
        const double hiss = lp.lowpass(hp.highpass(noise.next())) * std::exp(-t * 13.0) * 0.7;
        bus.add(start + i, vel * 0.55 * (tone + hiss), 0.05);
    }
}

void hat(Bus& bus, long long start, double vel, bool open, std::uint32_t seed) {
    // Decay and length go together: at the cut the level is down to about 0.02 when open and 0.01
    // when closed. A slower decay needs a longer length or the end will click.
    const double decay = open ? 11.0 : 55.0;
    const long long length = sampleAt(open ? 0.35 : 0.08);
    Noise noise(seed);
    OnePole hp;
    hp.setCutoff(7000.0);
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        const double v = hp.highpass(noise.next()) * std::exp(-t * decay);
        bus.add(start + i, vel * 0.32 * v, 0.3);
    }
}

void crash(Bus& bus, long long start, double vel, std::uint32_t seed, bool reversed, double seconds) {
    const long long length = sampleAt(seconds);
    // Separate seeds make the two sides unrelated noise, which sounds wide instead of centred.
    Noise noiseL(seed), noiseR(seed * 7u + 1u);
    OnePole hpL, hpR;
    hpL.setCutoff(4500.0);
    hpR.setCutoff(4500.0);
    for (long long i = 0; i < length; ++i) {
        // Reversed, t counts down to 0, so the envelope swells and reaches full level on the last
        // sample, then stops dead.
        const double t = double(reversed ? length - 1 - i : i) / kSampleRate;
        const double env = reversed ? std::exp(-t * 3.5) : std::exp(-t * 2.0);
        bus.addStereo(start + i, vel * 0.28 * env * hpL.highpass(noiseL.next()),
                      vel * 0.28 * env * hpR.highpass(noiseR.next()));
    }
}

// Filter sweeps move their cutoff once per block of this many samples.
constexpr long long kControlBlock = 16;

// A softer relative of the kick: no click, and a pitch that falls only from 115 to 70 Hz.
void pulse(Bus& bus, long long start, double vel) {
    const long long length = sampleAt(0.45);
    double phase = 0.0;
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        phase += kTwoPi * (70.0 + 45.0 * std::exp(-t * 20.0)) / kSampleRate;
        bus.add(start + i, vel * 0.55 * std::sin(phase) * std::exp(-t * 7.0), -0.1);
    }
}

// Filtered noise rising in pitch and level over `seconds`.
void riser(Bus& bus, long long start, double seconds, std::uint32_t seed) {
    const long long length = sampleAt(seconds);
    Noise noise(seed);
    OnePole lp;
    for (long long i = 0; i < length; ++i) {
        const double u = double(i) / double(length);
        // Squaring u keeps most of the rise for the end: halfway through, the cutoff is 2550 Hz
        // and the level a quarter of its final value.
        if (i % kControlBlock == 0) lp.setCutoff(300.0 + 9000.0 * u * u);
        const double v = lp.lowpass(noise.next()) * u * u * 0.35;
        // Swings the noise from side to side almost twice, staying within 0.6 of the centre.
        bus.add(start + i, v, std::sin(u * 12.0) * 0.6);
    }
}

// ---- tonal voices --------------------------------------------------------

struct Envelope {
    // Times in seconds, sustain as a level from 0 to 1. The attack is linear; decay and release
    // are time constants of exponentials.
    double attack, decay, sustain, release;
    // Level at time t for a note held for `held` seconds.
    double at(double t, double held) const {
        double level;
        if (t < attack)
            level = t / attack;
        else
            level = sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
        // Release scales the current level instead of replacing it, so there is no jump at t =
        // held, even when the note ends during its attack.
        if (t > held) level *= std::exp(-(t - held) / release);
        return level;
    }
    // After seven release times the level is below 0.001 of where it was, so cutting there is
    // inaudible. The bass, with 0.03, rings for 0.21 s.
    double length(double held) const { return held + release * 7.0; }
};

void bass(Bus& bus, long long start, double held, int note, double vel) {
    const Envelope env{0.004, 0.12, 0.6, 0.03};
    const long long length = sampleAt(env.length(held));
    const double freq = midiHz(note);
    const double dt = freq / kSampleRate;
    double phase = 0.0, sub = 0.0;
    OnePole lp1, lp2;
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        phase += dt;
        // saw needs a phase in [0, 1). The step is well below 1, so one subtraction is enough.
        if (phase >= 1.0) phase -= 1.0;
        // A sine one octave below the note. It is added after the filters, so the low end stays
        // constant while the saw closes.
        sub += kTwoPi * freq / 2.0 / kSampleRate;
        if (i % kControlBlock == 0) {
            // The cutoff falls from 1850 Hz towards 250 Hz for a plucked start. Two filters in
            // series give a steeper slope than one.
            const double cutoff = 250.0 + 1600.0 * std::exp(-t * 14.0);
            lp1.setCutoff(cutoff);
            lp2.setCutoff(cutoff);
        }
        const double v = lp2.lowpass(lp1.lowpass(saw(phase, dt))) + 0.5 * std::sin(sub);
        bus.add(start + i, vel * 0.42 * v * env.at(t, held), 0.0);
    }
}

// Detuned saws, slow attack: the pad and the chord stabs.
void supersaw(Bus& bus, long long start, double held, int note, double vel, const Envelope& env,
              double cutoff, double cutoffDecay, double pan) {
    constexpr double kDetune[3] = {-0.11, 0.0, 0.12};  // semitones
    const long long length = sampleAt(env.length(held));
    // Spread starting phases keep the three saws from jumping together at the note's start; being
    // fixed, they repeat on every run.
    double phases[3] = {0.0, 0.31, 0.67};
    double dts[3];
    for (int k = 0; k < 3; ++k) dts[k] = midiHz(note + kDetune[k]) / kSampleRate;
    OnePole lpL, lpR;
    // The same constant-power law as Bus::add, worked out here because the two sides carry
    // different signals and go through addStereo.
    const double angle = (pan + 1.0) * kPi / 4.0;
    const double panL = 1.2 * std::cos(angle), panR = 1.2 * std::sin(angle);
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 3; ++k) {
            phases[k] += dts[k];
            if (phases[k] >= 1.0) phases[k] -= 1.0;
            const double s = saw(phases[k], dts[k]);
            // The flat saw leans left and the sharp one right, which gives the width. The weights
            // sum to 1.8 on both sides.
            l += s * (k == 0 ? 0.8 : 0.5);
            r += s * (k == 2 ? 0.8 : 0.5);
        }
        if (i % kControlBlock == 0) {
            // A cutoffDecay of 0 keeps the filter still, as the pad wants. Otherwise it closes to
            // 30 percent: the stabs go from 5000 towards 1500 Hz.
            const double c = cutoff * (cutoffDecay > 0.0 ? 0.3 + 0.7 * std::exp(-t * cutoffDecay) : 1.0);
            lpL.setCutoff(c);
            lpR.setCutoff(c);
        }
        const double e = vel * env.at(t, held);
        bus.addStereo(start + i, lpL.lowpass(l) * e * panL, lpR.lowpass(r) * e * panR);
    }
}

void pluck(Bus& bus, long long start, int note, double vel, double pan) {
    const long long length = sampleAt(0.35);
    const double dt = midiHz(note) / kSampleRate;
    double phase = 0.0;
    OnePole lp;
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        if (i % kControlBlock == 0) lp.setCutoff(600.0 + 5000.0 * std::exp(-t * 18.0));
        // Subtracting a saw half a cycle away leaves a square wave with both edges band-limited.
        // At phase 0.2 it is -0.6 - 0.4 = -1, at 0.7 it is 0.4 + 0.6 = 1.
        const double half = phase < 0.5 ? phase + 0.5 : phase - 0.5;
        const double square = saw(phase, dt) - saw(half, dt);
        bus.add(start + i, vel * 0.16 * lp.lowpass(square) * std::exp(-t * 10.0), pan);
    }
}

void lead(Bus& bus, long long start, double held, int note, double vel) {
    const Envelope env{0.01, 0.3, 0.75, 0.09};
    const long long length = sampleAt(env.length(held));
    const double base = midiHz(note);
    double phaseA = 0.0, phaseB = 0.37;
    OnePole lp;
    lp.setCutoff(3200.0);
    for (long long i = 0; i < length; ++i) {
        const double t = double(i) / kSampleRate;
        // Vibrato waits 0.18 s and then fades in over 0.25 s, so short notes stay plain and long
        // ones start without a pitch jump. Its depth is 0.4 percent of the frequency.
        const double vibrato = t > 0.18 ? 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, (t - 0.18) * 4) : 0.0;
        const double dtA = base * (1.0 + vibrato) / kSampleRate;
        // The second saw is 0.4 percent sharp and beats slowly against the first. Each saw gets
        // its own step, since polyBlep needs the true one.
        const double dtB = base * 1.004 * (1.0 + vibrato) / kSampleRate;
        phaseA += dtA;
        if (phaseA >= 1.0) phaseA -= 1.0;
        phaseB += dtB;
        if (phaseB >= 1.0) phaseB -= 1.0;
        const double v = lp.lowpass(0.6 * saw(phaseA, dtA) + 0.4 * saw(phaseB, dtB));
        bus.add(start + i, vel * 0.2 * v * env.at(t, held), -0.15);
    }
}

// ---- harmony -------------------------------------------------------------

int chordRoot(Chord c) {  // bass octave
    switch (c) {
        case Chord::Am: return 45;
        case Chord::F: return 41;
        case Chord::C: return 48;
        case Chord::G: return 43;
        case Chord::Em: return 40;
        case Chord::Dm: return 38;
    }
    return 45;
}
bool chordMinor(Chord c) { return c == Chord::Am || c == Chord::Em || c == Chord::Dm; }

// Three pad notes around the middle of the keyboard.
std::vector<int> chordNotes(Chord c) {
    // Root, third and fifth, one octave above the bass root. Am gives 57, 60, 64; the third is 3
    // semitones up in minor and 4 in major.
    const int r = chordRoot(c) + 12;
    return {r, r + (chordMinor(c) ? 3 : 4), r + 7};
}

// Steps count sixteenths from the start of the part, not of the bar; note is a MIDI number. The
// last theme note ends at step 128, eight bars.
struct MelodyNote {
    int step, length, note;
};

// The theme, written over Am F C G (two bars each), in sixteenth steps.
const std::vector<MelodyNote> kThemeA = {
    {0, 2, 69},   {2, 2, 72},   {4, 4, 76},   {8, 2, 74},   {10, 2, 72},  {12, 4, 74},
    {16, 6, 76},  {22, 2, 79},  {24, 8, 76},
    {32, 4, 77},  {36, 2, 76},  {38, 2, 74},  {40, 4, 72},  {44, 4, 69},
    {48, 6, 72},  {54, 2, 74},  {56, 8, 72},
    {64, 4, 76},  {68, 4, 79},  {72, 4, 84},  {76, 2, 83},  {78, 2, 79},
    {80, 8, 76},  {88, 4, 74},  {92, 4, 76},
    {96, 4, 74},  {100, 2, 71}, {102, 2, 67}, {104, 4, 74}, {108, 2, 76}, {110, 2, 74},
    {112, 10, 71}, {124, 2, 69}, {126, 2, 72},
};

// The counter-melody follows whatever chord is playing: rhythm and chord-tone
// degrees per bar (0 root, 1 third, 2 fifth, 3 octave, 4 octave + third).
struct Figure {
    int step, length, degree;
};
// Each figure fills its bar of 16 steps exactly, so consecutive bars join without a gap or an
// overlap.
const std::vector<Figure> kFigureEven = {{0, 3, 3}, {3, 3, 2}, {6, 2, 4}, {8, 4, 3}, {12, 2, 1}, {14, 2, 2}};
const std::vector<Figure> kFigureOdd = {{0, 6, 3}, {6, 2, 2}, {8, 2, 1}, {10, 2, 0}, {12, 4, 2}};

// Lifts the chord an octave or two above the pad: for Am, degree 0 is 69 and degree 3 is 81.
// Degree 4 falls to the default.
int degreeNote(Chord c, int degree) {
    const std::vector<int> n = chordNotes(c);
    const int up = 12;
    switch (degree) {
        case 0: return n[0] + up;
        case 1: return n[1] + up;
        case 2: return n[2] + up;
        case 3: return n[0] + 2 * up;
        default: return n[1] + 2 * up;
    }
}

}  // namespace

std::vector<std::int16_t> renderMusic() {
    const double songEnd = beatPosition(totalBeats());
    const size_t frames = static_cast<size_t>(std::ceil((songEnd + kTailSeconds) * kSampleRate));
    // Kept apart because they are treated differently at the end: only music is ducked, and only
    // send feeds the echo.
    Bus drums(frames), music(frames), send(frames);

    // Drums.
    std::uint32_t seed = 1;
    // Start samples of kicks and pulses, kept for the side-chain below.
    std::vector<long long> kicks;
    for (const DrumHit& h : drumHits()) {
        const long long at = sampleAt(beatPosition(h.beat));
        // Counts every hit, noisy or not, so each has its own seed, and the multipliers spread
        // neighbouring values apart. Inserting a hit therefore changes the noise of all later
        // ones.
        ++seed;
        switch (h.kind) {
            case Hit::Kick: kick(drums, at, h.velocity); kicks.push_back(at); break;
            case Hit::Snare: snare(drums, at, h.velocity, seed * 2654435761u); break;
            case Hit::HatClosed: hat(drums, at, h.velocity, false, seed * 2246822519u); break;
            case Hit::HatOpen: hat(drums, at, h.velocity, true, seed * 3266489917u); break;
            case Hit::Crash: crash(drums, at, h.velocity, seed * 668265263u, false, 2.5); break;
            case Hit::Pulse: pulse(drums, at, h.velocity); kicks.push_back(at); break;
        }
    }

    // Tonal parts, bar by bar.
    const auto& all = parts();
    for (size_t p = 0; p < all.size(); ++p) {
        const Part& part = all[p];
        const int first = partStartBeat(static_cast<int>(p));
        const int beats = part.bars * kBeatsPerBar;
        const bool intro = p == 0;
        const bool outro = p + 1 == all.size();
        for (int bar = 0; bar < part.bars; ++bar) {
            const Chord chord = chordAt(part, bar);
            const int barBeat = first + bar * kBeatsPerBar;
            const double barStart = beatPosition(barBeat);
            const double barSeconds = kBeatsPerBar * kBeatSeconds;
            const bool barHasStop = part.stopAtEnd && bar == part.bars - 1;

            if (part.pad) {
                // In four-bar parts the pad is struck every bar; elsewhere it is struck on even
                // bars and held for two.
                const bool chordStarts = part.bars == 4 || bar % 2 == 0;
                if (chordStarts) {
                    double held = (part.bars == 4 ? 1 : 2) * barSeconds;
                    double vel = 0.11;
                    // Fades the intro in: 0.35 of the level in bar 0, full level in bar 3.
                    if (intro) vel *= 0.35 + 0.65 * bar / 3.0;
                    if (outro && bar == 2) held = 2 * barSeconds + 1.0;
                    if (outro && bar == 3) continue;  // the last chord is held from bar 2
                    const Envelope env{outro && bar == 2 ? 0.2 : 0.35, 1.0, 0.85, outro && bar == 2 ? 1.6 : 0.5};
                    // Spreads the three chord notes across the stereo field at pans -0.5, 0 and
                    // 0.5.
                    int voice = 0;
                    for (int n : chordNotes(chord))
                        supersaw(music, sampleAt(barStart), held, n, vel, env, 1500.0, 0.0, -0.5 + 0.5 * voice++);
                }
            }
            for (int step = 0; step < kBeatsPerBar * kStepsPerBeat; ++step) {
                const double beatInBar = step / double(kStepsPerBeat);
                // The stop silences the last two beats of the bar; no step after this one can
                // qualify either.
                if (barHasStop && beatInBar >= 2.0) break;
                const long long at = sampleAt(barStart + step * kStepSeconds);
                const int inBeat = step % kStepsPerBeat;
                if (part.bass) {
                    // An octave below the chord root unless that is too low: Em gives 28 and goes
                    // back to 40, while G stays at 31.
                    int root = chordRoot(chord) - 12;
                    if (root < 31) root += 12;  // keep the bass between G1 and F2
                    const bool rolling = p >= 2;
                    // The third step of each beat plays the octave. From the third part on, the
                    // second and fourth steps add the low root; the beat itself gets no bass note.
                    if (inBeat == 2) bass(music, at, kStepSeconds * 0.9, root + 12, 1.0);
                    else if (rolling && inBeat != 0) bass(music, at, kStepSeconds * 0.8, root, 0.85);
                }
                if (part.arp) {
                    const std::vector<int> n = chordNotes(chord);
                    // Indices 0 to 2 are the chord an octave up, 3 and 4 its first two notes two
                    // octaves up. Am runs 69 72 76 81 72 76 81 84.
                    constexpr int kOrder[8] = {0, 1, 2, 3, 1, 2, 3, 4};
                    const int k = kOrder[step % 8];
                    const int note = k < 3 ? n[static_cast<size_t>(k)] + 12 : n[static_cast<size_t>(k - 3)] + 24;
                    double vel = (inBeat == 0 ? 1.0 : 0.7);
                    // Fades over 64 steps, four bars: half level at the start of bar 2.
                    if (outro) vel *= 1.0 - (bar * 16 + step) / 64.0;
                    const double pan = (step % 2 ? 0.45 : -0.45);
                    pluck(music, at, note, vel, pan);
                    // The echo averages both sides of the send, so the copy is centred.
                    pluck(send, at, note, vel * 0.5, 0.0);
                }
                if (part.stabs) {
                    // Groups of 3, 3 and 2 steps, twice per bar. The table is indexed by step, so
                    // it must have an entry for every step of the bar.
                    constexpr bool kStabSteps[16] = {1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0};
                    if (kStabSteps[step]) {
                        const Envelope env{0.003, 0.08, 0.3, 0.06};
                        for (int n : chordNotes(chord))
                            supersaw(music, at, kStepSeconds * 1.5, n + 12, 0.06, env, 5000.0, 12.0, 0.0);
                    }
                }
            }
            if (part.lead == 2) {
                for (const Figure& f : (bar % 2 ? kFigureOdd : kFigureEven)) {
                    // Same stop as above: figure notes that start from the third beat on are left
                    // out.
                    if (barHasStop && f.step >= 8) continue;
                    const long long at = sampleAt(barStart + f.step * kStepSeconds);
                    const int note = degreeNote(chord, f.degree);
                    lead(music, at, f.length * kStepSeconds * 0.9, note, 0.9);
                    lead(send, at, f.length * kStepSeconds * 0.9, note, 0.5);
                }
            }
        }
        if (part.lead == 1) {
            const double start = beatPosition(first);
            for (const MelodyNote& m : kThemeA) {
                // Leaves out notes starting in the last two beats. In an eight-bar part that is
                // from step 120 on, so the two at 124 and 126.
                if (part.stopAtEnd && m.step >= beats * kStepsPerBeat - 2 * kStepsPerBeat) continue;
                const long long at = sampleAt(start + m.step * kStepSeconds);
                const double held = m.length * kStepSeconds * 0.92;
                // The theme climbs an octave in the last two statements.
                const int note = m.note + (p >= 11 ? 12 : 0);
                lead(music, at, held, note, 1.0);
                lead(send, at, held, note, 0.55);
            }
        }
        // Transitions: a riser into the drop after the intro and the
        // breakdown, a reversed cymbal through the stop.
        const double partEnd = beatPosition(first + beats);
        // Starts four beats before the part ends, so the peak lands on the next part's first beat.
        // The part index makes each riser's noise different.
        if (intro || part.pulse) riser(music, sampleAt(partEnd - 4 * kBeatSeconds), 4 * kBeatSeconds, 77u + static_cast<std::uint32_t>(p));
        // Goes to the drum bus so that the side-chain does not dip it.
        if (part.stopAtEnd) crash(drums, sampleAt(partEnd - 2 * kBeatSeconds), 0.9, 991u, true, 2 * kBeatSeconds);
    }

    // Side-chain: the tonal parts dip under every kick.
    std::vector<float> duck(frames, 1.0f);
    const long long duckLength = sampleAt(0.35);
    for (long long k : kicks) {
        for (long long i = 0; i < duckLength; ++i) {
            const long long n = k + i;
            if (n < 0 || static_cast<size_t>(n) >= frames) continue;
            // Gain drops to 0.45 on the kick and is back to about 0.8 after 0.09 s and 0.99 at the
            // end of the window.
            const float g = static_cast<float>(1.0 - 0.55 * std::exp(-double(i) / (0.09 * kSampleRate)));
            // Taking the minimum keeps kicks that overlap from multiplying into a deeper dip.
            duck[static_cast<size_t>(n)] = std::min(duck[static_cast<size_t>(n)], g);
        }
    }

    // Ping-pong echo of the send bus, three sixteenths long.
    const size_t delay = static_cast<size_t>(sampleAt(3 * kStepSeconds));
    std::vector<float> echoL(frames, 0.0f), echoR(frames, 0.0f);
    constexpr float kFeedback = 0.4f;
    // Input enters on the left and each repeat crosses over at 0.4 of the level: left 1, right
    // 0.4, left 0.16. Samples must run upwards, as each reads echo output from one delay earlier.
    for (size_t n = delay; n < frames; ++n) {
        const float in = 0.5f * (send.left[n - delay] + send.right[n - delay]);
        echoL[n] = in + kFeedback * echoR[n - delay];
        echoR[n] = kFeedback * echoL[n - delay];
    }

    std::vector<double> mixL(frames), mixR(frames);
    // The tiny floor avoids a division by zero if the mix is silent.
    double peak = 1e-9;
    for (size_t n = 0; n < frames; ++n) {
        // The echo is added after ducking, so repeats keep their level under a kick.
        mixL[n] = drums.left[n] + music.left[n] * duck[n] + 0.3 * echoL[n];
        mixR[n] = drums.right[n] + music.right[n] * duck[n] + 0.3 * echoR[n];
        peak = std::max({peak, std::fabs(mixL[n]), std::fabs(mixR[n])});
    }

    // Normalise, then a gentle saturation for loudness.
    constexpr double kDrive = 1.6;
    constexpr double kCeiling = 0.93;
    // Dividing by tanh(kDrive) makes the loudest sample land exactly on kCeiling. Quieter ones
    // gain: half the peak comes out at about 0.67.
    const double norm = std::tanh(kDrive);
    std::vector<std::int16_t> pcm(frames * kChannels);
    for (size_t n = 0; n < frames; ++n) {
        const double l = kCeiling * std::tanh(kDrive * mixL[n] / peak) / norm;
        const double r = kCeiling * std::tanh(kDrive * mixR[n] / peak) / norm;
        // The peak becomes about 30473, so the clamp is only a guard before narrowing to 16 bits.
        pcm[2 * n] = static_cast<std::int16_t>(std::clamp<long>(std::lrint(l * 32767.0), -32768, 32767));
        pcm[2 * n + 1] = static_cast<std::int16_t>(std::clamp<long>(std::lrint(r * 32767.0), -32768, 32767));
    }
    return pcm;
}

}  // namespace gen
