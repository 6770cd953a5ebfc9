/*
 * Checks a production folder without running the program and returns what would go wrong as
 * findings, each with file, line and severity. Every call works on a fresh object that goes
 * through the folder, the track and then the script with its lists, scenes and effects. The order
 * matters: the track's length judges the scenes' starts, the list names gathered first judge the
 * effects, and the render-texture table grows effect by effect. Findings are sorted by file and
 * line at the end. Only the last track's measurement outlives a call.
 */
#include "timeline/Checker.h"

#include "audio/Mp3Decoder.h"
#include "effects/Effect.h"
#include "effects/EffectFactory.h"
#include "effects/EffectRender2Texture.h"
#include "gfx/AseLineReader.h"
#include "gfx/AseScene.h"
#include "gfx/AssetCache.h"
#include "gfx/Path.h"
#include "gfx/Tga.h"
#include "gfx/TgaTexture.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "render/RenderTextureTable.h"
#include "scenes/SceneFactory.h"
#include "timeline/Script.h"
#include "timeline/ScriptLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace timeline {
namespace {

// Render textures wider than 1024 are rounded to a power of two capped at
// the GL's largest texture; without a GL the checker assumes this one.
constexpr std::uint32_t kAssumedMaxTextureSize = 16384;

// Quotes inside the text are not escaped; the result is for reading, not for parsing.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Three decimals, so a millisecond shows. A value too long for the buffer is cut to 31 characters
// rather than written past its end.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

// Borrows the comparison of the effects instead of having a second one here, so that one rule
// decides which names are equal.
bool sameTextIgnoringCase(const std::string& a, const char* b) {
    return effects::Effect::sameName(a.c_str(), b);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits from the first i characters of a to the first j of b; row and
    // column 0 stand for the empty beginning, reached by deleting or inserting everything. Work
    // and memory grow with the product of the lengths, which is why suggestion() leaves long names
    // out.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit: "scnee" is 1 away from "scene", where
            // replacing both letters would cost 2. The test on i and j keeps the indices two back
            // inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Names longer than this are not compared for a suggestion (texts are cut at
// 255 characters; a name is short).
constexpr std::size_t kLongestSuggestedName = 64;
// A suggestion is at most this many edits away, and at most one edit per
// this many characters of the text (one at least).
constexpr std::size_t kMaxSuggestionEdits = 2;
// With this, texts of up to five characters allow one edit, and from six characters on two are
// allowed.
constexpr std::size_t kCharactersPerEdit = 3;

// The one known name `text` most likely meant: the one that differs only in
// case, else the one nearest within a few edits (case ignored); empty when
// none is near or two are equally near.
std::string suggestion(const std::string& text, const std::vector<std::string>& known) {
    if (text.empty() || text.size() > kLongestSuggestedName) return {};
    const std::string key = lowered(text);
    // The inner max lets a text of one or two characters, whose quotient is 0, still have one
    // edit; the outer min stops long texts at two, so thirty characters do not get ten.
    const std::size_t limit = std::min(kMaxSuggestionEdits, std::max<std::size_t>(1, text.size() / kCharactersPerEdit));
    std::string best;
    // Starting one above the limit means only names within it can become best. A name exactly at
    // limit + 1 may set the tie flag while best is still empty, which changes nothing: the result
    // is empty either way, and a nearer name clears the flag.
    std::size_t bestDistance = limit + 1;
    bool tie = false;
    for (const std::string& name : known) {
        // A name equal to the text is no suggestion. It can be in the list, since callers pass all
        // the known names.
        if (name == text || name.size() > kLongestSuggestedName) continue;
        // Both sides are lowered, so a name that differs only in case has distance 0 and beats
        // every real misspelling.
        const std::size_t distance = editDistance(key, lowered(name));
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance && lowered(name) != lowered(best)) {
            // Two names that differ from each other only in case do not make a tie; the first of
            // them in the list is kept.
            tie = true;
        }
    }
    return tie ? std::string() : best;
}

// " (did you mean "X"?)", or for a name that differs only in case, WHAT are
// matched exactly: did you mean "X"?; empty without a suggestion.
std::string didYouMean(const std::string& text, const std::vector<std::string>& known, const char* what) {
    // `what` is a plural noun, such as "scene types", because it becomes the subject of the
    // sentence about case.
    const std::string name = suggestion(text, known);
    if (name.empty()) return {};
    if (lowered(name) == lowered(text)) return std::string(" (") + what + " are matched exactly: did you mean \"" + name + "\"?)";
    return " (did you mean \"" + name + "\"?)";
}

// A number as an author writes one, the whole text: spaces around, an
// optional sign, digits with at most one point among them, and (unless a
// whole number is wanted) an optional exponent.
bool isNumberText(const std::string& text, bool whole = false) {
    // One index walks over the text, and the answer is yes only if it arrives at the end. Forms
    // that strtod would take but this does not include "0x10", "inf" and "nan". With `whole` set,
    // "3.0" and "3e1" fail too, since the walk stops at the point or the e.
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto space = [&](std::size_t k) { return std::isspace(static_cast<unsigned char>(text[k])) != 0; };
    // This one checks the bound itself, so it may be asked at the end of the text; space() does
    // not, and its callers test i < n first.
    auto digit = [&](std::size_t k) { return k < n && std::isdigit(static_cast<unsigned char>(text[k])) != 0; };
    while (i < n && space(i)) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "." and "+" are not.
    std::size_t digits = 0;
    for (; digit(i); ++i) ++digits;
    if (!whole && i < n && text[i] == '.') {
        for (++i; digit(i); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (!whole && i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    while (i < n && space(i)) ++i;
    // Anything left over, like the x of "90x", leaves the index short of the end.
    return i == n;
}

// Six significant digits hide the tail of a float widened to double: 0.1f shows as 0.1.
std::string numberValue(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What the checker knows about the track: its length, or that it won't play.
struct Track {
    bool playable = false;
    // Means something only while `playable` is true.
    double seconds = 0.0;
};

// The last track measured, by path, time and size: measuring decodes the
// whole track, and a production checked again and again (live reloads)
// seldom changes its track.
struct MeasuredTrack {
    std::string path;
    // Compared together with the path; a different stamp makes checkTrack measure again.
    gfx::AssetCache::Stamp stamp;
    bool playable = false;
    double seconds = 0.0;
    std::string reason;
};
// Made at first use and kept until the program ends, shared by every Checker. Callers get a
// reference and write through it without a lock, so checks must not run in two threads at once.
MeasuredTrack& lastMeasuredTrack() {
    static MeasuredTrack track;
    return track;
}

// Good for one run: the sets, the folder listing and the texture table only ever grow, and run()
// gives the findings away. The methods depend on their order, each using what earlier ones have
// stored in the fields.
class Checker {
public:
    explicit Checker(const std::string& dir)
        : dir_(dir),
          scriptFile_(platform::joinPath(dir, kScriptFileName)),
          trackFile_(platform::joinPath(dir, kTrackFileName)) {}

    // A folder that cannot be used ends the check with that one finding. A bad track does not: the
    // script is still read, only without the comparison of scene starts with the track's end.
    std::vector<Finding> run() {
        if (checkFolder()) {
            checkTrack();
            Script script;
            const ScriptReadResult read = readScriptFile(scriptFile_.c_str(), script);
            // Not empty only when no file has the exact name. If the script could be read all the
            // same, the file system ignores case, and the Ok branch reports it.
            const std::string caseOnly = caseOnlyName(kScriptFileName);
            switch (read.status) {
                case ScriptStatus::CannotOpen:
                    error(scriptFile_, 0,
                          (exists(scriptFile_) ? "cannot be read (" + read.reason + ")"
                                               : "missing" + missingHint(kScriptFileName)) +
                              ": the program shows no scenes (the music still plays)");
                    break;
                case ScriptStatus::NotXml:
                    error(scriptFile_, read.errorLine,
                          "not well-formed XML: " + read.errorText + "; the program shows no scenes");
                    break;
                case ScriptStatus::Ok:
                    // Read where names ignore case: the script is named as
                    // other systems will not find it.
                    if (!caseOnly.empty()) error(scriptFile_, 0, caseOnlyMessage(caseOnly));
                    checkScript(script);
                    break;
            }
        }
        std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
            if (a.file != b.file) return a.file < b.file;
            return a.line < b.line;
        });
        // A member is not moved by a plain return, so the move is spelled out; it leaves the
        // object without its findings.
        return std::move(findings_);
    }

private:
    void add(Severity severity, const std::string& file, int line, const std::string& message) {
        findings_.push_back(Finding{file, line, severity, message});
    }
    void error(const std::string& file, int line, const std::string& message) { add(Severity::Error, file, line, message); }
    void warning(const std::string& file, int line, const std::string& message) {
        add(Severity::Warning, file, line, message);
    }
    void scriptError(int line, const std::string& message) { error(scriptFile_, line, message); }
    void scriptWarning(int line, const std::string& message) { warning(scriptFile_, line, message); }

    // Anything at the path counts, a folder too; whether it can be read is found out by those who
    // open it.
    static bool exists(const std::string& path) { return platform::pathKind(path) != platform::PathKind::Missing; }

    // ---- The folder and its file names ---------------------------------------

    // One finding for a folder that is not one; true when it is.
    bool checkFolder() {
        // An empty name stands for the current folder, here and in folderNames(), while dir_
        // itself stays as given for the messages.
        switch (platform::pathKind(dir_.empty() ? std::string(".") : dir_)) {
            case platform::PathKind::Directory: return true;
            case platform::PathKind::Missing:
                error(dir_, 0, "no such folder: the program finds no script and no track in it, draws one frame and ends");
                return false;
            default:
                error(dir_, 0, "not a folder: the program finds no script and no track in it, draws one frame and ends");
                return false;
        }
    }

    // The folder is read once, at the first question, and all later checks use that same listing.
    // The flag is separate from the names because an empty listing would otherwise be read again
    // each time.
    const std::vector<std::string>& folderNames() {
        if (!listed_) {
            listed_ = true;
            names_ = platform::listDirectory(dir_.empty() ? std::string(".") : dir_);
        }
        return names_;
    }

    // The name in the folder that differs from `name` only in case, when the
    // folder has no file named exactly `name`; empty otherwise.
    std::string caseOnlyName(const std::string& name) {
        const std::vector<std::string>& names = folderNames();
        // An exact match ends the search first, so a folder holding both script.xml and Script.xml
        // gives no finding.
        if (std::find(names.begin(), names.end(), name) != names.end()) return {};
        for (const std::string& other : names) {
            if (lowered(other) == lowered(name)) return other;
        }
        return {};
    }

    static std::string caseOnlyMessage(const std::string& found) {
        return "found " + found + ", which differs only in case: Windows would load it, Linux will not";
    }

    // What follows "missing" for a file the folder lacks: a name that differs
    // only in case, or one a few edits away.
    std::string missingHint(const std::string& name) {
        // Case is tried before spelling: suggestion() would also find such a name, at distance 0,
        // but the message about Windows and Linux says more.
        const std::string caseOnly = caseOnlyName(name);
        if (!caseOnly.empty()) return " (" + caseOnlyMessage(caseOnly) + ")";
        const std::string near = suggestion(name, folderNames());
        return near.empty() ? std::string() : " (did you mean " + near + "? the program reads " + name + ")";
    }

    // ---- Track ---------------------------------------------------------------

    void checkTrack() {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        audio::Mp3Info info;
        // On this path and for an unplayable track, track_ keeps its default, and no scene is
        // reported as starting after the track's end.
        if (!exists(trackFile_)) {
            error(trackFile_, 0, "missing" + missingHint(kTrackFileName) + ": the program draws one frame and ends");
            return;
        }
        const std::string caseOnly = caseOnlyName(kTrackFileName);
        // The check goes on after this error: the path exists here, so the track can still be
        // measured.
        if (!caseOnly.empty()) error(trackFile_, 0, caseOnlyMessage(caseOnly));
        MeasuredTrack& measured = lastMeasuredTrack();
        const gfx::AssetCache::Stamp stamp = gfx::AssetCache::stampOf(trackFile_);
        // Decodes again only when the path or the stamp has changed. A failure is kept as well, so
        // a broken track is not decoded anew on each check, and its reason is still at hand.
        if (measured.path != trackFile_ || !(measured.stamp == stamp)) {
            measured.path = trackFile_;
            measured.stamp = stamp;
            // The second call runs only if the first gave bytes, and `reason` comes from the step
            // that failed.
            measured.playable = audio::readMp3File(trackFile_.c_str(), bytes, &reason) &&
                                audio::measureMp3(bytes.data(), bytes.size(), info, &reason);
            measured.seconds = info.lengthSeconds();
            measured.reason = reason;
        }
        if (!measured.playable) {
            error(trackFile_, 0, "cannot be played (" + measured.reason + "): the program draws one frame and ends");
            return;
        }
        // The one place where the track becomes playable; the length is valid from here on.
        track_.playable = true;
        track_.seconds = measured.seconds;
    }

    // ---- Script --------------------------------------------------------------

    void checkScript(const Script& script) {
        // Missing event lists give a warning and the check continues, since scenes can be drawn
        // without them. Without a script or scenes element there is nothing left to look at, so
        // these are errors and end it.
        if (!script.hasScript) {
            scriptError(0, "no <script> element: the program shows no scenes");
            return;
        }
        checkTempo(script);
        if (!script.hasEventLists) scriptWarning(0, "no <eventlists> element: no effect is ever on");
        else checkCount(script.eventListsLine, script.declaredLists, script.eventLists.size(), "event lists");
        // Fills listNames_, where checkEffect looks up each effect's list. After the scenes it
        // would come too late, and every list named by an effect would be reported as undefined.
        checkEventLists(script.eventLists);

        if (!script.hasScenes) {
            scriptError(0, "no <scenes> element: the program shows nothing");
            return;
        }
        checkCount(script.scenesLine, script.declaredScenes, script.scenes.size(), "scenes");
        // File order matters: checkRenderTexture adds to the texture table as it goes, and an
        // effect may read only what was created before it.
        for (const ScriptScene& scene : script.scenes) checkScene(scene, script);
        // Has to wait for all scenes, because it asks about the table as the whole init leaves it:
        // a scene may draw a texture that a later scene creates.
        checkRenderTexturesDrawnByScenes(script);
    }

    // The tempo only the authoring mode reads: a bpm above 0, a beat-offset
    // not below 0 (the first beat's t), each wholly a number.
    void checkTempo(const Script& script) {
        for (const NumberText& number : script.tempoNumbers) {
            const bool bpm = std::string(number.attribute) == kBpmAttribute;
            const std::string head = std::string(number.attribute) + "=" + quoted(number.text);
            // Each number gets one error at most: the range is tested only for a text that is a
            // number. Zero is refused for bpm and accepted for beat-offset.
            if (!isNumberText(number.text)) {
                scriptError(script.scriptLine, head + " is not a number: the authoring mode shows no beats");
            } else if (bpm ? !(number.value > 0.0f) : number.value < 0.0f) {
                scriptError(script.scriptLine, head + (bpm ? " is not a positive number" : " is negative") +
                                                   ": the authoring mode shows no beats");
            }
        }
    }

    // `use` tells the author what a wrong count affects; the default fits the event lists, the
    // scenes and the events. No num at all is fine.
    void checkCount(int line, const DeclaredCount& declared, std::size_t present, const char* what,
                    const char* use = "only the loading bar uses it") {
        if (!declared.present) return;
        if (!isNumberText(declared.text, true)) {
            scriptError(line, "num=" + quoted(declared.text) + " is not a whole number: the program reads it as " +
                                  std::to_string(declared.value));
            // A text that is no whole number, "3.0" included, is an error of its own, and the
            // comparison would only report it twice.
            return;
        }
        if (declared.value == static_cast<int>(present)) return;
        // The text as written: a count beyond int reads as another number.
        scriptWarning(line, "num=" + quoted(declared.text) + " but " + std::to_string(present) + " " +
                                what + " follow (" + use + ")");
    }

    void checkEventLists(const std::vector<ScriptEventList>& lists) {
        std::map<std::string, int> firstLine;  // name -> line of the first list so named
        for (const ScriptEventList& list : lists) {
            if (!list.hasName) scriptWarning(list.line, "event list without a name: no effect can name it");
            // emplace leaves an existing entry alone, so `first` points to the earliest list of
            // that name, the one the effects get. The test on hasName below keeps a second
            // nameless list from being called a duplicate, as it already has its own warning.
            const auto [first, inserted] = firstLine.emplace(list.name, list.line);
            listNames_.insert(list.name);
            if (!inserted && list.hasName) {
                scriptWarning(list.line, "a list named " + quoted(list.name) + " is already defined at line " +
                                             std::to_string(first->second) +
                                             ": effects naming it get that one, this list is never used");
            }
            // A list that is never used is still checked, so its faults do not appear only once it
            // is renamed.
            checkCount(list.line, list.declaredEvents, list.events.size(), "events");
            checkEvents(list);
        }
    }

    // An error for each numeric attribute that is not a number as a whole.
    void checkNumbers(int line, const std::vector<NumberText>& numbers, const std::string& label) {
        // The label goes in front of the attribute, as in: event start="1x" is not a number. The
        // value shown is the one already read from the script.
        for (const NumberText& number : numbers) {
            if (isNumberText(number.text)) continue;
            scriptError(line, label + " " + number.attribute + "=" + quoted(number.text) +
                                  " is not a number: the program reads it as " + numberValue(number.value));
        }
    }

    void checkEvents(const ScriptEventList& list) {
        // Points into the list, which does not change during the loop, and always at the event
        // just before, even one out of order. With starts 5, 2, 3 only the 2 is reported, since 3
        // is measured against 2.
        const ScriptEvent* previous = nullptr;
        for (const ScriptEvent& event : list.events) {
            checkNumbers(event.line, event.numbers, "event");
            // With both attributes missing, the message names only start.
            if (!event.hasStart || !event.hasLength) {
                scriptWarning(event.line, std::string("event without ") + (event.hasStart ? "length" : "start") +
                                              ": it reads as 0");
            }
            // An event without a length reads as 0 and so gets this warning besides the one above.
            if (event.length <= 0.0f) {
                scriptWarning(event.line, "event of length " + seconds(event.length) + ": it is never current");
            }
            if (previous != nullptr) {
                // The end as the list computes it: start + length as a float.
                const float previousEnd = previous->start + previous->length;
                // Each event gets one of the two errors at most. Going back in time is tested
                // first; equal starts count as an overlap when the previous event has a length
                // above 0. An event that starts exactly where the previous one ends is in order.
                if (event.start < previous->start) {
                    scriptError(event.line, "event at " + seconds(event.start) + " comes after the event at " +
                                                seconds(previous->start) + " (line " + std::to_string(previous->line) +
                                                "): events must be in ascending order, and the list never goes back, "
                                                "so this one is skipped or shows at the wrong time");
                } else if (event.start < previousEnd) {
                    scriptError(event.line, "event at " + seconds(event.start) + " starts before the event at line " +
                                                std::to_string(previous->line) + " ends (" + seconds(previousEnd) +
                                                "): overlapping events are taken one after the other, so this "
                                                "one starts late");
                }
            }
            previous = &event;
        }
    }

    // ---- Scenes --------------------------------------------------------------

    void checkScene(const ScriptScene& scene, const Script& script) {
        const scenes::SceneTypeInfo* found = scenes::findSceneType(scene.type.c_str());
        // An unknown type is replaced by the fallback, as in the program, so that the remaining
        // checks judge what will really be drawn.
        const scenes::SceneTypeInfo& type = found != nullptr ? *found : scenes::fallbackSceneType();
        const std::string label = "scene " + quoted(scene.name);
        if (found == nullptr) {
            std::vector<std::string> known;
            for (const scenes::SceneTypeInfo& info : scenes::sceneTypes()) known.push_back(info.name);
            const std::string message = !scene.hasType ? label + " has no type"
                                                       : "unknown scene type " + quoted(scene.type) +
                                                             didYouMean(scene.type, known, "scene types");
            scriptError(scene.line, message + ": the program draws a " + type.name + " (a spinning cube) in its place");
        }
        checkNumbers(scene.line, scene.numbers, label);
        if (!scene.hasStart || !scene.hasLength) {
            scriptWarning(scene.line, label + " without " + (scene.hasStart ? "length" : "start") + ": it reads as 0");
        }
        // One finding at most from this chain: a scene that is never drawn for one reason is not
        // judged by the others. The track's end counts only when the track is playable. The
        // picture clock's lead is added because t runs up to the track's length plus that lead; a
        // scene starting exactly there is already too late.
        if (scene.length <= 0.0f) {
            scriptWarning(scene.line, label + " has length " + seconds(scene.length) + ": it is never drawn");
        } else if (track_.playable && scene.start >= track_.seconds + kPictureClockLead) {
            scriptWarning(scene.line, label + " starts at " + seconds(scene.start) + ", after the track ends (t reaches " +
                                          seconds(track_.seconds + kPictureClockLead) + "): it is never drawn");
        } else {
            checkPinnedTimes(scene, type);
        }

        if (scene.hasEffects) {
            checkCount(scene.effectsLine, scene.declaredEffects, scene.effects.size(), "effects",
                       "the scene takes every effect present");
            if (scene.skippedBeforeFirstEffect > 0) {
                scriptWarning(scene.effectsLine, std::to_string(scene.skippedBeforeFirstEffect) +
                                                     " element(s) before the first <effect> are skipped");
            }
        }
        // The index goes along because the place of an effect in its scene decides whether the
        // type uses it as a cue.
        for (std::size_t k = 0; k < scene.effects.size(); ++k) checkEffect(scene.effects[k], k, type, script);
        // Covers the cues beyond the last effect: with three cues and one effect, k runs over 1
        // and 2, and the messages name effects 2 and 3.
        for (std::size_t k = scene.effects.size(); k < type.cues.size(); ++k) {
            scriptWarning(scene.line, std::string(type.name) + " reads the event list of its effect " +
                                          std::to_string(k + 1) + " as the cue that " + type.cues[k] +
                                          "; this scene has no such effect, so that never happens");
        }
        // Stands outside the chain above, so the files of a scene that is never drawn are checked
        // as well.
        checkAssets(scene, type);
    }

    // A type that draws at fixed times of the production shows them only
    // when its scene runs then.
    void checkPinnedTimes(const ScriptScene& scene, const scenes::SceneTypeInfo& type) {
        // The window as the schedule has it: start <= t < start + length.
        const double start = scene.start;
        // Added as floats and widened afterwards. Adding as doubles could give a slightly
        // different end, and a pinned time right at the border would fall on the other side.
        const double end = static_cast<double>(scene.start + scene.length);
        for (const scenes::PinnedTime& pinned : type.pinned) {
            // A scene from 10 s of length 5 holds the times from 10 up to but not including 15. A
            // moment pinned at 15 gets "will show nothing of it"; one at 8 gets "starts 2.000 s
            // into it".
            if (pinned.seconds >= start && pinned.seconds < end) continue;
            char window[64];
            std::snprintf(window, sizeof window, "%.3f-%.3f s", start, end);
            scriptWarning(scene.line, std::string(type.name) + " " + pinned.what + " " + seconds(pinned.seconds) +
                                          "; this scene runs " + window +
                                          (end <= pinned.seconds ? " and will show nothing of it"
                                                                 : " and starts " + seconds(start - pinned.seconds) +
                                                                       " into it"));
        }
    }

    void checkAssets(const ScriptScene& scene, const scenes::SceneTypeInfo& type) {
        for (const scenes::SceneAssetInfo& asset : type.assets) {
            // The file is marked before it is looked at, so a later scene that loads it too stays
            // silent whatever the result.
            if (!checkedAssets_.insert(asset.file).second) continue;  // reported once, at its first scene
            const std::string path = platform::joinPath(dir_, asset.file);
            const std::string problem = assetProblem(asset, path);
            if (problem.empty()) continue;
            // The finding points to the scene's line in the script, the place that makes the
            // program load the file. Files marked as shown are errors, the others warnings.
            add(asset.shown ? Severity::Error : Severity::Warning, scriptFile_, scene.line,
                std::string(type.name) + " loads " + path + ": " + problem + "; " + asset.instead);
        }
    }

    // Returns an empty text for a good file, else the first problem met: missing, then the case of
    // its name, then its content. The content goes through the loaders of gfx, so what they refuse
    // is what gets reported.
    std::string assetProblem(const scenes::SceneAssetInfo& asset, const std::string& path) {
        if (!exists(path)) return "missing" + missingHint(asset.file);
        const std::string caseOnly = caseOnlyName(asset.file);
        if (!caseOnly.empty()) return caseOnlyMessage(caseOnly);
        if (asset.kind == scenes::AssetKind::Tga) {
            gfx::TgaImage image;
            const gfx::TgaStatus status = gfx::probeTgaFile(path.c_str(), image);
            return status == gfx::TgaStatus::Ok ? "" : std::string("refused (") + gfx::tgaStatusName(status) + ")";
        }
        std::string text;
        std::string why;
        // Scenes and paths both start as text, so reading comes before the kinds part.
        if (!gfx::AseLineReader::readFile(path.c_str(), text, &why)) return "cannot be read (" + why + ")";
        if (asset.kind == scenes::AssetKind::AseScene) {
            gfx::AseScene model;
            model.loadSceneFromText(text);
            // What counts is the result: a text that loads without giving a single object has
            // nothing to draw.
            return model.getObjectCount() > 0 ? "" : "holds no object";
        }
        gfx::Path track;
        std::string failure;
        if (track.loadPathFromText(text, path.c_str(), &failure) != 0) return "refused (" + failure + ")";
        return track.getPointCount() > 0 ? "" : "holds no point";
    }

    // ---- Effects -------------------------------------------------------------

    void checkEffect(const ScriptEffect& effect, std::size_t index, const scenes::SceneTypeInfo& scene,
                     const Script& script) {
        const std::string label = "effect " + quoted(effect.name);
        const effects::EffectTypeInfo* type = effects::findEffectType(effect.type.c_str());
        if (type == nullptr) {
            std::vector<std::string> known;
            for (const effects::EffectTypeInfo& info : effects::effectTypes()) known.push_back(info.key);
            scriptError(effect.line, (effect.hasType ? "unknown effect type " + quoted(effect.type) +
                                                           didYouMean(effect.type, known, "effect types")
                                                     : label + " has no type") +
                                         ": the program makes an " + effects::fallbackEffectType().className +
                                         ", which draws nothing");
        }
        // A cue is decided by position alone: with two cues, effects 0 and 1 are cues whatever
        // their type, and effect 2 is in use only if the scene draws its effects.
        const bool cue = index < scene.cues.size();
        const bool used = scene.drawsEffects || cue;
        if (!used) {
            scriptWarning(effect.line, std::string(scene.name) + " does not draw its effects: " + label +
                                           " is only initialised");
        }
        // A missing event list matters only for an effect in use, while a name that is not defined
        // is reported in any case.
        if (!effect.hasEventList) {
            if (used) scriptWarning(effect.line, label + " has no eventlist: it is never on");
        } else if (listNames_.count(effect.eventList) == 0) {
            // Copied from the set because the suggestion takes a vector.
            const std::vector<std::string> known(listNames_.begin(), listNames_.end());
            scriptError(effect.line, "event list " + quoted(effect.eventList) + " is not defined" +
                                         didYouMean(effect.eventList, known, "list names") + ": " + label +
                                         " is never on");
        }

        if (effect.hasParams) {
            checkCount(effect.paramsLine, effect.declaredParams, effect.params.size(), "parameters",
                       "the count is not used");
            if (effect.skippedBeforeFirstParam > 0) {
                scriptWarning(effect.paramsLine, std::to_string(effect.skippedBeforeFirstParam) +
                                                     " element(s) before the first <param> are skipped");
            }
        }
        if (type == nullptr) return;  // the fallback reads nothing; the type is already reported
        for (const ScriptParam& param : effect.params) checkParam(param, *type);
        // Called for effects not in use too, because the table is filled at init, and every effect
        // is initialised.
        checkRenderTexture(effect, *type);
    }

    void checkParam(const ScriptParam& param, const effects::EffectTypeInfo& type) {
        // Nothing further can be said about a parameter without components, not even whether its
        // name is known.
        if (param.components.empty()) {
            scriptWarning(param.line, "parameter " + quoted(param.name) + " has no component: it sets nothing");
            return;
        }
        const effects::EffectParameterInfo* known = nullptr;
        for (const effects::EffectParameterInfo& info : type.parameters) {
            // Case is ignored here, so "Texture" and "texture" are the same parameter.
            if (sameTextIgnoringCase(param.name, info.name)) known = &info;
        }
        if (known == nullptr) {
            scriptWarning(param.line, std::string(type.className) + " does not read parameter " + quoted(param.name) +
                                          ": it is ignored");
            return;
        }
        for (const ScriptComponent& component : param.components) {
            // A component the type does not read is skipped before its value is judged: a bad
            // value there has no effect.
            if (effects::componentIndex(*known, param.name.c_str(), component.name.c_str()) < 0) {
                scriptWarning(param.line, std::string(type.className) + " does not read component " +
                                              quoted(component.name) + " of " + quoted(param.name) + ": it is ignored");
                continue;
            }
            // Blend-factor names are tried first, as they would fail the number test. An ignored
            // name is a warning, but this is an error, because the program takes the value and
            // reads it as some other number.
            if (ScriptLoader::lookupBlendFactor(component.value.c_str()) < 0 && !isNumberText(component.value)) {
                scriptError(param.line, "value " + quoted(component.value) + " of " + param.name + "." +
                                            component.name +
                                            " is neither a number nor a blend-factor name (GL_ONE, GL_SRC_ALPHA, "
                                            "...): the program reads it as " +
                                            numberValue(ScriptLoader::parseValue(component.value.c_str())));
            }
        }
    }

    // ---- Render textures ----------------------------------------------------

    struct TextureRequest {
        // An effect that sets no texture parameter keeps these zeros: it asks for texture 0 with
        // an empty region.
        std::int32_t id = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    static TextureRequest textureRequest(const ScriptEffect& effect) {
        // As the effects store them: the last value wins, integers truncated.
        TextureRequest request;
        for (const ScriptParam& param : effect.params) {
            for (const ScriptComponent& c : param.components) {
                // Read by the loader's own function and then cut to an integer, so 256.9 asks for
                // 256.
                const std::int32_t v = effects::Effect::truncateToInt(ScriptLoader::parseValue(c.value.c_str()));
                // The match against the texture parameter gives the component's index; any other
                // parameter or component falls to the default and changes nothing.
                switch (effects::componentIndex(effects::kTextureParameter, param.name.c_str(), c.name.c_str())) {
                    case effects::kTextureId: request.id = v; break;
                    case effects::kTextureWidth: request.width = static_cast<std::uint32_t>(v); break;
                    case effects::kTextureHeight: request.height = static_cast<std::uint32_t>(v); break;
                    default: break;
                }
            }
        }
        return request;
    }

    // Uses the lookup of the table itself, so an id is found here under the same rule; a negative
    // result means not found.
    int findTexture(std::int32_t id) const { return render::RenderTextureTable::findIndex(textures_, id); }

    // Follows the render-texture table through the effects' init, in the
    // order the program runs them: scene by scene, effect by effect.
    void checkRenderTexture(const ScriptEffect& effect, const effects::EffectTypeInfo& type) {
        if (type.renderTexture == effects::RenderTextureUse::None) return;
        const TextureRequest request = textureRequest(effect);
        const std::string id = std::to_string(request.id);
        const std::string size = std::to_string(request.width) + " x " + std::to_string(request.height);
        // The check does not stop here: a creating effect with an empty region still goes on to
        // the table below, so later readers of its id find an entry.
        if (request.width == 0 || request.height == 0) {
            scriptWarning(effect.line, std::string(type.className) + " with a region of " + size + ": it " +
                                           (type.renderTexture == effects::RenderTextureUse::Creates ? "copies" : "draws") +
                                           " nothing (set texture width and height)");
        }
        const int found = findTexture(request.id);
        // A reader needs only that the id exists by now. It adds nothing to the table, so it is
        // done either way.
        if (type.renderTexture == effects::RenderTextureUse::Reads) {
            if (found < 0) {
                scriptError(effect.line, "render texture " + id +
                                             " is not created before this effect (by an effectrender2texture earlier "
                                             "in its scene or in an earlier scene, ids counting 0, 1, 2, ...): " +
                                             type.className + " draws nothing");
            }
            return;
        }
        // The id exists already, so this effect copies into the texture made earlier, and its
        // region must fit in both directions: 256 x 128 into 128 x 128 fails on the width alone.
        if (found >= 0) {
            const gfx::TgaTexture& entry = textures_[static_cast<std::size_t>(found)];
            if (request.width > entry.width || request.height > entry.height) {
                scriptError(effect.line, "copies " + size + " into render texture " + id + ", which line " +
                                             std::to_string(creators_[static_cast<std::size_t>(found)]) +
                                             " created with " + std::to_string(entry.width) + " x " +
                                             std::to_string(entry.height) +
                                             " texels: the copy fails with a GL error report");
            }
            return;
        }
        // Only a new id can meet the limit. No entry is added, so effects that read this id later
        // are reported as well.
        if (textures_.size() >= static_cast<std::size_t>(render::RenderTextureTable::kCapacity)) {
            scriptError(effect.line, "more than " + std::to_string(render::RenderTextureTable::kCapacity) +
                                         " render textures: render texture " + id + " is not made, the effect copies nothing");
            return;
        }
        gfx::TgaTexture entry;
        entry.id = request.id;
        // The stored size is the one the effect would give the texture, not the one asked for,
        // because later copies are measured against it.
        entry.width = effects::EffectRender2Texture::textureWidthFor(request.width, kAssumedMaxTextureSize);
        entry.height = effects::EffectRender2Texture::textureHeightFor(request.height);
        textures_.push_back(entry);
        // Added together with the texture: both vectors share their indices, and the message about
        // a copy that is too large takes the creator's line from here.
        creators_.push_back(effect.line);
        // The entry was added just now; if the lookup still misses it, its id does not match its
        // place. An id of 5 for the first texture, for example, ends up here.
        if (findTexture(request.id) < 0) {
            scriptError(effect.line, "render texture " + id + " is created when " +
                                         std::to_string(textures_.size() - 1) +
                                         " other(s) exist, but ids must count 0, 1, 2, ... in the order the "
                                         "textures are created: effects that read id " + id + " find no texture");
        }
    }

    void checkRenderTexturesDrawnByScenes(const Script& script) {
        for (const ScriptScene& scene : script.scenes) {
            const scenes::SceneTypeInfo* found = scenes::findSceneType(scene.type.c_str());
            // The same choice as in checkScene, so an unknown type is judged as the fallback that
            // is drawn for it.
            const scenes::SceneTypeInfo& type = found != nullptr ? *found : scenes::fallbackSceneType();
            if (type.drawsRenderTexture0 && findTexture(0) < 0) {
                scriptWarning(scene.line, std::string(type.name) +
                                              " draws its cube with render texture 0, which no effectrender2texture "
                                              "creates: the cube is drawn untextured");
            }
        }
    }

    std::string dir_;
    std::string scriptFile_;
    std::string trackFile_;
    Track track_;
    std::vector<Finding> findings_;
    // File names already looked at, good or bad.
    std::set<std::string> checkedAssets_;
    // Filled by checkEventLists before any effect is checked.
    std::set<std::string> listNames_;
    bool listed_ = false;
    std::vector<std::string> names_;  // the folder's names, read when first needed
    std::vector<gfx::TgaTexture> textures_;  // the render-texture table as init leaves it
    std::vector<int> creators_;              // the script line that created each entry
};

}  // namespace

// A new object for each call, so nothing carries over from one check to the next but the measured
// track.
std::vector<Finding> checkProduction(const std::string& dir) { return Checker(dir).run(); }

// Warnings alone, or no findings at all, give false.
bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string formatFinding(const Finding& finding) {
    return finding.file + ":" + std::to_string(finding.line) + ": " +
           (finding.severity == Severity::Error ? "error" : "warning") + ": " + finding.message;
}

}  // namespace timeline
