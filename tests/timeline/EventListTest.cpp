/*
 * Pins down two ways of asking an event list what is on at a time. getCurrentEvent() walks a
 * cursor forward during playback, so its answer depends on the calls before it; eventAt() answers
 * for any time and leaves the cursor alone. The playback tests run ordered queries and check
 * answer and cursor together. The eventAt() tests compare it with a plain search over every event,
 * at times chosen around each edge.
 */
#include "timeline/EventList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using timeline::EventList;

namespace {

// One step of a playback sequence. The steps depend on their order, because each starts from the
// cursor the previous one left.
struct Query {
    float t;
    int expected;
    int cursorAfter;
};

// Pairs are start and length, not start and end, and are added in the order given, so a test can
// also build an unsorted list.
EventList makeList(std::initializer_list<std::pair<float, float>> events) {
    EventList list;
    for (const auto& [start, length] : events) list.addEvent(start, length, 1.0f);
    return list;
}

void runQueries(EventList& list, const std::vector<Query>& queries) {
    for (const Query& q : queries) {
        EXPECT_EQ(list.getCurrentEvent(q.t), q.expected) << "t = " << q.t;
        EXPECT_EQ(list.getCursor(), q.cursorAfter) << "t = " << q.t;
    }
}

}  // namespace

TEST(EventList, AnswersInTimeOrderWithForwardCursor) {
    EventList list = makeList({{1, 1}, {3, 1}});
    // The events cover 1 to 2 and 3 to 4. In the gap at 2.5 the answer is -1 but the cursor stays
    // on 0; it moves only once event 1 has started, at 3.0.
    runQueries(list, {{0.5f, -1, 0}, {1.0f, 0, 0}, {1.5f, 0, 0}, {2.5f, -1, 0}, {3.0f, 1, 1},
                      {3.5f, 1, 1}, {4.5f, -1, 1}});
}

TEST(EventList, LateStartFindsTheStartedNextEventAtOnce) {
    EventList list = makeList({{1, 1}, {3, 1}});
    runQueries(list, {{3.5f, 1, 1}});
}

TEST(EventList, JumpPastSeveralEventsCatchesUpOneEventPerCall) {
    EventList list = makeList({{0, 1}, {2, 1}, {4, 1}});
    // A call moves the cursor by one event at most. At 4.5 it goes from 0 to 1 and answers 1,
    // although that event ended at 3; the next call, at 4.52, reaches event 2.
    runQueries(list, {{4.5f, 1, 1}, {4.52f, 2, 2}, {4.6f, 2, 2}, {5.5f, -1, 2}});
}

TEST(EventList, EndOfAnEventIsExcluded) {
    // At t equal to an event's end the event is over; an event that starts
    // exactly there becomes current, otherwise nothing is.
    EventList gap = makeList({{1, 1}, {3, 1}});
    runQueries(gap, {{1.5f, 0, 0}, {2.0f, -1, 0}});
    EventList adjacent = makeList({{1, 1}, {2, 1}});
    runQueries(adjacent, {{1.5f, 0, 0}, {2.0f, 1, 1}, {3.0f, -1, 1}});
}

TEST(EventList, EmptyListAndTimeBeforeTheCursorAnswerNone) {
    EventList empty;
    EXPECT_EQ(empty.getCurrentEvent(0.0f), -1);
    EXPECT_EQ(empty.getCurrentEvent(100.0f), -1);
    EventList list = makeList({{1, 1}, {3, 1}});
    // At 3.2 the cursor reaches event 1. Event 0 holds 1.5, but it now lies behind the cursor, so
    // the answer is -1.
    runQueries(list, {{3.2f, 1, 1}, {1.5f, -1, 1}});  // time going back is not supported
}

TEST(EventList, NamesAreCutAt255Characters) {
    EventList list;
    const std::string longName(300, 'x');
    list.setName(longName.c_str());
    EXPECT_EQ(std::string(list.getName()), std::string(255, 'x'));
}

namespace {

// The first event (script order) holding t, by looking at every one.
int firstHolding(const EventList& list, float t) {
    for (int i = 0; i < list.getCount(); ++i) {
        // Comparisons with NaN are false, so a NaN time or start matches nothing. Where events
        // overlap the lowest index wins: with 0 to 10 and 5 to 6, t = 5.5 answers 0.
        if (t >= list.getStart(i) && t < list.getStart(i) + list.getLength(i)) return i;
    }
    return -1;
}

// Each start and end, a hair either side of them, midpoints, far outside.
std::vector<float> probeTimes(const EventList& list) {
    std::vector<float> times{-1.0e9f, 1.0e9f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < list.getCount(); ++i) {
        const float start = list.getStart(i);
        const float end = start + list.getLength(i);
        for (float edge : {start, end}) {
            times.push_back(edge);
            // One float step to either side is the closest a probe can get, so an edge wrongly
            // included or excluded cannot slip between probes.
            times.push_back(std::nextafter(edge, -1.0e30f));
            times.push_back(std::nextafter(edge, 1.0e30f));
        }
        times.push_back(start + (end - start) / 2.0f);
    }
    return times;
}

}  // namespace

TEST(EventList, EventAtAnswersAnyTimeWithoutMovingTheCursor) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<float, float>> events;
    };
    // Lengths of 0 and below never hold a time but still count as indexes: with {1, 0} before {1,
    // 1}, t = 1 answers 1, not 0.
    const Case cases[] = {
        {"empty", {}},
        {"one", {{2, 1}}},
        {"gaps", {{0, 1}, {2, 1}, {4, 1}, {8, 0.5f}}},
        {"adjacent", {{1, 1}, {2, 1}, {3, 1}}},
        {"lengths of 0 and below", {{1, 0}, {1, 1}, {3, -1}, {3.5f, 1}}},
        {"music-clock times", {{49.765f, 0.1f}, {49.865f, 0.1f}, {135.151f, 0.2f}}},
        // Lists the checker reports: answered by looking at every event.
        {"out of order", {{4, 1}, {0, 1}, {2, 1}}},
        {"overlapping", {{0, 10}, {5, 1}, {12, 1}}},
        {"negative length reaching back", {{5, -1}, {4.5f, 0.25f}}},
        {"NaN start", {{0, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList list = makeList(c.events);
        // A cursor moved forward first: eventAt neither reads nor moves it.
        if (list.getCount() > 1) {
            // Asking at the second event's start takes the cursor off 0 in the ordered lists, so
            // an eventAt() that relied on or reset it would be noticed.
            list.getCurrentEvent(list.getStart(1));
        }
        const int cursor = list.getCursor();
        for (float t : probeTimes(list)) {
            EXPECT_EQ(list.eventAt(t), firstHolding(list, t)) << "t = " << t;
        }
        EXPECT_EQ(list.getCursor(), cursor);
    }
}

TEST(EventList, EventAtReachesBackBehindTheCursor) {
    EventList list = makeList({{0, 1}, {2, 1}, {4, 1}});
    // Playback ends with the cursor on the last event, so the lookups below at 0.5 and 2.5 have to
    // reach behind it; 3.5 falls in the gap between 3 and 4.
    runQueries(list, {{2.5f, 1, 1}, {4.5f, 2, 2}});
    EXPECT_EQ(list.eventAt(0.5f), 0);
    EXPECT_EQ(list.eventAt(2.5f), 1);
    EXPECT_EQ(list.eventAt(3.5f), -1);
    EXPECT_EQ(list.getCurrentEvent(0.5f), -1);  // the playback cursor never goes back
}
