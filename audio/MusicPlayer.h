// The music player and the program's clock: plays the production's one MP3
// track once, from its start, on the default output device (SDL2 audio), and
// reports the playing position that every picture is drawn for.
//
// Calling order of the program: initDevice, createStream during start-up
// (silent: the device stays paused); on the first frame isStarted (0),
// startPlayback, playStream; on every frame getPosition and hasEnded;
// freeAudio at shut-down. All calls come from one thread.
//
// The whole track is decoded (libmpg123, gapless) and converted to the device
// format in createStream, so the audio callback only copies samples and
// publishes a clock anchor: it never allocates, locks, reads files or logs.
#pragma once

#include "audio/PcmTrack.h"
#include "audio/ClockFollower.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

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

    // Opens the default output device at 44100 Hz stereo, paused. 0 on
    // success (started is reset to 0; an already open device is kept), -1
    // when there is no device.
    int initDevice();
    // Starts decoding the MP3 file on a worker thread, so that the decode
    // overlaps the rest of the loading; a later createStream of the same file
    // takes the result. Nothing plays or changes until then.
    void prefetch(const char* fileName);
    // Decodes the MP3 file and makes it the stream to play. Returns a non-zero
    // handle, or 0 (stream left as it was) for a missing, unreadable, empty or
    // non-MP3 file, and when no device is open.
    std::uint32_t createStream(const char* fileName);
    // 1 once startPlayback was called, else 0.
    int isStarted() const { return started_; }
    // Starts the device's output (silence until playStream); marks the player
    // started whether or not a device is open.
    void startPlayback();
    // Plays the stream from its first sample. 1 on success, 0 without device
    // or stream.
    int playStream();
    // Playing position in seconds: continuous, never decreasing, never ahead
    // of the audio handed to the device, exactly the track length once the
    // track has been heard to its end. 0 before playback and with no stream.
    float getPosition();
    // True when no stream is open, when the whole track has been heard, or
    // when the device was lost during playback. False before playStream.
    bool hasEnded() const;
    // Closes the device and releases the track. Always 0; safe when nothing
    // was opened, and the player can be opened again afterwards.
    int freeAudio();

    // Length of the open stream in seconds (0 without one).
    double trackSeconds() const;

private:
    static void audioCallback(void* user, std::uint8_t* stream, int len);
    void fill(std::int16_t* out, int frames) noexcept;
    static double now();
    bool readAnchor(ClockAnchor& anchor) const;

    void joinPrefetch();

    // The decode started by prefetch: written by its worker, read after join.
    std::thread prefetchThread_;
    std::string prefetchName_;
    PcmTrack prefetched_;
    bool prefetchOk_ = false;
    std::string prefetchError_;

    std::uint32_t device_ = 0;     // SDL audio device id, 0 when closed
    bool sdlAudioInitialised_ = false;
    int started_ = 0;
    std::uint32_t stream_ = 0;     // handle of the open stream, 0 when none
    std::uint32_t nextHandle_ = 1;
    PcmTrack track_;               // at the device rate and channel count
    std::int64_t latencyFrames_ = 0;

    // Shared with the audio callback. playGeneration_ is written by the main
    // thread (release) after the track is in place; the callback follows it.
    std::atomic<std::uint32_t> playGeneration_{0};
    AnchorSlot anchor_;
    ClockFollower follower_;

    // Owned by the audio callback.
    std::uint32_t callbackGeneration_ = 0;
    std::int64_t cursorFrames_ = 0;
    std::int64_t handedOutFrames_ = 0;
};

// The program's one player (a static instance).
MusicPlayer& musicPlayer();

}  // namespace audio
