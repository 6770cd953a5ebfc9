// The music player and the program's clock: plays the production's one MP3
// track once, from its start, on the default output device or one named
// (SDL2 audio), and
// reports the playing position that every picture is drawn for.
//
// Calling order of the program: initDevice, createStream during start-up
// (silent: the device stays paused); on the first frame isStarted (0),
// startPlayback, playStream; on every frame getPosition and hasEnded;
// freeAudio at shut-down. The authoring mode adds setKeepDecoded before
// createStream, and pause, resume and seekTo at any time. All calls come
// from one thread.
//
// createStream decodes the whole track once (libmpg123, gapless) to learn
// its exact length, keeping only the MP3 bytes: a track already in the device
// format (44100 Hz stereo) is decoded again as it plays, the same samples, so
// it never sits decoded in memory (35 MB for 200 s). Any other format is
// decoded whole and converted in createStream.
//
// Seeking and the kept decode: a seek in a track played from its MP3 bytes
// decodes from the track's first frame up to the target (libmpg123's own
// seek counts samples differently on damaged files, so only a decode from
// the start lands exactly), which costs the worker about 1 ms of processor
// time per second of track before the target: some 200 ms for a 200 s
// track, too slow for an author holding a seek key. setKeepDecoded(true)
// (the authoring mode) makes createStream keep the whole decode in memory
// instead, 176 kB per second of track (35 MB for 200 s), so that a seek is a
// pointer move and the worker has the target's first quarter second ready
// in a copy (about 5 us; the ring keeps room for a new request beside the
// old one's blocks), so the target sounds from the device's next buffer.
// The program's normal run keeps only the MP3 bytes.
//
// Pause and resume: while paused the callback gives the device silence and
// consumes nothing (the sound already handed to the device plays out), the
// clock holds the position of its last sample (the frames handed out), and
// resume continues from the very next frame. Seeks while paused are decoded
// ahead meanwhile.
//
// The decoding runs on a worker thread half a second ahead of the sound
// (TrackFeeder); playStream and playStreamFrom are requests it carries out.
// The audio callback only copies decoded samples (silence on an underrun,
// counted) and publishes a clock anchor: it never decodes, allocates, locks,
// waits, reads a file or logs.
#pragma once

#include "audio/ClockFollower.h"
#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"
#include "audio/TrackFeeder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class MusicPlayer {
public:
    // The device format asked for; SDL converts where the device differs.
    static constexpr int kDeviceRate = 44100;
    static constexpr int kDeviceChannels = 2;
    // Frames per audio callback (about 23 ms at 44100 Hz).
    static constexpr int kBufferFrames = 1024;

    MusicPlayer() = default;
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The output device initDevice opens: one of outputDeviceNames(), or
    // empty for the system's default.
    void setDeviceName(std::string name) { deviceName_ = std::move(name); }
    // Opens the output device at 44100 Hz stereo, paused. 0 on
    // success (started is reset to 0; an already open device is kept), -1
    // when there is no device.
    int initDevice();
    // Starts reading and measuring the MP3 file on a worker thread, so that
    // the decode overlaps the rest of the loading; a later createStream of the
    // same file takes the result. Nothing plays or changes until then.
    void prefetch(const char* fileName);
    // Decodes the MP3 file and makes it the stream to play. Returns a non-zero
    // handle, or 0 (stream left as it was) for a missing, unreadable, empty or
    // non-MP3 file, and when no device is open.
    std::uint32_t createStream(const char* fileName);
    // Makes samples made by the program the stream to play (converted to
    // the device format where they differ); 0 as above.
    std::uint32_t createStream(PcmTrack track);
    // 1 once startPlayback was called, else 0.
    int isStarted() const { return started_; }
    // Starts the device's output (silence until playStream); marks the player
    // started whether or not a device is open.
    void startPlayback();
    // Plays the stream from its first sample (seekTo(0)). 1 on success, 0
    // without device or stream.
    int playStream();
    // Plays the stream from track frame `frame`: the same as seekTo.
    int playStreamFrom(std::int64_t frame);
    // Plays from track frame `frame` (at the device rate, clamped to [0,
    // track length]): the next samples heard are the track's from there, and
    // the position is exactly frame / rate from the call until that sound is
    // heard, then runs on from there. While paused the player stays paused
    // (the position reads the target; resume plays from it). A seek to the
    // end or past it ends the track at once (hasEnded); a seek after the end
    // plays again. 1 on success, 0 without device or stream.
    int seekTo(std::int64_t frame);
    // Stops the sound: the device is given silence from its next buffer on
    // and nothing more is consumed; the position holds the position of the
    // last sample played, however long the pause. Pausing before playback
    // keeps the player paused through startPlayback and play requests (the
    // position reads the request's start frame). A second pause changes
    // nothing.
    void pause();
    // Continues from the sample after the last one played, none lost or
    // repeated; the position holds until that sound is heard, then runs on.
    // Without a pause it changes nothing.
    void resume();
    bool paused() const { return paused_; }
    // True once the worker has decoded the first samples of the last play
    // request or seek (the callback starts it on its next buffer).
    bool requestReady() const { return feeder_.ready(); }
    // Authoring only: the next createStream keeps the whole decode in memory
    // (35 MB for 200 s) so that a seek costs a copy instead of a decode from
    // the track's start (see the top of this file). The stream already open
    // is not changed.
    void setKeepDecoded(bool keep) { keepDecoded_ = keep; }
    bool keepDecoded() const { return keepDecoded_; }

    // Playing position in seconds: continuous, never decreasing (within one
    // play request), never ahead of the audio handed to the device, exactly
    // the track length once the track has been heard to its end. 0 before
    // playback and with no stream; a play request's start frame until its
    // sound is heard; while paused, the position of the last sample played.
    double getPosition();
    // True when no stream is open, when the whole track has been heard (or
    // handed out before a pause), when the last request started at the
    // track's end, or when the device was lost during playback. False before
    // playStream.
    bool hasEnded() const;
    // Closes the device and releases the track. Always 0; safe when nothing
    // was opened, and the player can be opened again afterwards.
    int freeAudio();

    // The time from a callback to the speaker reckoned for the open device
    // (outputLatencyFrames), in seconds.
    double latencySeconds() const { return static_cast<double>(latencyFrames_) / kDeviceRate; }

    // Length of the open stream in seconds (0 without one).
    double trackSeconds() const;

    // Callbacks that found the decoded samples short, and the frames of
    // silence given instead, since the player was made.
    using Underruns = TrackFeeder::Underruns;
    Underruns underruns() const { return feeder_.underruns(); }

    // Measurement hook: called on the audio thread at the end of every
    // callback with the seconds the callback took. Set it while no device is
    // open; it must not block.
    using CallbackObserver = void (*)(void* user, double seconds);
    void setCallbackObserver(CallbackObserver observer, void* user) {
        observer_ = observer;
        observerUser_ = user;
    }

private:
    static void audioCallback(void* user, std::uint8_t* stream, int len);
    void fill(std::int16_t* out, int frames) noexcept;
    static double now();
    bool readAnchor(ClockAnchor& anchor) const;

    void joinPrefetch();
    // Plays `source` of `frames` frames from the next request: the stream's handle.
    std::uint32_t openSource(std::unique_ptr<TrackSource> source, std::int64_t frames);
    // The track frame after the last one handed to the device for the
    // current request (its start frame when none was), capped at the end.
    std::int64_t framesHandedOut() const;

    // A file read and measured: its bytes, format and exact length.
    struct Probe {
        std::vector<std::uint8_t> bytes;
        Mp3Info info;
        bool ok = false;
        std::string error;
        // With the decode kept: the whole track, decoded once (no measuring
        // pass), and `bytes` dropped.
        PcmTrack decoded;
    };
    static void probe(const char* fileName, bool keepDecoded, Probe& out);

    // The probe started by prefetch: written by its worker, read after join.
    std::thread prefetchThread_;
    std::string prefetchName_;
    bool prefetchKeep_ = false;  // the probe decodes the whole track
    Probe prefetched_;

    std::string deviceName_;
    std::uint32_t device_ = 0;     // SDL audio device id, 0 when closed
    bool sdlAudioInitialised_ = false;
    int started_ = 0;
    std::uint32_t stream_ = 0;     // handle of the open stream, 0 when none
    std::uint32_t nextHandle_ = 1;
    std::int64_t trackFrames_ = 0;
    std::int64_t latencyFrames_ = 0;
    bool keepDecoded_ = false;
    bool paused_ = false;
    // While paused: the frame the position holds at.
    std::int64_t pausedFrame_ = 0;
    // The start frame of the last play request or seek.
    std::int64_t requestFrame_ = 0;

    // The track at the device rate and channel count, decoded ahead of the
    // callback; the feeder's generation says which play request sounds.
    TrackFeeder feeder_;
    // Written by the callback, read by the main thread.
    AnchorSlot anchor_;
    ClockFollower follower_;

    CallbackObserver observer_ = nullptr;
    void* observerUser_ = nullptr;
};

// The program's one player (a static instance).
MusicPlayer& musicPlayer();

// SDL2 does not say how long the sound takes from the callback to the
// speaker: the frames between the first one handed out to a callback and
// the one heard as it runs, as reckoned for SDL's sound `driver` with
// buffers of `bufferFrames` (per driver in MusicPlayer.cpp).
std::int64_t outputLatencyFrames(const char* driver, int bufferFrames);

// The names of the output devices SDL's sound driver offers (none when it
// cannot start), as setDeviceName takes them.
std::vector<std::string> outputDeviceNames();

}  // namespace audio
