// The values one run of a timeline shares between all objects of a class (a
// scene class's memory from frame to frame, the motion blurs' fixed copy)
// and the random sequence they all draw from. The timeline makes one with
// itself, so a fresh timeline starts every one of them afresh: nothing has
// to be put back by hand, and a class that adds shared values gets them
// fresh with every timeline by asking for them here.
#pragma once

#include "gfx/Random.h"
#include "platform/ReadBack.h"

#include <memory>
#include <vector>

namespace render {

class RunState {
public:
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    gfx::Random& random() { return random_; }

    // How many motion steps the frame being drawn took (timeline/Motion.h):
    // 1 for every frame stepped per frame, 0 to many on the 60 Hz grid. Frame
    // copies (effects that show earlier frames again) follow it, so that their
    // look keeps to t and not to the frame rate.
    int frameSteps() const { return frameSteps_; }
    void setFrameSteps(int steps) { frameSteps_ = steps; }

    // Whether additive particles leave out their fragments on pixels already
    // saturated (gfx::SaturationSkippingDraw: the same bytes, with the picture
    // read back during the frame). On where that read-back is cheap.
    bool skipSaturatedFragments() const { return skipSaturated_; }
    void setSkipSaturatedFragments(bool skip) { skipSaturated_ = skip; }

    // The one T of this run (a class's struct of shared values), made with
    // its default member values when first asked for and kept until the run
    // ends. The first ask allocates; later ones only look it up.
    template <class T>
    T& shared() {
        const void* const key = keyOf<T>();
        for (const Entry& entry : entries_) {
            if (entry.key == key) return static_cast<Held<T>&>(*entry.held).value;
        }
        auto held = std::make_unique<Held<T>>();
        T& value = held->value;
        entries_.push_back(Entry{key, std::move(held)});
        return value;
    }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Held : Holder {
        T value{};
    };
    struct Entry {
        const void* key;
        std::unique_ptr<Holder> held;
    };
    // One address per type, the same in every unit.
    template <class T>
    static const void* keyOf() {
        static const char key = 0;
        return &key;
    }

    gfx::Random random_;
    int frameSteps_ = 1;
    bool skipSaturated_ = platform::pixelReadBackIsCheap();
    std::vector<Entry> entries_;
};

}  // namespace render
