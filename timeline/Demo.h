// The central timeline object: the named event lists, the scene schedule,
// the two factories, the shared render textures, the values its run shares
// between objects of a class, the production's files its scenes read, and
// the drawing context its scenes and effects draw through (overlay
// projection, axes, GL error check).
//
// Tables are filled once by the script loader and never shrink. An add beyond
// a table's capacity is refused with -1, so a script whose counts lie can
// never write past a table.
#pragma once

#include "effects/EffectFactory.h"
#include "gfx/AssetCache.h"
#include "gfx/Picture.h"
#include "render/DrawContext.h"
#include "render/RenderTextureTable.h"
#include "render/RunState.h"
#include "scenes/SceneFactory.h"
#include "timeline/EventList.h"
#include "timeline/Motion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace effects {
class Effect;
}
namespace scenes {
class Scene;
}

namespace timeline {

// The frames of a run, as its frame clock gives them: frame k (from `first`
// on) at `at`(k). Without `at`: the 60 Hz grid's frames.
struct FrameTimes {
    std::int64_t first = 0;
    std::function<float(std::int64_t)> at;
};

class Demo final : public render::DrawContext {
public:
    static constexpr int kDefaultWidth = 640;   // the picture, in picture pixels
    static constexpr int kDefaultHeight = 480;

    // Either size <= 0 gives 640 x 480.
    Demo(int width, int height);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    int getHeight() const override { return height_; }
    int getWidth() const override { return width_; }

    // Event lists. The capacity is set once (a negative n counts as 0).
    void allocEventLists(int n);
    int addEventList(const char* name);  // index, or -1 (table full)
    int addEvent(int listIndex, float start, float length, float volume);  // 0, or -1
    EventList* findEventList(const char* name);  // first exact match, or null
    EventList* getEventList(int index);          // null out of range
    int getEventListCount() const { return static_cast<int>(eventLists_.size()); }
    int getEventListCapacity() const { return eventListCapacity_; }

    // Scene schedule. allocScenes: -1 for n <= 0 (nothing changes), else 0.
    int allocScenes(int n);
    // Slot index, or -1 when the schedule is full or the scene can't be made.
    // The scene draws through this Demo.
    int addScene(const char* typeName, float start, float length);
    scenes::Scene* getScene(int index);  // null out of range
    int getSceneCount() const { return static_cast<int>(scenes_.size()); }
    int getSceneCapacity() const { return sceneCapacity_; }
    float getSceneStart(int index) const { return sceneStart_[index]; }
    float getSceneLength(int index) const { return sceneLength_[index]; }

    // A new effect, owned by the Demo for the whole run, drawing through it.
    effects::Effect* createEffect(const char* typeName);

    // Where its scenes read the production's files: the folder, and the
    // cache they are read through (null: straight from the files). Set by
    // whoever builds the timeline (timeline::Production) before any scene
    // is added; without it the files are read from the working directory.
    void setAssets(const std::string& folder, gfx::AssetCache* cache);

    // Where the picture lies in the drawable, in window pixels. A new
    // drawable size refits the picture (largest 4:3, centred) and resizes the
    // render textures to the new scale.
    void setDrawableSize(int width, int height);
    // Places the picture as given (the low-resolution presentation).
    void setPicture(const gfx::Picture& picture);
    const gfx::Picture& picture() const override { return picture_; }

    // How the scenes' motion advances (timeline/Motion.h). A timeline made
    // alone steps per frame; the production gives each build the run's mode.
    void setMotion(MotionMode mode) { motion_ = mode; }
    MotionMode motion() const { return motion_; }
    // The grid frames a frame draws for a trail's copy (the live run's
    // unless set).
    void setCopyCatchUp(CopyCatchUp catchUp) { copyCatchUp_ = catchUp; }

    // One frame at t: renders every scene whose window start <= t < start +
    // length (the sum in double precision), in script order; returns how
    // many were drawn. Per frame, each scene steps and draws in turn; on the
    // grid, every grid step up to t not yet taken is taken first (each by the
    // scenes on at its own time), then the scenes on at t draw (a frame of
    // several steps while a frame copy is made first draws, unseen, the
    // grid frames the copy catch-up asks for).
    // The frame starts with the bars cleared and the viewport on the picture.
    int render(float t);

    // On the grid: takes every grid step before t not yet taken, as the
    // frames of a 60 fps run would, without drawing them, except the frames
    // later pictures can still show: those that copy themselves for later
    // frames (a trail's copies; `replay` says which, timeline/Motion.h), and
    // each scene's last frame (the drawing state it leaves). With every
    // copy, the frames are those of `frames` from its first one, each drawn
    // as render(t) draws it, so the copies are made as that run makes them
    // (at another rate than 60 fps, a frame that passes several steps or a
    // copy that starts between two grid times copies what the 60 fps one
    // does not).
    // The next render(t) then draws the picture a run that drew every frame
    // shows at t (with CopyReplay::All byte for byte). Per frame it does
    // nothing (a frame's steps belong to the frame rate of the run that draws
    // it). Returns how many frames it drew.
    int advanceTo(float t, CopyReplay replay = CopyReplay::LastThird, const FrameTimes& frames = {});
    // Grid steps taken so far (the grid times passed).
    std::int64_t gridStepsTaken() const { return nextGridStep_; }
    // The frames drawn before the last frame copy with CopyReplay::LastThird:
    // a third of a second, over which a trail of weight 0.5 per frame fades
    // to 2^-20.
    static constexpr std::int64_t kFeedbackSteps = kGridRate / 3;
    // With CopyReplay::LastSixth, enough for a seek, whose picture may differ
    // from a continuous run's by what the trail's 8-bit copies round (at most
    // one level where weight 2^-10 of the frames before is left out): a sixth
    // of a second, so a seek into a trail draws half as many frames.
    static constexpr std::int64_t kSeekFeedbackSteps = kGridRate / 6;

    // The drawing context (render/DrawContext.h).
    void pushOverlay(float w, float h) override;
    void popOverlay() override;
    void drawAxes() override;
    int checkGlError(const char* where) override;
    int quitRequested() const { return quitRequested_; }

    render::RenderTextureTable& renderTextures() override { return renderTextures_; }
    // Made with the Demo: a fresh timeline is a fresh run.
    render::RunState& runState() override { return runState_; }
    gfx::AssetSource& assets() override { return assets_; }

private:
    bool sceneOn(std::size_t i, double t) const;
    // Calls `call`(t) on every scene on at t, in script order; how many.
    int eachSceneOn(float t, void (scenes::Scene::*call)(float));
    // The grid steps up to t not yet taken (each by the scenes on at its
    // own time); how many.
    int takeGridSteps(float t);
    // One frame: the bars cleared, `draw` of each scene on at t.
    int drawFrame(float t, void (scenes::Scene::*draw)(float));
    // Whether a frame at t copies itself for later frames.
    bool copiesFrameAt(float t) const;
    // Whether render(t), with the grid steps from `step` on not yet taken,
    // may copy a frame: at a grid time it passes or at t.
    bool copiesFrom(std::int64_t step, float t) const;
    // The grid steps up to t not yet taken, without drawing, the event
    // lists' cursors moved as drawn frames move them.
    void stepThrough(float t);
    // advanceTo with every copy, over the frames of `frames`.
    int replayCopies(float t, const FrameTimes& frames);

    MotionMode motion_ = MotionMode::Frames;
    CopyCatchUp copyCatchUp_ = CopyCatchUp::OneBeforeLast;
    std::int64_t nextGridStep_ = 0;
    int height_;
    int width_;
    render::RunState runState_;
    gfx::FolderAssets assets_;
    int eventListCapacity_ = 0;
    std::vector<std::unique_ptr<EventList>> eventLists_;
    int sceneCapacity_ = 0;
    std::vector<std::unique_ptr<scenes::Scene>> scenes_;
    std::vector<float> sceneStart_;
    std::vector<float> sceneLength_;
    scenes::SceneFactory sceneFactory_;
    effects::EffectFactory effectFactory_;
    render::RenderTextureTable renderTextures_;
    gfx::Picture picture_;
    std::vector<std::unique_ptr<effects::Effect>> effects_;
    int quitRequested_ = 0;
};

}  // namespace timeline
