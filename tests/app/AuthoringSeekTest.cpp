// Seeks of the authoring mode on the bundled production: after a seek, by
// the seek keys or at once, the frame at the target is the picture a run
// that played on to it shows.
#include "app/Authoring.h"
#include "app/GlWindow.h"
#include "app/PlaybackClock.h"
#include "app/Session.h"
#include "support/GridProduction.h"
#include "timeline/Demo.h"
#include "timeline/Motion.h"
#include "timeline/Production.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using timeline::gridTime;

constexpr double kTrackSeconds = 200.0;

class AuthoringSeek : public testsupport::GridProductionTest {
protected:
    void SetUp() override {
        GridProductionTest::SetUp();
        if (HasFatalFailure()) return;
        auto scripted = app::makeSilentAuthoringClock(kTrackSeconds, [this] { return now_; });
        clock_ = scripted.get();
        session_.setClock(std::move(scripted));
        authoring_ = std::make_unique<app::Authoring>(session_, *clock_, app::productionHooks(production_));
    }
    // One frame of the session at the clock's t, read back.
    std::vector<std::uint8_t> sessionFrame() {
        EXPECT_EQ(session_.frameStep(), 1);
        return testsupport::readPixels(0, 0, timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    }
    // What a run that drew every grid frame from `from` shows at grid frame `to`.
    std::vector<std::uint8_t> playedFrame(std::int64_t from, std::int64_t to) {
        production_.rebuild();
        production_.demo().advanceTo(gridTime(from));
        for (std::int64_t k = from; k < to; ++k) production_.demo().render(gridTime(k));
        production_.demo().render(gridTime(to));
        return testsupport::readPixels(0, 0, timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    }

    app::Session session_{production_};
    app::AuthoringClock* clock_ = nullptr;
    std::unique_ptr<app::Authoring> authoring_;
    double now_ = 100.0;
};

// Targets in the scroller's first second (its fade and the main scene's
// stepped motion) and inside a trail (within a mean of 0.5/255: the trail's
// 8-bit copies round the frames before the half second drawn for it), each
// reached from a run that played elsewhere: by seekTo, and by a seek key
// whose rebuild comes once the keys rest.
TEST_F(AuthoringSeek, ASeekLandsOnThePictureOfARunThatPlayedToTheTarget) {
    struct Case {
        std::int64_t from, to;  // the played run draws grid frames from .. to
        double meanLimit;
        const char* what;
    };
    const Case cases[] = {
        {48 * 60, 50 * 60 + 3, 0.0, "the scroller's first second"},
        {77 * 60, 81 * 60 + 7, 0.5, "inside the first trail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> played = playedFrame(c.from, c.to);
        const double target = gridTime(c.to);

        clock_->pause();
        authoring_->seekTo(20.0);
        sessionFrame();
        authoring_->seekTo(target);
        EXPECT_EQ(production_.demo().gridStepsTaken(), c.to);
        EXPECT_LE(testsupport::pictureDifference(sessionFrame(), played).mean, c.meanLimit) << "after seekTo";

        // Ten seconds back by key, then the rest of the way with seekTo's
        // clock: the key's rebuild takes the motion to where the clock is.
        authoring_->seekTo(target + 10.0);
        sessionFrame();
        app::KeyPress press;
        press.key = app::kKeyBack;
        press.shift = true;
        authoring_->handleKey(press);
        EXPECT_TRUE(authoring_->rebuildPending());
        authoring_->beforeFrame(now_);  // the key seen
        now_ += app::kSeekRest;
        authoring_->beforeFrame(now_);  // and rested
        EXPECT_FALSE(authoring_->rebuildPending());
        EXPECT_FLOAT_EQ(static_cast<float>(authoring_->time()), static_cast<float>(target));
        EXPECT_LE(testsupport::pictureDifference(sessionFrame(), played).mean, c.meanLimit) << "after a seek key";
    }
}

}  // namespace
