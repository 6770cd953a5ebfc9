// The timeline script (script.xml) as plain records: what the document holds,
// element by element, with the line each element starts on. ScriptLoader
// builds the Demo from these records; the production checker inspects them.
//
// The reading follows the loader's rules: the first `script` element; in it
// the first `eventlists` and the first `scenes`; every child element of those
// (whatever its name) is a list or a scene, every child of a list an event;
// a scene's effects are read from its first `effects` child, starting at the
// first `effect` element and taking every later sibling whatever its name;
// an effect's parameters likewise from the first `param` of its first
// `params`. Texts are cut to 255 characters. A missing attribute reads as
// empty text (and so as 0 where a number is expected); the records say which
// attributes were present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace timeline {

// The root element's tempo attributes.
constexpr const char* kBpmAttribute = "bpm";
constexpr const char* kBeatOffsetAttribute = "beat-offset";

// A declared `num` attribute: its value as the loader reads it (C atoi), its
// text, and whether the attribute was there at all.
struct DeclaredCount {
    bool present = false;
    int value = 0;
    std::string text;
};

// A numeric attribute present on an element, as written: the loader reads
// the longest number at its start (strtod), the checker wants all of it.
struct NumberText {
    const char* attribute;
    std::string text;
    float value;  // what the loader makes of it
};

struct ScriptEvent {
    int line = 0;
    float start = 0.0f;
    float length = 0.0f;
    float volume = 0.0f;
    bool hasStart = false;
    bool hasLength = false;
    std::vector<NumberText> numbers;  // start, length and vol as written, those present
};

struct ScriptEventList {
    int line = 0;
    std::string name;
    bool hasName = false;
    DeclaredCount declaredEvents;
    std::vector<ScriptEvent> events;
};

// One component of a parameter: the attribute's name and its value text
// (ScriptLoader::parseValue turns it into the number the effect receives).
struct ScriptComponent {
    std::string name;
    std::string value;
};

struct ScriptParam {
    int line = 0;
    std::string name;  // the value of the element's first attribute
    std::vector<ScriptComponent> components;  // every further attribute, in order
};

struct ScriptEffect {
    int line = 0;
    std::string name;
    std::string type;
    std::string eventList;
    bool hasType = false;
    bool hasEventList = false;
    bool hasParams = false;    // a `params` child
    int paramsLine = 0;
    DeclaredCount declaredParams;
    int skippedBeforeFirstParam = 0;  // children of `params` before the first `param`
    std::vector<ScriptParam> params;
};

struct ScriptScene {
    int line = 0;
    std::string name;
    std::string type;
    float start = 0.0f;
    float length = 0.0f;
    bool hasType = false;
    bool hasStart = false;
    bool hasLength = false;
    std::vector<NumberText> numbers;  // start and length as written, those present
    bool hasEffects = false;  // an `effects` child
    int effectsLine = 0;
    DeclaredCount declaredEffects;
    int skippedBeforeFirstEffect = 0;  // children of `effects` before the first `effect`
    std::vector<ScriptEffect> effects;
};

struct Script {
    bool hasScript = false;  // a `script` element
    int scriptLine = 0;
    // The root's optional tempo, read only by the authoring mode: `bpm`
    // (beats a minute) and `beat-offset` (t of the first beat, default 0),
    // as written (those present) and as numbers (0 when absent).
    std::vector<NumberText> tempoNumbers;
    double bpm = 0.0;
    double beatOffset = 0.0;
    bool hasEventLists = false;
    int eventListsLine = 0;
    DeclaredCount declaredLists;
    std::vector<ScriptEventList> eventLists;
    bool hasScenes = false;
    int scenesLine = 0;
    DeclaredCount declaredScenes;
    std::vector<ScriptScene> scenes;
};

enum class ScriptStatus {
    Ok,
    CannotOpen,  // missing, unreadable, or not a file
    NotXml,      // not well-formed XML
};

// The largest script read: anything beyond is no timeline of ours (an
// endless device, a wrong name) and is refused as a file that cannot be
// read; a real one is a few kB.
constexpr std::uint64_t kMaxScriptFileBytes = std::uint64_t{64} << 20;

struct ScriptReadResult {
    ScriptStatus status = ScriptStatus::CannotOpen;
    std::string reason;     // CannotOpen: the system's reason, or the size
    int errorLine = 0;      // NotXml: the line tinyxml2 stopped on (0 when unknown)
    std::string errorText;  // NotXml: tinyxml2's description
};

// Reads the script file at `path` into `out` (emptied first).
ScriptReadResult readScriptFile(const char* path, Script& out);
// The same over a document held in memory.
ScriptReadResult readScriptText(const char* text, std::size_t size, Script& out);

}  // namespace timeline
