// Recorded cues spliced into the script's text: the exact bytes written for
// each shape of list, the refusals, and the round trip (insert, then remove)
// giving the text back byte for byte, the bundled script's included.
#include "timeline/Script.h"
#include "timeline/ScriptSplice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Lists on lines of their own, in one line, empty, self-closing, and with
// CRLF line breaks; a comment and a CDATA section holding look-alike tags.
const char* const kScript =
    "<?xml version=\"1.0\"?>\n"
    "<!-- <eventlists><l name=\"fake\"/></eventlists> -->\n"
    "<script bpm=\"120\">\n"
    "  <eventlists num=\"5\">\n"
    "    <eventlist name=\"hits\" num=\"2\">\n"
    "      <event start=\"1.000\" length=\"0.100\" vol=\"1.00\"/>\n"
    "      <event start=\"3.000\" length=\"0.500\" vol=\"0.50\"/>\n"
    "    </eventlist>\n"
    "    <l name=\"inline\" num=\"1\"><e start=\"2\" length=\"1\"/></l>\n"
    "    <eventlist name=\"empty\" num=\"0\">\n"
    "    </eventlist>\n"
    "    <l name=\"closed\"/>\r\n"
    "    <l name=\"crlf\">\r\n      <e start=\"5\" length=\"1\"/>\r\n    </l>\r\n"
    "  </eventlists>\n"
    "  <scenes num=\"0\"><![CDATA[<l name=\"nope\">]]></scenes>\n"
    "</script>\n";

// Only the first occurrence of `from` is changed. When it is absent the test fails there, yet the
// text comes back unchanged, so the caller can still compare it. The text is taken by value, which
// lets calls nest, one edit on top of another, without touching the base.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each expected text is built by hand from the base script, so a stray space or a changed line
// break anywhere fails the case. The result is then parsed, and the event removed again, which has
// to lead back to the base.
TEST(ScriptSplice, InsertsOneEventInTimeOrderAndCorrectsTheCount) {
    const std::string hitsHead = "<eventlist name=\"hits\" num=\"2\">";
    const std::string hitsCount = "<eventlist name=\"hits\" num=\"3\">";
    struct Case {
        const char* name;
        std::size_t list;
        double start;
        double length;
        std::string expected;
    };
    const std::string base = kScript;
    // The second member counts the lists in document order: 0 hits, 1 inline, 2 empty, 3 closed, 4
    // crlf; the look-alikes in the comment and the CDATA section have no number. Times are written
    // with three decimals, so 2.0004 and 0.4996 become 2.000 and 0.500. A new event takes the
    // element name of its neighbours, `e` beside `e`, and `event` in a list that has none.
    const Case cases[] = {
        {"between two", 0, 2.0004, 0.4996,
         replaced(replaced(base, hitsHead, hitsCount), "vol=\"1.00\"/>\n",
                  "vol=\"1.00\"/>\n      <event start=\"2.000\" length=\"0.500\" vol=\"1.00\"/>\n")},
        {"first", 0, 0.25, 0.5,
         replaced(replaced(base, hitsHead, hitsCount), "      <event start=\"1.000\"",
                  "      <event start=\"0.250\" length=\"0.500\" vol=\"1.00\"/>\n      <event start=\"1.000\"")},
        {"last", 0, 3.5, 1.25,
         replaced(replaced(base, hitsHead, hitsCount), "vol=\"0.50\"/>\n",
                  "vol=\"0.50\"/>\n      <event start=\"3.500\" length=\"1.250\" vol=\"1.00\"/>\n")},
        {"on one line", 1, 0.5, 1.0,
         replaced(base, "<l name=\"inline\" num=\"1\"><e start",
                  "<l name=\"inline\" num=\"2\"><e start=\"0.500\" length=\"1.000\" vol=\"1.00\"/><e start")},
        {"empty", 2, 7.0, 1.0,
         replaced(base, "<eventlist name=\"empty\" num=\"0\">\n",
                  "<eventlist name=\"empty\" num=\"1\">\n      <event start=\"7.000\" length=\"1.000\" vol=\"1.00\"/>\n")},
        {"self-closing", 3, 7.0, 1.0,
         replaced(base, "<l name=\"closed\"/>",
                  "<l name=\"closed\"><event start=\"7.000\" length=\"1.000\" vol=\"1.00\"/></l>")},
        {"CRLF", 4, 6.0, 1.0,
         replaced(base, "<e start=\"5\" length=\"1\"/>\r\n",
                  "<e start=\"5\" length=\"1\"/>\r\n      <e start=\"6.000\" length=\"1.000\" vol=\"1.00\"/>\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const timeline::SpliceResult added = timeline::insertEvent(base, c.list, c.start, c.length, 1.0);
        ASSERT_TRUE(added.ok) << added.error;
        EXPECT_EQ(added.text, c.expected);
        // The loader reads the new event where it belongs, and the checker's count agrees.
        timeline::Script script;
        // A failed ASSERT leaves the whole test, so the cases after this one do not run; going on
        // with an unread script would only give follow-up errors.
        ASSERT_EQ(timeline::readScriptText(added.text.data(), added.text.size(), script).status,
                  timeline::ScriptStatus::Ok);
        const timeline::ScriptEventList& list = script.eventLists.at(c.list);
        // The lists closed and crlf declare no num, and the expected texts show that the insert
        // adds none.
        if (list.declaredEvents.present) {
            EXPECT_EQ(list.declaredEvents.value, static_cast<int>(list.events.size()));
        }
        // Starts must rise strictly. The loop begins at the second event, so a list holding one
        // event has nothing to compare.
        for (std::size_t i = 1; i < list.events.size(); ++i) EXPECT_LT(list.events[i - 1].start, list.events[i].start);

        // The removal uses the times the insert reports, not those asked for: in the first case
        // the text holds 2.000 and 0.500, not 2.0004 and 0.4996.
        const timeline::SpliceResult removed = timeline::removeEvent(added.text, c.list, added.start, added.length);
        ASSERT_TRUE(removed.ok) << removed.error;
        // The name is a char pointer, and comparing it with a literal directly would compare
        // addresses, hence the string.
        if (std::string(c.name) != "self-closing") {  // that one stays open, empty
            EXPECT_EQ(removed.text, base);
        }
    }
}

// Each case names a fragment its reason must contain. The two calls at the end mark the borders:
// an event from 1.1 to 3.0 just fits between its neighbours in hits, and removing one that the
// list does not hold is refused.
TEST(ScriptSplice, RefusesOverlapsShortEventsAndTextsWithoutTheList) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t list;
        double start;
        double length;
        const char* error;
    };
    // An event at 2.9 of length 0.2 would end at 3.1, inside the one starting at 3.000. The
    // covering case meets both events, so its fragment names neither. A length of 0.0004 is 0.000
    // when written with three decimals. List 5 is one past the last, and the cases at 9.0 lie
    // clear of every event, so the list or the text must be what is refused.
    const Case cases[] = {
        {"starting inside", kScript, 0, 1.05, 0.5, "overlaps the one at 1.000-1.100 s"},
        {"ending inside", kScript, 0, 2.9, 0.2, "overlaps the one at 3.000-3.500 s"},
        {"covering", kScript, 0, 0.5, 4.0, "overlaps"},
        {"inside, one line", kScript, 1, 2.5, 0.1, "overlaps the one at 2.000-3.000 s"},
        {"nothing held", kScript, 0, 2.0, 0.0004, "too short"},
        {"no such list", kScript, 5, 9.0, 1.0, "no such event list"},
        {"not XML", "<script><eventlists><l>", 0, 9.0, 1.0, "not well-formed"},
        {"no lists", "<script><scenes/></script>", 0, 9.0, 1.0, "no such event list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const timeline::SpliceResult result = timeline::insertEvent(c.text, c.list, c.start, c.length, 1.0);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        // A reason has to fit on one line.
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
    // Touching either neighbour is no overlap.
    EXPECT_TRUE(timeline::insertEvent(kScript, 0, 1.1, 1.9, 1.0).ok);
    EXPECT_FALSE(timeline::removeEvent(kScript, 0, 2.0, 0.5).ok);
}

// Texts mangled a byte at a time (cut, doubled, replaced by markup): an
// insert into any of them either is refused with a reason or gives a
// well-formed script whose list holds one event more.
TEST(ScriptSplice, MangledTextsAreRefusedOrSplicedWhole) {
    // The seed is fixed and the raw output is reduced with %, since the standard fixes this
    // engine's sequence but not the results of its distributions. A failing round therefore fails
    // again on the next run.
    std::mt19937 random(39);
    const std::string marks = "<>/=\"' \n!-?[]&e";
    int spliced = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = kScript;
        // One, two or three changes in turn: round 0 makes one, round 2 makes three. Together they
        // erase at most 24 bytes, so the text never becomes empty and the remainder by its size
        // stays defined.
        for (int change = 0; change < 1 + round % 3; ++change) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text.erase(at, 1 + random() % 8); break;
                case 1: text.insert(at, text.substr(at, 1 + random() % 8)); break;
                default: text[at] = marks[random() % marks.size()]; break;
            }
        }
        // Index 5 lies past the last list of the unmangled script, so unknown lists are tried as
        // well.
        const std::size_t list = random() % 6;
        // The unmangled lists end at 6 s at the latest, so a start of 40 or more is normally free
        // and a refusal comes from the mangling or the index.
        const timeline::SpliceResult result = timeline::insertEvent(text, list, 40.0 + round, 0.5, 1.0);
        if (!result.ok) {
            EXPECT_FALSE(result.error.empty());
            continue;
        }
        ++spliced;
        timeline::Script before, after;
        ASSERT_EQ(timeline::readScriptText(text.data(), text.size(), before).status, timeline::ScriptStatus::Ok);
        ASSERT_EQ(timeline::readScriptText(result.text.data(), result.text.size(), after).status,
                  timeline::ScriptStatus::Ok)
            << result.text;
        // The indexing below does not check its bounds, so the index is checked first.
        ASSERT_LT(list, after.eventLists.size());
        EXPECT_EQ(after.eventLists[list].events.size(), before.eventLists[list].events.size() + 1) << result.text;
        const timeline::SpliceResult removed = timeline::removeEvent(result.text, list, result.start, result.length);
        ASSERT_TRUE(removed.ok) << removed.error;
        ASSERT_EQ(timeline::readScriptText(removed.text.data(), removed.text.size(), after).status,
                  timeline::ScriptStatus::Ok);
        // Only the number of events is compared, not the bytes, because a list that was
        // self-closing stays open after the removal.
        EXPECT_EQ(after.eventLists[list].events.size(), before.eventLists[list].events.size());
    }
    // Refusing every text would pass the loop above without one splice being checked; this floor
    // rules that out.
    EXPECT_GT(spliced, 100);  // the mangling left many texts to splice into
}

TEST(ScriptSplice, TheBundledScriptGetsOneLineAndGivesItBack) {
    // Binary mode keeps the line breaks as they are in the file, which the size and the byte
    // comparison below depend on.
    std::ifstream in(std::string(MORUN_SOURCE_DIR) + "/data/script.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string original = bytes.str();
    timeline::Script script;
    ASSERT_EQ(timeline::readScriptText(original.data(), original.size(), script).status, timeline::ScriptStatus::Ok);
    for (std::size_t i = 0; i < script.eventLists.size(); ++i) {
        SCOPED_TRACE(script.eventLists[i].name);
        // Past the track's end only "always" has an event.
        const timeline::SpliceResult added = timeline::insertEvent(original, i, 500.0, 0.25, 1.0);
        if (script.eventLists[i].name == "always") {
            EXPECT_FALSE(added.ok);
            continue;
        }
        ASSERT_TRUE(added.ok) << added.error;
        // One line more, and the count's digits.
        const std::string line = "\n      <event start=\"500.000\" length=\"0.250\" vol=\"1.00\"/>";
        // The count grows by a digit only at a power of ten: from 9 events to 10 it is one byte
        // longer, from 10 to 11 it is not.
        const std::size_t digits = std::to_string(script.eventLists[i].events.size() + 1).size() -
                                   std::to_string(script.eventLists[i].events.size()).size();
        EXPECT_EQ(added.text.size(), original.size() + line.size() + digits);
        // At 500 s the new event comes after all others, so its line must stand right before the
        // closing tag.
        EXPECT_NE(added.text.find(line + "\n    </eventlist>"), std::string::npos);
        const timeline::SpliceResult removed = timeline::removeEvent(added.text, i, 500.0, 0.25);
        ASSERT_TRUE(removed.ok) << removed.error;
        // Compared inside EXPECT_TRUE, a mismatch does not print both scripts in full.
        EXPECT_TRUE(removed.text == original);
    }
}

}  // namespace
