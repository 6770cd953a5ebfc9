/*
 * Turns a script, its tempo and a loudness envelope into a band of coloured quads over the
 * picture. TimelineStrip holds a visible window, from_ to to_, inside 0 to whole_; setWhole opens
 * it fully and zoom narrows or widens it. The layout functions depend on the row count alone,
 * while timeAt and xAt map linearly through the window. drawTimelineStrip takes its positions from
 * both and emits bars, lines and text in one GL batch, so the order of its calls decides what lies
 * on top.
 */
#include "app/TimelineStrip.h"

#include "app/OverlayState.h"
#include "gfx/BitmapFont.h"
#include "platform/Gl.h"
#include "timeline/Script.h"
#include "timeline/Tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace app {
namespace {

struct Colour {
    float r, g, b, a;
};
constexpr Colour kBackground{0.0f, 0.0f, 0.0f, 0.72f};
constexpr Colour kSelectedRow{0.9f, 0.8f, 0.2f, 0.22f};
constexpr Colour kText{0.92f, 0.92f, 0.92f, 1.0f};
constexpr Colour kBarText{0.05f, 0.05f, 0.1f, 1.0f};
constexpr Colour kSceneBar{0.45f, 0.62f, 0.9f, 0.9f};
constexpr Colour kEventBar{1.0f, 0.6f, 0.2f, 0.95f};
constexpr Colour kEnvelope{0.5f, 0.85f, 0.55f, 0.9f};
constexpr Colour kLoopRegion{0.3f, 1.0f, 0.4f, 0.12f};
constexpr Colour kLoopRegionOn{0.3f, 1.0f, 0.4f, 0.28f};
constexpr Colour kBeatLine{1.0f, 1.0f, 1.0f, 0.12f};
constexpr Colour kBarLine{1.0f, 1.0f, 1.0f, 0.3f};
constexpr Colour kPlayhead{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kRecording{1.0f, 0.15f, 0.15f, 0.9f};
constexpr double kLineWidth = 1.0;       // grid lines and the playhead, picture units
constexpr double kFewestUnitsApart = 8.0;  // grid lines closer than this are left out
constexpr double kRulerLabelApart = 48.0;  // the ruler's labels at least this far apart
constexpr double kRulerSteps[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
constexpr double kThinnestEvent = 1.0;   // an event of volume 0 still shows

// Emits four vertices and no glBegin of its own, so it may only be called inside a GL_QUADS batch.
void rect(double x0, double y0, double x1, double y1, const Colour& c) {
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2f(static_cast<float>(x0), static_cast<float>(y0));
    glVertex2f(static_cast<float>(x1), static_cast<float>(y0));
    glVertex2f(static_cast<float>(x1), static_cast<float>(y1));
    glVertex2f(static_cast<float>(x0), static_cast<float>(y1));
}

// Text with its top-left corner at (x, top), cut to whole glyphs within
// `width` units.
void text(double x, double top, const std::string& s, double width, const Colour& c) {
    // The first glyph needs its own width, each further one an advance: one glyph width plus two
    // advances fits 3. Narrower widths, negative ones included, give 0 before the cast to an
    // unsigned type.
    const std::size_t fits = width < gfx::kGlyphWidth ? 0 : static_cast<std::size_t>((width - gfx::kGlyphWidth) / gfx::kGlyphAdvance) + 1;
    for (std::size_t i = 0; i < s.size() && i < fits; ++i) {
        const std::uint8_t* rows = gfx::glyphRows(s[i]);
        const double left = x + static_cast<double>(i) * gfx::kGlyphAdvance;
        for (int row = 0; row < gfx::kGlyphHeight; ++row) {
            for (int column = 0; column < gfx::kGlyphWidth; ++column) {
                // The leftmost column is the highest of the row's kGlyphWidth bits.
                if ((rows[row] & (1 << (gfx::kGlyphWidth - 1 - column))) == 0) continue;
                rect(left + column, top - row - 1, left + column + 1, top - row, c);
            }
        }
    }
}

std::string timeLabel(double seconds) {
    char label[32];
    // The small addend lifts a sum of steps that landed just under a whole second, so 2.9999999999
    // is labelled 3. Examples: 2.5 gives "2.5", 90 gives "1:30".
    const int whole = static_cast<int>(std::floor(seconds + 1e-9));
    if (seconds - whole > 1e-6) std::snprintf(label, sizeof label, "%.1f", seconds);
    else if (whole >= 60) std::snprintf(label, sizeof label, "%d:%02d", whole / 60, whole % 60);
    else std::snprintf(label, sizeof label, "%d", whole);
    return label;
}

}  // namespace

void TimelineStrip::setWhole(double seconds) {
    // Even a track of 0 seconds gets a span of 4, so the mappings never divide by zero after this.
    whole_ = std::max(seconds, kStripShortestSpan);
    from_ = 0.0;
    to_ = whole_;
}

void TimelineStrip::zoom(double around, int notches) {
    const double span = to_ - from_;
    // Two notches in multiply the span by 0.64. The inner min keeps the lower bound from exceeding
    // whole_, which starts at 1, as std::clamp requires.
    const double wanted = std::clamp(span * std::pow(kStripZoomStep, notches), std::min(kStripShortestSpan, whole_), whole_);
    // The pointer's share of the window is kept. With 0 to 100 shown, one notch in around 25 gives
    // a span of 80 and a share of 0.25, hence 5 to 85.
    const double share = span > 0.0 ? std::clamp((around - from_) / span, 0.0, 1.0) : 0.5;
    // At either end of the track the window is pushed back inside, and there t may slip from under
    // the pointer.
    from_ = std::clamp(around - share * wanted, 0.0, whole_ - wanted);
    to_ = from_ + wanted;
}

double TimelineStrip::rowHeight(std::size_t rows) {
    if (rows == 0) return kStripRowHeight;
    // This leaves 211 units: 26 rows keep the full 8, 27 shrink to about 7.8. From 71 rows on the
    // minimum of 3 wins and the strip grows past kStripHighest.
    const double room = kStripHighest - 2 * kStripPad - kStripRulerHeight - kStripEnvelopeHeight;
    return std::max(kStripThinnestRow, std::min(kStripRowHeight, room / static_cast<double>(rows)));
}

double TimelineStrip::height(std::size_t rows) {
    return 2 * kStripPad + kStripRulerHeight + kStripEnvelopeHeight + rowHeight(rows) * static_cast<double>(rows);
}

double TimelineStrip::rowBottom(std::size_t rows, std::size_t i) {
    // Ten rows make the strip 109 high; row 0 then has its bottom at 74 and row 9 at 2, which is
    // kStripPad.
    return height(rows) - kStripPad - kStripRulerHeight - kStripEnvelopeHeight - rowHeight(rows) * static_cast<double>(i + 1);
}

double TimelineStrip::timeAt(double x) const {
    // Not clamped: an x outside the time area gives a t outside the window. xAt is the exact
    // inverse, so both must change together.
    return from_ + (x - kStripLabelWidth) / (kStripRight - kStripLabelWidth) * (to_ - from_);
}

double TimelineStrip::xAt(double t) const {
    return kStripLabelWidth + (t - from_) / (to_ - from_) * (kStripRight - kStripLabelWidth);
}

void TimelineStrip::toUnits(const gfx::Picture& picture, int pixelX, int pixelY, double& x, double& y) {
    const double scale = picture.scale() > 0.0 ? picture.scale() : 1.0;
    // Pixel centres; window rows count down from the top, the picture's up.
    x = (pixelX + 0.5 - picture.x()) / scale;
    // With 480 rows at scale 1 and no offset, pixel row 0 maps to 479.5 and row 479 to 0.5.
    y = (picture.drawableHeight() - pixelY - 0.5 - picture.y()) / scale;
}

bool TimelineStrip::inTimeArea(double x, double y, std::size_t rows) {
    return y >= 0.0 && y < height(rows) && x >= kStripLabelWidth && x <= kStripRight;
}

void drawTimelineStrip(const TimelineStrip& strip, const StripFrame& frame, const gfx::Picture& picture) {
    // Stands in for a null script, so the ruler, loudness and playhead are still drawn, with no
    // rows. Being static, it outlives the reference bound to it.
    static const timeline::Script kNoScript;
    const timeline::Script& script = frame.script != nullptr ? *frame.script : kNoScript;
    const std::size_t rows = script.scenes.size() + script.eventLists.size();
    const double top = TimelineStrip::height(rows);
    const double rowHeight = TimelineStrip::rowHeight(rows);
    // Squeezed rows are lower than a glyph and its gap, so they go without text.
    const bool labels = rowHeight >= kStripRowHeight;
    const double left = kStripLabelWidth;
    const double right = kStripRight;
    const double rowsTop = top - kStripPad - kStripRulerHeight - kStripEnvelopeHeight;
    const double unitsPerSecond = (right - left) / (strip.to() - strip.from());
    // Bars that run out of the window are cut at the time area's edges.
    auto x = [&](double t) { return std::clamp(strip.xAt(t), left, right); };
    // Needed before drawing a bar: x() would clamp one wholly outside to an edge, where the
    // minimum width would still show it.
    auto visible = [&](double from, double to) { return to > strip.from() && from < strip.to(); };

    const OverlayState overlay(picture);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glBegin(GL_QUADS);
    rect(0.0, 0.0, gfx::Picture::kUnitsWide, top, kBackground);

    // The ruler: seconds, labelled at a round step.
    const double* step = std::find_if(std::begin(kRulerSteps), std::end(kRulerSteps),
                                      [&](double s) { return s * unitsPerSecond >= kRulerLabelApart; });
    // A window of 100 s has 5.5 units per second, so 10 s is the first step at least 48 units
    // wide. If none is wide enough, the largest is used.
    const double labelStep = step != std::end(kRulerSteps) ? *step : kRulerSteps[std::size(kRulerSteps) - 1];
    // Starts at the first multiple of the step inside the window, so labels stay on round times
    // while zooming.
    for (double s = std::ceil(strip.from() / labelStep) * labelStep; s <= strip.to(); s += labelStep) {
        rect(x(s), top - kStripPad - kStripRulerHeight, x(s) + kLineWidth, top - kStripPad, kBarLine);
        text(x(s) + 2, top - kStripPad, timeLabel(s), right - x(s) - 2, kText);
    }

    // The loudness, a column per picture unit.
    const double envelopeBottom = rowsTop;
    if (frame.envelope != nullptr && !frame.envelope->empty()) {
        const std::vector<float>& envelope = *frame.envelope;
        for (double column = left; column < right; column += 1.0) {
            const double from = strip.timeAt(column) - frame.envelopeFrom;
            const double to = strip.timeAt(column + 1.0) - frame.envelopeFrom;
            // Rounding down here and up for the end gives each column every bucket it touches, at
            // least one even when zoomed in. Outside the envelope the range is empty and nothing
            // is drawn.
            const long first = std::max(0L, static_cast<long>(from * kEnvelopeRate));
            const long last = std::min(static_cast<long>(envelope.size()), static_cast<long>(std::ceil(to * kEnvelopeRate)));
            float peak = 0.0f;
            // The maximum, not the mean, keeps a short peak visible when a column spans many
            // buckets.
            for (long i = first; i < last; ++i) peak = std::max(peak, envelope[static_cast<std::size_t>(i)]);
            if (peak > 0.0f) rect(column, envelopeBottom, column + 1.0, envelopeBottom + peak * kStripEnvelopeHeight, kEnvelope);
        }
    }

    // Scenes, then event lists, a row each.
    std::size_t row = 0;
    for (const timeline::ScriptScene& scene : script.scenes) {
        // The row counter runs on into the event lists, matching the order in which rows were
        // counted.
        const double bottom = TimelineStrip::rowBottom(rows, row++);
        const double barTop = bottom + rowHeight - 1.0;
        // Written before the visibility test, so the name stays when the scene's bar is out of the
        // window.
        if (labels) text(kStripPad, barTop, scene.name.empty() ? scene.type : scene.name, left - 2 * kStripPad, kText);
        const double end = static_cast<double>(scene.start) + static_cast<double>(scene.length);
        if (!visible(scene.start, end)) continue;
        rect(x(scene.start), bottom, x(end), barTop, kSceneBar);
        if (labels) text(x(scene.start) + 1, barTop, scene.type, x(end) - x(scene.start) - 2, kBarText);
    }
    for (std::size_t i = 0; i < script.eventLists.size(); ++i) {
        const timeline::ScriptEventList& list = script.eventLists[i];
        const double bottom = TimelineStrip::rowBottom(rows, row++);
        // Drawn first, so that the name and the events lie over the highlight.
        if (i == frame.selectedList) rect(0.0, bottom, right, bottom + rowHeight, kSelectedRow);
        if (labels) text(kStripPad, bottom + rowHeight - 1.0, list.name, left - 2 * kStripPad, kText);
        for (const timeline::ScriptEvent& event : list.events) {
            const double end = static_cast<double>(event.start) + static_cast<double>(event.length);
            if (!visible(event.start, end)) continue;
            // In a row 8 high, volume 0.5 gives a bar of 3.5 and volume 0 one of 1.
            const double high = std::max(kThinnestEvent, std::clamp(static_cast<double>(event.volume), 0.0, 1.0) * (rowHeight - 1.0));
            rect(x(event.start), bottom, std::max(x(end), x(event.start) + kLineWidth), bottom + high, kEventBar);
        }
        if (frame.recording && i == frame.selectedList && visible(frame.recordFrom, frame.t)) {
            rect(x(frame.recordFrom), bottom, std::max(x(frame.t), x(frame.recordFrom) + kLineWidth), bottom + rowHeight - 1.0,
                 kRecording);
        }
    }

    // The loop region over the rows; the tempo's grid; the playhead.
    if (visible(frame.loopFrom, frame.loopTo)) {
        rect(x(frame.loopFrom), 0.0, x(frame.loopTo), rowsTop, frame.looping ? kLoopRegionOn : kLoopRegion);
    }
    if (frame.tempo != nullptr && frame.tempo->known()) {
        const timeline::Tempo& tempo = *frame.tempo;
        const double beatUnits = tempo.beatSeconds() * unitsPerSecond;
        const bool beats = beatUnits >= kFewestUnitsApart;
        const bool bars = beatUnits * timeline::kBeatsPerBar >= kFewestUnitsApart;
        const double firstBeat = std::ceil(tempo.beatAt(strip.from()));
        // At 5.5 units per second a beat of 0.5 s takes 2.75 units, so beat lines are dropped; bar
        // lines stay if a whole bar reaches 8. When even bars are too close, the loop does not
        // run.
        for (double beat = firstBeat; bars && tempo.timeOfBeat(beat) <= strip.to(); ++beat) {
            // The exact comparison holds because beat starts whole and grows by 1.
            const bool bar = std::fmod(beat, timeline::kBeatsPerBar) == 0.0;
            if (!bar && !beats) continue;
            const double at = x(tempo.timeOfBeat(beat));
            rect(at, 0.0, at + kLineWidth, rowsTop, bar ? kBarLine : kBeatLine);
        }
    }
    if (visible(frame.t, frame.t)) rect(x(frame.t), 0.0, x(frame.t) + kLineWidth, top, kPlayhead);
    glEnd();
}

}  // namespace app
