/*
 * Settles whether a capture can go ahead, and with which frames, before anything is drawn.
 * checkCaptureOutput looks at the paths and checkCaptureRange at the times; both return 0, or an
 * exit code after one line on stderr. captureRange turns seconds into a half-open range of frame
 * numbers, and frameWritten then picks from it the ones to write. prepareCaptureFolder is the step
 * that changes the disk, so it has to come after checkCaptureOutput.
 */
#include "capture/CapturePlan.h"

#include "audio/Mp3Decoder.h"
#include "capture/CaptureFormat.h"
#include "capture/CaptureSettings.h"
#include "capture/FrameTimes.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "scenes/SceneFactory.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace app {
namespace {

constexpr const char* kFrameSuffix = ".png";
constexpr std::size_t kFrameDigits = 6;

// A folder that happens to be called 000001.png is left out by the kind test, so it is neither
// counted as an earlier frame nor handed to removeFile.
std::vector<std::string> framesIn(const std::string& dir) {
    std::vector<std::string> frames;
    for (const std::string& name : platform::listDirectory(dir)) {
        if (isFrameName(name) && platform::pathKind(dir + "/" + name) == platform::PathKind::File) {
            frames.push_back(name);
        }
    }
    return frames;
}

// The folder a file goes into ("." for a bare name).
std::string parentOf(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}

int refuse(int code, const char* format, const std::string& a, const std::string& b = {}) {
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    return code;
}

// The file of the production in `folder` that is `output` itself (through
// any path or link: the same file on the same device), empty for none: the
// script, the track, or a file a scene type reads.
std::string productionFileAt(const std::string& folder, const std::string& output) {
    const std::optional<platform::FileIdentity> target = platform::fileIdentity(output);
    // Needed for more than speed: two empty optionals compare equal, so without this return an
    // output with no identity would match the first production file that has none either.
    if (!target) return {};
    std::vector<const char*> read{timeline::kScriptFileName, timeline::kTrackFileName};
    for (const scenes::SceneTypeInfo& type : scenes::sceneTypes()) {
        for (const scenes::SceneAssetInfo& asset : type.assets) read.push_back(asset.file);
    }
    for (const char* name : read) {
        const std::string path = platform::joinPath(folder, name);
        if (platform::fileIdentity(path) == target) return path;
    }
    return {};
}

}  // namespace

bool isFrameName(const std::string& name) {
    const std::size_t suffix = std::strlen(kFrameSuffix);
    // The length test comes first because name.size() - suffix would wrap round for a shorter
    // name. Six digits and a four-character suffix make the minimum 10: 000123.png passes,
    // 12345.png has 9 and fails, and longer numbers pass too.
    if (name.size() < kFrameDigits + suffix || name.compare(name.size() - suffix, suffix, kFrameSuffix) != 0) {
        return false;
    }
    for (std::size_t i = 0; i + suffix < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

namespace {

// A file a capture writes (the video, the track): 0 when it may be written.
// Before anything is opened for writing: the output is never a file the
// run reads (the production in `productionFolder`).
int checkOutputFile(const std::string& file, const char* what, bool overwrite, const std::string& productionFolder) {
    const platform::PathKind kind = platform::pathKind(file);
    if (kind == platform::PathKind::Directory) {
        return refuse(kExitCannotWrite, "morun: the %s file %s is a folder\n", what, file);
    }
    // Tested before the overwrite rule, so --overwrite cannot get past it.
    const std::string read = productionFileAt(productionFolder, file);
    if (!read.empty()) {
        std::fprintf(stderr, "morun: the %s file %s is the production's own %s\n", what, file.c_str(), read.c_str());
        return kExitCannotWrite;
    }
    if (kind != platform::PathKind::Missing && !overwrite) {
        return refuse(kExitCannotWrite, "morun: %s exists: --overwrite replaces it\n", file);
    }
    const std::string folder = parentOf(file);
    if (platform::pathKind(folder) != platform::PathKind::Directory) {
        return refuse(kExitCannotWrite, "morun: cannot write %s: there is no folder %s\n", file, folder);
    }
    return 0;
}

}  // namespace

int checkCaptureOutput(const CaptureSettings& options, const std::string& productionFolder) {
    if (!options.audioFile.empty()) {
        if (const int refused = checkOutputFile(options.audioFile, "sound", options.overwrite, productionFolder)) return refused;
    }
    // A capture of sound alone stops here. Further on, captureFormat would give it the PNG row and
    // an empty captureDir would be examined.
    if (!options.drawsFrames()) return 0;
    if (captureFormat(options).target == CaptureTarget::File) {
        return checkOutputFile(options.videoFile, "video", options.overwrite, productionFolder);
    }
    const std::string& dir = options.captureDir;
    const platform::PathKind kind = platform::pathKind(dir);
    if (kind == platform::PathKind::Missing) return 0;
    if (kind != platform::PathKind::Directory) {
        return refuse(kExitCannotWrite, "morun: the capture folder %s is not a folder\n", dir);
    }
    // The parts of a split capture write into one folder side by side, each
    // replacing only its own frames.
    const std::size_t earlier = options.parts > 0 ? 0 : framesIn(dir).size();
    if (earlier > 0 && !options.overwrite) {
        return refuse(kExitCannotWrite, "morun: %s already holds %s frame(s): --overwrite replaces them\n", dir,
                      std::to_string(earlier));
    }
    return 0;
}

// Multiplying before dividing makes each part's end the same expression as the next part's first,
// so the slices meet without gap or overlap: 10 frames in 3 parts give 0-3, 3-6 and 6-10, ends
// excluded. Expects parts > 0 and part from 1 to parts; origin is carried over unchanged.
CaptureRange slice(const CaptureRange& whole, int part, int parts) {
    const std::int64_t frames = whole.end - whole.first;
    CaptureRange range = whole;
    range.first = whole.first + frames * (part - 1) / parts;
    range.end = whole.first + frames * part / parts;
    return range;
}

CaptureRange captureRange(const CaptureSettings& options, double trackSeconds) {
    const FrameRate fps = options.fps;
    // Without a playable track the run draws one frame, as the live run does.
    std::int64_t frames = trackSeconds > 0.0 ? framesInTrack(fps, trackSeconds) : 1;
    if (options.hasEnd) frames = firstFrameFrom(fps, options.end, frames);  // the frames before t = end
    CaptureRange range;
    range.end = frames;
    range.first = firstFrameFrom(fps, options.start, frames);
    // Set before slicing, so all parts count every K-th frame from the same place.
    range.origin = range.first;
    return options.parts > 0 ? slice(range, options.part, options.parts) : range;
}

// With every = 4 and origin 10, frames 10, 14 and 18 are written; a part starting at 13 begins
// with 14. A video takes each frame in its range, whatever every says. For PNG frames every must
// not be 0, as it is the divisor.
bool frameWritten(const CaptureSettings& options, const CaptureRange& range, std::int64_t k) {
    if (k < range.first || k >= range.end) return false;
    return captureFormat(options).target == CaptureTarget::File || (k - range.origin) % options.every == 0;
}

int checkCaptureRange(const CaptureSettings& options, const std::string& trackPath) {
    const double firstT = frameTime(0, options.fps);
    if (options.hasEnd && options.end <= options.start) {
        std::fprintf(stderr, "morun: nothing to capture: --end %g is not after --start %g\n", options.end,
                     options.start);
        return kExitNothingToCapture;
    }
    if (options.hasEnd && options.end <= firstT) {
        std::fprintf(stderr, "morun: nothing to capture: --end %g is not after the first frame (t = %g s)\n",
                     options.end, firstT);
        return kExitNothingToCapture;
    }
    // With parts this shortcut does not hold: the number of frames is needed below to tell whether
    // each part gets one.
    if (options.start <= firstT && options.parts == 0) return 0;  // frame 0 is written
    double seconds = 0.0;
    const bool playable = audio::measureTrack(trackPath, seconds);
    CaptureSettings whole = options;
    // Turns slicing off in the copy, so that the whole range is judged and every part of a split
    // capture reaches the same verdict.
    whole.parts = 0;
    const CaptureRange range = captureRange(whole, playable ? seconds : 0.0);
    if (range.first < range.end) {
        // At least as many frames as parts leaves no slice empty. With 3 frames in 4 parts, part 1
        // would run from 0 to 3 * 1 / 4 = 0.
        if (options.parts == 0 || options.parts <= range.end - range.first) return 0;
        std::fprintf(stderr, "morun: nothing to capture: %d parts of a range of %lld frames leave some empty\n",
                     options.parts, static_cast<long long>(range.end - range.first));
        return kExitNothingToCapture;
    }
    if (!playable) {
        std::fprintf(stderr, "morun: nothing to capture: --start %g is past the only frame (t = %g s) of a run "
                             "without a playable track\n", options.start, firstT);
    } else {
        const std::int64_t last = framesInTrack(options.fps, seconds) - 1;
        std::fprintf(stderr, "morun: nothing to capture: --start %g is past the last frame (t = %.3f s; the track "
                             "lasts %.3f s)\n", options.start, frameTime(last, options.fps), seconds);
    }
    return kExitNothingToCapture;
}

// options.overwrite is not consulted here: earlier frames are deleted whatever it says, because
// without it checkCaptureOutput has already refused a folder holding some.
bool prepareCaptureFolder(const CaptureSettings& options) {
    const std::string& dir = options.captureDir;
    if (!platform::createDirectories(dir)) {
        // errno is the creation's own reason (a read-only disk, no rights).
        std::fprintf(stderr, "morun: cannot create the capture folder %s (%s)\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    // --overwrite: no frame of the earlier capture stays beside the new ones.
    if (options.parts > 0) return true;
    // A split capture has returned by now, since this loop would also delete frames its other
    // parts may have written. The first failure ends it, with the frames before it already gone.
    for (const std::string& name : framesIn(dir)) {
        const std::string path = dir + "/" + name;
        if (!platform::removeFile(path)) {
            std::fprintf(stderr, "morun: cannot remove the earlier frame %s (%s)\n", path.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace app
