// The capture's formats, declared once: PNG frames into a folder, and the
// videos ffmpeg writes, chosen by the file's extension. The option checks,
// the sink, the start-up and the interrupt report all read a capture's row.
#pragma once

#include <string>
#include <vector>

namespace app {

struct CaptureSettings;

// Where the frames go.
enum class CaptureTarget {
    Folder,  // one PNG file a frame
    File,    // one video file, through ffmpeg
};

// What a capture's start-up reads of the track for the sink.
enum class TrackNeed {
    Length,   // its length only: the range of frames
    Samples,  // its decoded samples too: the video's sound
};

// The bytes a video's frames cross the pipe in.
enum class PipeFrames {
    None,    // PNG frames: no pipe
    Yuv420,  // converted here to BT.709 4:2:0 in limited range (width and height even)
    Bgr0,    // the read-back picture as it is, top first, in B G R x bytes
};

struct CaptureFormat {
    const char* extension;  // the video file's, lower case with its dot; "" for PNG frames
    const char* purpose;    // what it is for, in the README's words
    CaptureTarget target;
    TrackNeed track;  // what start-up gives the sink: the track's length, or its samples too
    PipeFrames pipe;
    bool evenSize;  // the encoded picture needs an even width and height
    // ffmpeg's output options for the picture: encoder, pixel format, tags.
    std::vector<const char*> videoArgs;
    // The value after this option in videoArgs is the quality --crf replaces
    // (null: a lossless or fixed-profile encoding --crf does not apply to).
    const char* qualityOption;
    int maxQuality;  // the largest --crf the encoder takes
    // A keyframe every half second (the segments of a split capture start
    // on one anyway); false for intra-only encodings.
    bool halfSecondKeyframes;
    std::vector<const char*> audioArgs;  // ffmpeg's output options for the sound
};

// PNG frames.
const CaptureFormat& pngFrames();
// The video format of FILE by its extension (any case); null when unknown.
const CaptureFormat* videoFormatFor(const std::string& file);
// The known video extensions, for the line refusing another one (".mp4, .mkv, ...").
std::string knownVideoExtensions();
// The format the settings ask for (checked when the options were parsed).
const CaptureFormat& captureFormat(const CaptureSettings& options);

// The track on its own (--audio), by FILE's extension: `.wav` written here
// (`encoder` null), `.flac` through ffmpeg's FLAC encoder, or a video
// format's extension for that format's sound alone (what a split capture's
// joined video takes). False for any other extension.
bool trackEncoderFor(const std::string& file, const std::vector<const char*>*& encoder);
// The known ones, for the line refusing another one.
std::string knownTrackExtensions();

}  // namespace app
