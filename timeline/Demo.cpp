#include "timeline/Demo.h"

#include "effects/Effect.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace timeline {

namespace {
constexpr float kOverlayNear = 0.1f;
constexpr float kOverlayFar = 200.0f;
constexpr float kAxisLength = 1000.0f;
constexpr float kAxisLineWidth = 3.0f;  // picture pixels
constexpr float kDefaultLineWidth = 1.0f;
constexpr int kAxisStippleFactor = 1;             // picture pixels per pattern bit
constexpr unsigned short kAxisStipple = 0xAAAA;  // every other pixel
constexpr const char* kGlErrorCaption = "Opengl error";
constexpr std::size_t kGlErrorMessageCapacity = 512;  // 511 characters and a terminator
}  // namespace

Demo::Demo(int width, int height) : height_(height), width_(width) {
    // One bad size replaces both, so 800 by 0 becomes 640 by 480 and not 800 by 480.
    if (width <= 0 || height <= 0) {
        width_ = kDefaultWidth;
        height_ = kDefaultHeight;
    }
}

Demo::~Demo() = default;

void Demo::allocEventLists(int n) {
    // Entries are allocated one by one as lists are added, so a declared
    // number far above what the script holds costs nothing.
    eventListCapacity_ = std::max(n, 0);
}

// Lists are only appended, so an index stays valid. Duplicate names are accepted, and
// findEventList then answers with the earlier list.
int Demo::addEventList(const char* name) {
    if (static_cast<int>(eventLists_.size()) >= eventListCapacity_) return -1;
    std::unique_ptr<EventList> list(new (std::nothrow) EventList);
    if (!list) return -1;
    list->setName(name);
    eventLists_.push_back(std::move(list));
    return static_cast<int>(eventLists_.size()) - 1;
}

// Only a bad list index makes this fail; the number of events in a list is not held to a capacity.
int Demo::addEvent(int listIndex, float start, float length, float volume) {
    EventList* list = getEventList(listIndex);
    if (list == nullptr) return -1;
    list->addEvent(start, length, volume);
    return 0;
}

EventList* Demo::findEventList(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& list : eventLists_) {
        // The comparison is case-sensitive. Stored names are cut to 255 characters, so a longer
        // name passed in matches nothing.
        if (std::strcmp(list->getName(), name) == 0) return list.get();
    }
    return nullptr;
}

EventList* Demo::getEventList(int index) {
    if (index < 0 || index >= static_cast<int>(eventLists_.size())) return nullptr;
    return eventLists_[static_cast<std::size_t>(index)].get();
}

// Sets a limit and reserves nothing. Scenes already added stay even if the new limit is lower;
// further adds are then refused.
int Demo::allocScenes(int n) {
    if (n <= 0) return -1;
    sceneCapacity_ = n;
    return 0;
}

int Demo::addScene(const char* typeName, float start, float length) {
    if (static_cast<int>(scenes_.size()) >= sceneCapacity_) return -1;
    std::unique_ptr<scenes::Scene> scene = sceneFactory_.createScene(typeName);
    // A scene that could not be made takes no slot.
    if (!scene) return -1;
    // The context is set before the scene enters the schedule, so render never meets a scene
    // without one.
    scene->setContext(*this);
    scenes_.push_back(std::move(scene));
    // The three vectors grow together, so one index finds a scene, its start and its length;
    // render relies on that.
    sceneStart_.push_back(start);
    sceneLength_.push_back(length);
    return static_cast<int>(scenes_.size()) - 1;
}

scenes::Scene* Demo::getScene(int index) {
    if (index < 0 || index >= static_cast<int>(scenes_.size())) return nullptr;
    return scenes_[static_cast<std::size_t>(index)].get();
}

effects::Effect* Demo::createEffect(const char* typeName) {
    std::unique_ptr<effects::Effect> effect = effectFactory_.createEffect(typeName);
    if (!effect) return nullptr;
    effect->setContext(*this);
    effects_.push_back(std::move(effect));
    // The caller gets a borrowed pointer. It survives later additions, because a growing vector
    // moves the owning pointers and not the effects.
    return effects_.back().get();
}

void Demo::setAssets(const std::string& folder, gfx::AssetCache* cache) { assets_ = gfx::FolderAssets(folder, cache); }

void Demo::setDrawableSize(int width, int height) { setPicture(gfx::Picture::fit(width, height)); }

void Demo::setPicture(const gfx::Picture& picture) {
    picture_ = picture;
    renderTextures_.setScale(picture_.scale());
    // Lines and points no scene has sized yet are one picture pixel wide.
    if (!picture_.isUnscaled()) {
        glLineWidth(picture_.lineWidth(kDefaultLineWidth));
        glPointSize(picture_.lineWidth(kDefaultLineWidth));
    }
}

bool Demo::sceneOn(std::size_t i, double t) const {
    const double start = sceneStart_[i];
    const double end = start + static_cast<double>(sceneLength_[i]);
    return start <= t && t < end;
}

int Demo::render(float t) {
    if (motion_ == MotionMode::Grid) {
        // While a trail copies the frames, grid frames this frame passes
        // are drawn first, unseen, so the copy it shows is the one a 60 fps
        // run shows (the scaled weight of EffectMotionBlur covers the steps
        // beyond them; after a drawn grid frame of its last step the frame
        // itself copies nothing).
        const std::int64_t due = gridStepsThrough(t);
        const bool every = copyCatchUp_ == CopyCatchUp::Every;
        const bool onGrid = due > 0 && gridTime(due - 1) == t;
        const std::int64_t last = every && !onGrid ? due - 1 : due - 2;
        for (std::int64_t k = every ? nextGridStep_ : std::max(nextGridStep_, due - 2); k <= last; ++k) {
            const float before = gridTime(k);
            if (!copiesFrameAt(before)) continue;
            runState_.setFrameSteps(takeGridSteps(before));
            drawFrame(before, &scenes::Scene::draw);
        }
        runState_.setFrameSteps(takeGridSteps(t));
        return drawFrame(t, &scenes::Scene::draw);
    }
    runState_.setFrameSteps(1);
    return drawFrame(t, &scenes::Scene::render);
}

int Demo::eachSceneOn(float t, void (scenes::Scene::*call)(float)) {
    int count = 0;
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (sceneOn(i, t)) {
            (scenes_[i].get()->*call)(t);
            ++count;
        }
    }
    return count;
}

int Demo::takeGridSteps(float t) {
    int taken = 0;
    for (const std::int64_t due = gridStepsThrough(t); nextGridStep_ < due; ++nextGridStep_) {
        eachSceneOn(gridTime(nextGridStep_), &scenes::Scene::step);
        ++taken;
    }
    return taken;
}

int Demo::drawFrame(float t, void (scenes::Scene::*draw)(float)) {
    picture_.beginFrame();
    const int drawn = eachSceneOn(t, draw);
    picture_.endFrame();
    return drawn;
}

bool Demo::copiesFrameAt(float t) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (sceneOn(i, t) && scenes_[i]->copiesFrame(t)) return true;
    }
    return false;
}

bool Demo::copiesFrom(std::int64_t step, float t) const {
    if (copiesFrameAt(t)) return true;
    for (std::int64_t k = step, due = gridStepsThrough(t); k < due; ++k) {
        if (copiesFrameAt(gridTime(k))) return true;
    }
    return false;
}

void Demo::stepThrough(float t) {
    for (const std::int64_t due = gridStepsThrough(t); nextGridStep_ < due; ++nextGridStep_) {
        const float tk = gridTime(nextGridStep_);
        eachSceneOn(tk, &scenes::Scene::step);
        eachSceneOn(tk, &scenes::Scene::followCues);
    }
}

int Demo::advanceTo(float t, CopyReplay replay, const FrameTimes& frames) {
    if (motion_ != MotionMode::Grid) return 0;
    if (replay == CopyReplay::All) return replayCopies(t, frames);
    const std::int64_t target = gridStepsBefore(t);
    if (target <= nextGridStep_) return 0;
    // Drawn: the last frame that copied itself for later frames, with the
    // frames before it whose copies it shows again, and each scene's last
    // frame, for the drawing state a scene leaves behind for later frames
    // (shading, bound texture). Every other frame only steps.
    std::int64_t lastCopy = -1;
    std::vector<std::int64_t> lastOn(scenes_.size(), -1);
    for (std::int64_t k = nextGridStep_; k < target; ++k) {
        const float tk = gridTime(k);
        for (std::size_t i = 0; i < scenes_.size(); ++i) {
            if (!sceneOn(i, tk)) continue;
            lastOn[i] = k;
            if (scenes_[i]->copiesFrame(tk)) lastCopy = k;
        }
    }
    const std::int64_t copyFrom = lastCopy - (replay == CopyReplay::LastSixth ? kSeekFeedbackSteps : kFeedbackSteps);
    int drawn = 0;
    while (nextGridStep_ < target) {
        const std::int64_t k = nextGridStep_;
        const float tk = gridTime(k);
        if ((k >= copyFrom && k <= lastCopy) || std::find(lastOn.begin(), lastOn.end(), k) != lastOn.end()) {
            render(tk);  // the frame of a 60 fps run: this one step, then the drawing
            ++drawn;
            continue;
        }
        stepThrough(tk);
    }
    return drawn;
}

int Demo::replayCopies(float t, const FrameTimes& frames) {
    const auto at = [&](std::int64_t k) { return frames.at ? frames.at(k) : gridTime(k); };
    const std::int64_t first = frames.at ? frames.first : nextGridStep_;
    // An infinite t ends where the grid's count of steps does.
    const float until = std::fmin(t, gridTime(gridStepsBefore(t)));
    // Drawn: every frame whose drawing copies a frame for later ones, the
    // frame before each run of them (the state it leaves is what the first
    // copy is drawn over), and each scene's last frame (the drawing state it
    // leaves). Every other frame only steps.
    std::int64_t end = first;
    std::vector<std::int64_t> lastOn(scenes_.size(), -1);
    for (; at(end) < until; ++end) {
        for (std::size_t i = 0; i < scenes_.size(); ++i) {
            if (sceneOn(i, at(end))) lastOn[i] = end;
        }
    }
    int drawn = 0;
    bool copies = first < end && copiesFrom(nextGridStep_, at(first));
    for (std::int64_t k = first; k < end; ++k) {
        const float tk = at(k);
        const bool nextCopies = copiesFrom(gridStepsThrough(tk), at(k + 1));
        if (copies || nextCopies || std::find(lastOn.begin(), lastOn.end(), k) != lastOn.end()) {
            render(tk);
            ++drawn;
        } else {
            stepThrough(tk);
        }
        copies = nextCopies;
    }
    return drawn;
}

// Saves the projection matrix and leaves the modelview stack current, so callers can position
// things at once. Each call needs its popOverlay, or the projection stack fills up.
void Demo::pushOverlay(float w, float h) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    picture_.viewportWhole();
    glOrtho(-w / 2, w / 2, -h / 2, h / 2, static_cast<double>(kOverlayNear), kOverlayFar);
    glMatrixMode(GL_MODELVIEW);
}

void Demo::popOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Draws each axis in two halves from the origin, solid towards positive and dashed towards
// negative. It leaves the current colour blue and sets the line width to the default instead of
// restoring the caller's.
void Demo::drawAxes() {
    struct Axis {
        float r, g, b;
        float x, y, z;
    };
    static const Axis kAxes[] = {{1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1}};
    glLineWidth(picture_.lineWidth(kAxisLineWidth));
    for (const Axis& axis : kAxes) {
        glColor3f(axis.r, axis.g, axis.b);
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3f(axis.x * kAxisLength, axis.y * kAxisLength, axis.z * kAxisLength);
        glEnd();
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(picture_.stippleFactor(kAxisStippleFactor), kAxisStipple);
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3f(-axis.x * kAxisLength, -axis.y * kAxisLength, -axis.z * kAxisLength);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }
    glLineWidth(picture_.lineWidth(kDefaultLineWidth));
}

// glGetError clears the flag it returns, so an error raised by earlier code can surface here. The
// quit flag follows the latest call: Cancel sets it, another answer or an error-free check clears
// it.
int Demo::checkGlError(const char* where) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) {
        quitRequested_ = 0;
        return 0;
    }
    const char* suffix = "";
    switch (code) {
        case GL_INVALID_ENUM: suffix = ": Invalid Enum"; break;
        case GL_INVALID_VALUE: suffix = ": Invalid Value"; break;
        case GL_INVALID_OPERATION: suffix = ": Invalid Operation"; break;
        case GL_STACK_OVERFLOW: suffix = ": Stack Overflow"; break;
        case GL_STACK_UNDERFLOW: suffix = ": Stack Underflow"; break;
        case GL_OUT_OF_MEMORY: suffix = ": Out of memory"; break;
        default: break;
    }
    char message[kGlErrorMessageCapacity];
    // With where as "draw", an invalid enum reads "draw: Invalid Enum". An unlisted code leaves
    // where alone, and longer text is cut to fit.
    std::snprintf(message, sizeof message, "%s%s", where != nullptr ? where : "", suffix);
    const platform::MessageAnswer answer = platform::showMessageBox(
        kGlErrorCaption, message, platform::MessageButtons::RetryCancel, platform::MessageIcon::None);
    quitRequested_ = answer == platform::MessageAnswer::Cancel ? 1 : 0;
    return -1;
}

}  // namespace timeline
