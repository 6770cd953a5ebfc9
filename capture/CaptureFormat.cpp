#include "capture/CaptureFormat.h"

#include "capture/CaptureSettings.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace app {
namespace {

// Every capture format. The first row is PNG frames; the others are videos
// by their extension. The lossy ones are tagged as what their frames are
// converted to (BT.709 in limited range), so that players show the captured
// colours.
const CaptureFormat kFormats[] = {
    {"", "frames to retouch or to encode with other tools", CaptureTarget::Folder, TrackNeed::Length,
     PipeFrames::None, false, {}, nullptr, 0, false, {}},
    // H.264 as video sites take it: High profile, 4:2:0 tagged BT.709 in
    // limited range, two B-frames, the index at the front of the file.
    // Constant quality 18 looks like the frames themselves; the fast preset
    // with the cheapest sub-pixel search keeps the encoder beside the drawing
    // on a 2-core machine (it costs about a tenth more bits, not quality, at
    // a constant quality; the faster presets double the file).
    {".mp4", "video sites and players", CaptureTarget::File, TrackNeed::Samples, PipeFrames::Yuv420, true,
     {"-c:v", "libx264", "-preset", "veryfast", "-x264-params", "subme=1", "-crf", "18", "-profile:v", "high",
      "-bf", "2", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
      "-color_range", "tv", "-movflags", "+faststart"},
     "-crf", 51, true, {"-c:a", "aac", "-b:a", "384k"}},
    // Lossless: FFV1 of the RGB picture itself (every frame a keyframe with
    // checksummed slices), decoding to the PNG frames' bytes; FLAC sound.
    {".mkv", "lossless masters for editors and archives", CaptureTarget::File, TrackNeed::Samples,
     PipeFrames::Bgr0, false, {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-pix_fmt", "bgr0"},
     nullptr, 0, false, {"-c:a", "flac"}},
    // ProRes 422 HQ (10-bit 4:2:2, intra only) with PCM sound: what editors import.
    {".mov", "editors (ProRes 422 HQ)", CaptureTarget::File, TrackNeed::Samples, PipeFrames::Bgr0, true,
     {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt",
      "yuv422p10le", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
      "-color_range", "tv"},
     nullptr, 0, false, {"-c:a", "pcm_s16le"}},
    // VP9 at constant quality (no bit-rate cap) with Opus: the web's open format.
    {".webm", "web pages (VP9 and Opus)", CaptureTarget::File, TrackNeed::Samples, PipeFrames::Yuv420, true,
     {"-c:v", "libvpx-vp9", "-crf", "31", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1",
      "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
      "-color_range", "tv"},
     "-crf", 63, true, {"-c:a", "libopus", "-b:a", "256k"}},
};

// The track's own formats, before the video formats' sound.
struct TrackFormat {
    const char* extension;
    std::vector<const char*> encoder;  // empty: a WAV written here
};
const TrackFormat kTrackFormats[] = {{".wav", {}}, {".flac", {"-c:a", "flac"}}};

// Whether FILE ends in EXTENSION, in any case.
bool hasExtension(const std::string& file, const char* extension) {
    const std::string ext = extension;
    if (ext.empty() || file.size() <= ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), file.end() - static_cast<std::ptrdiff_t>(ext.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

}  // namespace

const CaptureFormat& pngFrames() { return kFormats[0]; }

const CaptureFormat* videoFormatFor(const std::string& file) {
    for (const CaptureFormat& format : kFormats) {
        if (format.target == CaptureTarget::File && hasExtension(file, format.extension)) return &format;
    }
    return nullptr;
}

std::string knownVideoExtensions() {
    std::string known;
    for (const CaptureFormat& format : kFormats) {
        if (format.target != CaptureTarget::File) continue;
        known += (known.empty() ? "" : ", ") + std::string(format.extension);
    }
    return known;
}

const CaptureFormat& captureFormat(const CaptureSettings& options) {
    const CaptureFormat* video = options.videoFile.empty() ? nullptr : videoFormatFor(options.videoFile);
    return video != nullptr ? *video : pngFrames();
}

bool trackEncoderFor(const std::string& file, const std::vector<const char*>*& encoder) {
    for (const TrackFormat& row : kTrackFormats) {
        if (hasExtension(file, row.extension)) {
            encoder = row.encoder.empty() ? nullptr : &row.encoder;
            return true;
        }
    }
    const CaptureFormat* video = videoFormatFor(file);
    if (video == nullptr) return false;
    encoder = &video->audioArgs;
    return true;
}

std::string knownTrackExtensions() {
    std::string known;
    for (const TrackFormat& row : kTrackFormats) known += std::string(row.extension) + ", ";
    return known + knownVideoExtensions();
}

}  // namespace app
