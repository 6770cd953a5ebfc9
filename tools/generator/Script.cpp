// script.xml: the timeline. Event lists come from the arrangement's drum
// hits, so every cue sits on a beat of the track; scenes are read, initialised
// and drawn in the order written here.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "generator/Arrangement.h"
#include "generator/Production.h"
#include "generator/Timing.h"

namespace gen {

namespace {

// Scenes that run for the whole production end after the track has.
constexpr double kProductionEnd = 210.0;
// The scroller's strip enters at this time (the scene scrolls from it).
constexpr double kScrollerStart = 49.765;
constexpr double kCueLength = 0.1;      // a hit: long enough for a few frames
constexpr double kZoomCueLength = 0.05;
constexpr double kAccentLength = 0.12;
constexpr double kSnareFlashLength = 0.08;

struct Event {
    double start, length, volume;
};
struct List {
    std::string name;
    std::vector<Event> events;
};

double partStart(int part) { return beatTime(partStartBeat(part)); }
double partEnd(int part) { return beatTime(partStartBeat(part + 1)); }

std::vector<Event> hitsOf(Hit kind, double length, double from, double to) {
    std::vector<Event> events;
    for (const DrumHit& h : drumHits()) {
        const double t = beatTime(h.beat);
        if (h.kind == kind && t >= from && t < to) events.push_back({t, length, h.velocity});
    }
    return events;
}

std::vector<List> eventLists() {
    const int partCount = static_cast<int>(parts().size());
    const int lastBeat = totalBeats();
    std::vector<List> lists;

    lists.push_back({"always", {{0.0, 1000.0, 1.0}}});

    // Camera roll kicks: every snare.
    lists.push_back({"snares", hitsOf(Hit::Snare, kCueLength, 0.0, kProductionEnd)});

    // Overlay flashes: every downbeat, every half bar in the two climaxes.
    {
        List bars{"bars", {}};
        for (int beat = 0; beat < lastBeat; beat += 2) {
            int part = 0;
            while (part + 1 < partCount && partStartBeat(part + 1) <= beat) ++part;
            const bool downbeat = beat % kBeatsPerBar == 0;
            if (downbeat || part == 11 || part == 13) bars.events.push_back({beatTime(beat), kCueLength, downbeat ? 1.0 : 0.6});
        }
        lists.push_back(bars);
    }

    // Zoom resets: every half bar once the zoom starts to grow (drop on).
    {
        List half{"halfbars", {}};
        for (int beat = partStartBeat(8); beatTime(beat) < kProductionEnd; beat += 2)
            half.events.push_back({beatTime(beat), kZoomCueLength, 1.0});
        lists.push_back(half);
    }

    // The scroller lights up on every kick (and on the breakdown's pulse).
    {
        List kicks{"kicks", {}};
        for (const DrumHit& h : drumHits()) {
            const double t = beatTime(h.beat);
            if ((h.kind == Hit::Kick || h.kind == Hit::Pulse) && t >= kScrollerStart && t < partEnd(7))
                kicks.events.push_back({t, kCueLength, h.velocity});
        }
        lists.push_back(kicks);
    }

    lists.push_back({"accents", hitsOf(Hit::Crash, kAccentLength, 0.0, kProductionEnd)});

    {
        List snareFlash{"snareflash", hitsOf(Hit::Snare, kSnareFlashLength, partStart(11), partEnd(11))};
        for (const Event& e : hitsOf(Hit::Snare, kSnareFlashLength, partStart(13), partEnd(13))) snareFlash.events.push_back(e);
        lists.push_back(snareFlash);
    }

    // Motion-blur trails through the two rolling parts.
    {
        List trails{"trails", {}};
        for (int part : {6, 12}) trails.events.push_back({partStart(part), partEnd(part) - partStart(part) - 0.05, 1.0});
        lists.push_back(trails);
    }

    // The weird-blur break: the two beats in which the drums stop.
    lists.push_back({"break", {{beatTime(partStartBeat(10) - 2), 2 * kBeatSeconds - 0.05, 1.0}}});
    return lists;
}

class Xml {
public:
    void line(int indent, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text_.append(static_cast<size_t>(indent) * 2, ' ');
        text_ += buffer;
        text_ += '\n';
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

struct Param {
    const char* text;  // the attributes after the name, written as they stand
    const char* name;
};
struct EffectSpec {
    const char* name;
    const char* type;
    const char* eventList;
    std::vector<Param> params;
};
struct SceneSpec {
    const char* name;
    const char* type;
    double start, length;
    std::vector<EffectSpec> effects;
};

// Cue effects are read by their scene, never drawn; their colour and blend
// are set to something that would draw nothing all the same.
const std::vector<Param> kSilentFlash = {{"r=\"0\" g=\"0\" b=\"0\" a=\"0\"", "color"},
                                         {"src=\"GL_ZERO\" dst=\"GL_ONE\"", "blend"}};

std::vector<SceneSpec> scenes() {
    const double testStart = partStart(5), greetsStart = partStart(7), creditsStart = partStart(14);
    return {
        {"clear", "Scene01", 0.0, kProductionEnd,
         {{"clear", "effectclearbuffer", "always", {{"r=\"0\" g=\"0\" b=\"0\" a=\"1\"", "color"}}}}},
        {"plano", "ScenePlano", 0.0, kProductionEnd,
         {{"rollcue", "effectflash", "snares", kSilentFlash},
          {"flashcue", "effectflash", "bars", kSilentFlash},
          {"zoomcue", "effectflash", "halfbars", kSilentFlash}}},
        {"greetings", "SceneScroller", kScrollerStart, partEnd(7) - kScrollerStart,
         {{"glowcue", "effectflash", "kicks", kSilentFlash}}},
        {"cube", "SceneTest", testStart, partEnd(5) - testStart,
         {{"grab", "effectrender2texture", "always", {{"id=\"0\" width=\"640\" height=\"480\"", "texture"}}}}},
        {"marker", "SceneGreets", greetsStart, partEnd(7) - greetsStart, {}},
        {"credits", "SceneCredits", creditsStart, kProductionEnd - creditsStart, {}},
        {"post", "Scene01", 0.0, kProductionEnd,
         {{"accent", "effectflash", "accents",
           {{"r=\"1\" g=\"1\" b=\"1\" a=\"0.7\"", "color"}, {"src=\"GL_SRC_ALPHA\" dst=\"GL_ONE\"", "blend"}}},
          {"snareflash", "effectflash", "snareflash",
           {{"r=\"0.3\" g=\"0.5\" b=\"1\" a=\"0.3\"", "color"}, {"src=\"GL_SRC_ALPHA\" dst=\"GL_ONE\"", "blend"}}},
          {"trail", "effectmotionblur", "trails",
           {{"id=\"0\" width=\"640\" height=\"480\"", "texture"},
            {"r=\"1\" g=\"1\" b=\"1\" a=\"0.5\"", "color"},
            {"src=\"GL_SRC_ALPHA\" dst=\"GL_ONE_MINUS_SRC_ALPHA\"", "blend"}}},
          {"trailgrab", "effectrender2texture", "trails", {{"id=\"0\" width=\"640\" height=\"480\"", "texture"}}},
          {"break", "effectweirdblur", "break",
           {{"id=\"0\" width=\"512\" height=\"512\"", "texture"},
            {"r=\"1\" g=\"1\" b=\"1\" a=\"1\"", "color"},
            {"src=\"GL_ONE\" dst=\"GL_ONE\"", "blend"}}}}},
    };
}

}  // namespace

void makeScript(std::vector<OutputFile>& out) {
    Xml x;
    x.line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.line(0, "<!-- morun | nurom: the timeline. Written by morun_generate; times are seconds on the picture clock"
              " (music position + 0.2), 135 BPM. -->");
    // The tempo the authoring mode draws its beat and bar lines with: beat 0
    // of the grid is the first beat.
    x.line(0, "<script bpm=\"%g\" beat-offset=\"%.3f\">", kBpm, beatTime(0));
    const std::vector<List> lists = eventLists();
    x.line(1, "<eventlists num=\"%zu\">", lists.size());
    for (const List& list : lists) {
        x.line(2, "<eventlist name=\"%s\" num=\"%zu\">", list.name.c_str(), list.events.size());
        for (const Event& e : list.events)
            x.line(3, "<event start=\"%.3f\" length=\"%.3f\" vol=\"%.2f\"/>", e.start, e.length, e.volume);
        x.line(2, "</eventlist>");
    }
    x.line(1, "</eventlists>");
    const std::vector<SceneSpec> all = scenes();
    x.line(1, "<scenes num=\"%zu\">", all.size());
    for (const SceneSpec& s : all) {
        x.line(2, "<scene name=\"%s\" type=\"%s\" start=\"%.3f\" length=\"%.3f\">", s.name, s.type, s.start, s.length);
        if (!s.effects.empty()) {
            x.line(3, "<effects num=\"%zu\">", s.effects.size());
            for (const EffectSpec& e : s.effects) {
                x.line(4, "<effect name=\"%s\" type=\"%s\" eventlist=\"%s\">", e.name, e.type, e.eventList);
                x.line(5, "<params num=\"%zu\">", e.params.size());
                for (const Param& p : e.params) x.line(6, "<param name=\"%s\" %s/>", p.name, p.text);
                x.line(5, "</params>");
                x.line(4, "</effect>");
            }
            x.line(3, "</effects>");
        }
        x.line(2, "</scene>");
    }
    x.line(1, "</scenes>");
    x.line(0, "</script>");
    out.push_back({"script.xml", {x.text().begin(), x.text().end()}});
}

}  // namespace gen
