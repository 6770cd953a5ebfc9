#include "timeline/EventList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using timeline::EventList;

namespace {

struct Query {
    float t;
    int expected;
    int cursorAfter;
};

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
    runQueries(list, {{0.5f, -1, 0}, {1.0f, 0, 0}, {1.5f, 0, 0}, {2.5f, -1, 0}, {3.0f, 1, 1},
                      {3.5f, 1, 1}, {4.5f, -1, 1}});
}

TEST(EventList, LateStartFindsTheStartedNextEventAtOnce) {
    EventList list = makeList({{1, 1}, {3, 1}});
    runQueries(list, {{3.5f, 1, 1}});
}

TEST(EventList, JumpPastSeveralEventsCatchesUpOneEventPerCall) {
    EventList list = makeList({{0, 1}, {2, 1}, {4, 1}});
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
    runQueries(list, {{3.2f, 1, 1}, {1.5f, -1, 1}});  // time going back is not supported
}

TEST(EventList, NamesAreCutAt255Characters) {
    EventList list;
    const std::string longName(300, 'x');
    list.setName(longName.c_str());
    EXPECT_EQ(std::string(list.getName()), std::string(255, 'x'));
}
