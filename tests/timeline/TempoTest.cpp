// The beat grid: positions, steps and snapping at 120 BPM (a beat every
// 0.5 s, a bar every 2 s) with beat 0 at t = 1.
#include "timeline/Script.h"
#include "timeline/Tempo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Beat n falls at 1 + n * 0.5 s, and beats before t = 1 have negative n.
const timeline::Tempo kTempo{120.0, 1.0};

TEST(Tempo, PositionsCountBarsBeatsAndSixteenthsFromOne) {
    struct Case {
        double t;
        const char* position;
    };
    // At 12.75 s, 23.5 beats have passed: five bars of four, three beats and two sixteenths, and
    // counting from one gives 6.4.3. At 0.0 the beat is -2, the third of the bar before the first.
    const Case cases[] = {
        {1.0, "1.1.1"},    {1.124, "1.1.1"},  {1.125, "1.1.2"},  {1.5, "1.2.1"},
        {2.999, "1.4.4"},  {3.0, "2.1.1"},    {12.75, "6.4.3"},
        {0.99, "0.4.4"},   {0.0, "0.3.1"},    // before beat 0: bar 0
        {2.9999999, "2.1.1"},  // a hair before a line is on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(kTempo.position(c.t), c.position);
    }
}

TEST(Tempo, StepsGoToTheNextOrPreviousLineAndSnapToTheNearestBeat) {
    struct Case {
        double t;
        int steps;
        int beatsPerStep;
        double expected;
    };
    // Steps run from line to line, not by a fixed distance from t: with four beats a step, 3.1
    // goes back to 3.0, while 3.0, already on a line, goes back to 1.0.
    const Case cases[] = {
        {1.2, 1, 1, 1.5},  {1.5, 1, 1, 2.0},  {1.2, -1, 1, 1.0},  {1.5, -1, 1, 1.0},
        {1.5000000001, -1, 1, 1.0},  // on the line, not past it
        {1.2, 2, 1, 2.0},  {1.2, 1, 4, 3.0},  {3.0, -1, 4, 1.0},  {3.1, -1, 4, 3.0},
        {0.2, -1, 1, 0.0},  // before beat 0 the grid goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " by " << c.steps << " x " << c.beatsPerStep);
        EXPECT_NEAR(kTempo.stepFrom(c.t, c.steps, c.beatsPerStep), c.expected, 1e-9);
    }
    // The middle between the beats at 1.5 and 2.0 is 1.75, so these two fall on either side of it.
    EXPECT_DOUBLE_EQ(kTempo.nearestBeat(1.74), 1.5);
    EXPECT_DOUBLE_EQ(kTempo.nearestBeat(1.76), 2.0);
    EXPECT_DOUBLE_EQ(kTempo.nearestBeat(0.1), 0.0);
}

TEST(Tempo, OnlyAValidTempoOnTheRootCounts) {
    struct Case {
        const char* root;
        double bpm;
        double offset;
    };
    // A bad beat-offset discards a valid bpm too, as the last case shows. The text must be a
    // number as a whole, and 1e999 is beyond a double's range.
    const Case cases[] = {
        {"<script bpm=\"135\" beat-offset=\"0.040\">", 135.0, 0.04},
        {"<script bpm=\"90\">", 90.0, 0.0},
        {"<script>", 0.0, 0.0},
        {"<script bpm=\"0\">", 0.0, 0.0},
        {"<script bpm=\"-90\">", 0.0, 0.0},
        {"<script bpm=\"90x\">", 0.0, 0.0},
        {"<script bpm=\"1e999\">", 0.0, 0.0},
        {"<script bpm=\"90\" beat-offset=\"-1\">", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string text = std::string(c.root) + "<scenes/></script>";
        timeline::Script script;
        ASSERT_EQ(timeline::readScriptText(text.data(), text.size(), script).status, timeline::ScriptStatus::Ok);
        const timeline::Tempo tempo = timeline::tempoOf(script);
        EXPECT_EQ(tempo.known(), c.bpm > 0.0);
        EXPECT_DOUBLE_EQ(tempo.bpm, c.bpm);
        EXPECT_DOUBLE_EQ(tempo.offset, c.offset);
    }
}

}  // namespace
