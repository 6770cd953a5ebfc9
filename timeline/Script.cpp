/*
 * Turns a script's XML, from a file or from memory, into records that hold copies of its texts, so
 * they outlive the parsed document. Both entry points empty the caller's Script, let tinyxml2
 * parse, and hand the outcome to finish(), which walks the tree only after a clean parse. From
 * there the readers nest: document, event lists and scenes, effects, parameters. Odd content is
 * recorded rather than refused: missing attributes, junk after a number and wrong counts all still
 * give Ok. A failed read therefore leaves the Script empty, never half filled.
 */
#include "timeline/Script.h"

#include "platform/System.h"

#include <tinyxml2.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace timeline {
namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

constexpr std::size_t kTextLimit = 255;  // longer texts are cut
constexpr const char* kTooLargeReason = "larger than the 64 MB the reader takes";
// 64 << 20 is 67,108,864 bytes. Changing the limit stops the build here until the wording above is
// changed with it.
static_assert(kMaxScriptFileBytes == std::uint64_t{64} << 20, "the reason names the size");

// The limit counts bytes, not letters, so 255 bytes of UTF-8 may be fewer characters. Null gives
// an empty string, which lets callers pass a missing attribute straight in.
std::string cut(const char* text) {
    std::string s = text != nullptr ? text : "";
    if (s.size() > kTextLimit) s.resize(kTextLimit);
    return s;
}

// A missing attribute and an empty one both return empty text; only `present` tells them apart.
std::string readText(const XMLElement* element, const char* name, bool* present = nullptr) {
    const char* value = element->Attribute(name);
    if (present != nullptr) *present = value != nullptr;
    return cut(value);
}

// "12.5s" reads as 12.5 and "abc" as 0; the text is kept beside the number so that such leftovers
// can still be seen. NumberText stores the `name` pointer itself, so callers must pass a literal
// or constant that outlives the records.
float readFloat(const XMLElement* element, const char* name, bool* present = nullptr,
                std::vector<NumberText>* texts = nullptr) {
    const char* value = element->Attribute(name);
    if (present != nullptr) *present = value != nullptr;
    // strtod rather than atof: correctly rounded on every system (see ScriptLoader::parseValue).
    const float number = value != nullptr ? static_cast<float>(std::strtod(value, nullptr)) : 0.0f;
    if (texts != nullptr && value != nullptr) texts->push_back(NumberText{name, cut(value), number});
    return number;
}

// atoi reads "12x" as 12, and a missing `num` as 0 with `present` false. The count is only
// recorded: no loop here is bounded by it.
DeclaredCount readCount(const XMLElement* element) {
    const char* value = element->Attribute("num");
    DeclaredCount count;
    count.present = value != nullptr;
    count.value = value != nullptr ? std::atoi(value) : 0;
    count.text = cut(value);
    return count;
}

// With `first` null the loop runs to the end, so the result is then the number of all child
// elements.
int countSkipped(const XMLElement* parent, const XMLElement* first) {
    int n = 0;
    for (const XMLElement* e = parent->FirstChildElement(); e != nullptr && e != first; e = e->NextSiblingElement()) ++n;
    return n;
}

// The first attribute gives the name whatever it is called: <param name="color" r="1" g="0.5"/>
// becomes "color" with components r and g. Attribute order therefore matters. Component values are
// kept whole; only the names are cut.
ScriptParam readParam(const XMLElement* element) {
    ScriptParam param;
    param.line = element->GetLineNum();
    const XMLAttribute* attribute = element->FirstAttribute();
    if (attribute == nullptr) return param;
    param.name = cut(attribute->Value());
    for (attribute = attribute->Next(); attribute != nullptr; attribute = attribute->Next()) {
        param.components.push_back({cut(attribute->Name()), attribute->Value()});
    }
    return param;
}

ScriptEffect readEffect(const XMLElement* element) {
    ScriptEffect effect;
    effect.line = element->GetLineNum();
    effect.name = readText(element, "name");
    effect.type = readText(element, "type", &effect.hasType);
    effect.eventList = readText(element, "eventlist", &effect.hasEventList);
    const XMLElement* params = element->FirstChildElement("params");
    if (params == nullptr) return effect;
    effect.hasParams = true;
    effect.paramsLine = params->GetLineNum();
    effect.declaredParams = readCount(params);
    const XMLElement* first = params->FirstChildElement("param");
    effect.skippedBeforeFirstParam = countSkipped(params, first);
    // The sibling step names no element, so for children a, param, b the skipped count is 1 and
    // both param and b are read.
    for (const XMLElement* p = first; p != nullptr; p = p->NextSiblingElement()) effect.params.push_back(readParam(p));
    return effect;
}

ScriptScene readScene(const XMLElement* element) {
    ScriptScene scene;
    scene.line = element->GetLineNum();
    scene.name = readText(element, "name");
    scene.type = readText(element, "type", &scene.hasType);
    scene.start = readFloat(element, "start", &scene.hasStart, &scene.numbers);
    scene.length = readFloat(element, "length", &scene.hasLength, &scene.numbers);
    const XMLElement* effects = element->FirstChildElement("effects");
    if (effects == nullptr) return scene;
    scene.hasEffects = true;
    scene.effectsLine = effects->GetLineNum();
    scene.declaredEffects = readCount(effects);
    const XMLElement* first = effects->FirstChildElement("effect");
    scene.skippedBeforeFirstEffect = countSkipped(effects, first);
    for (const XMLElement* e = first; e != nullptr; e = e->NextSiblingElement()) scene.effects.push_back(readEffect(e));
    return scene;
}

// A document without a `script` element is no error: `hasScript` stays false and the status is
// still Ok.
void readDocument(const tinyxml2::XMLDocument& document, Script& out) {
    const XMLElement* script = document.FirstChildElement("script");
    if (script == nullptr) return;
    out.hasScript = true;
    out.scriptLine = script->GetLineNum();
    for (const auto& [name, value] : {std::pair<const char*, double*>{kBpmAttribute, &out.bpm},
                                      std::pair<const char*, double*>{kBeatOffsetAttribute, &out.beatOffset}}) {
        const char* text = script->Attribute(name);
        // An absent attribute keeps the 0 that Script starts with and adds no entry to
        // tempoNumbers.
        if (text == nullptr) continue;
        *value = std::strtod(text, nullptr);
        out.tempoNumbers.push_back(NumberText{name, cut(text), static_cast<float>(*value)});
    }

    if (const XMLElement* lists = script->FirstChildElement("eventlists")) {
        out.hasEventLists = true;
        out.eventListsLine = lists->GetLineNum();
        out.declaredLists = readCount(lists);
        for (const XMLElement* l = lists->FirstChildElement(); l != nullptr; l = l->NextSiblingElement()) {
            ScriptEventList list;
            list.line = l->GetLineNum();
            list.name = readText(l, "name", &list.hasName);
            list.declaredEvents = readCount(l);
            for (const XMLElement* e = l->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
                ScriptEvent event;
                event.line = e->GetLineNum();
                event.start = readFloat(e, "start", &event.hasStart, &event.numbers);
                event.length = readFloat(e, "length", &event.hasLength, &event.numbers);
                // No presence flag is kept for `vol`; a missing one shows only as no entry in
                // `numbers`.
                event.volume = readFloat(e, "vol", nullptr, &event.numbers);
                list.events.push_back(event);
            }
            out.eventLists.push_back(std::move(list));
        }
    }

    if (const XMLElement* scenes = script->FirstChildElement("scenes")) {
        out.hasScenes = true;
        out.scenesLine = scenes->GetLineNum();
        out.declaredScenes = readCount(scenes);
        for (const XMLElement* s = scenes->FirstChildElement(); s != nullptr; s = s->NextSiblingElement()) {
            out.scenes.push_back(readScene(s));
        }
    }
}

// "mismatched element (XMLElement name=s)" from tinyxml2's error name and the
// detail at the end of its error text.
std::string describe(const tinyxml2::XMLDocument& document) {
    std::string name = document.ErrorName() != nullptr ? document.ErrorName() : "error";
    const std::string prefix = "XML_ERROR_";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = (c == '_') ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string text = document.ErrorStr() != nullptr ? document.ErrorStr() : "";
    const std::size_t lineMark = text.find("Line number=");
    // The search starts at the line mark, so an earlier ": " in the text cannot be taken for the
    // start of the detail. An empty detail adds no brackets.
    const std::size_t detail = lineMark == std::string::npos ? std::string::npos : text.find(": ", lineMark);
    if (detail != std::string::npos && detail + 2 < text.size()) name += " (" + text.substr(detail + 2) + ")";
    return name;
}

// Maps tinyxml2's error to a status. `reason` is left for readScriptFile to fill, as only it knows
// why a file was refused. An empty document lands in the default case, as NotXml.
ScriptReadResult finish(const tinyxml2::XMLDocument& document, tinyxml2::XMLError error, Script& out) {
    ScriptReadResult result;
    switch (error) {
        case tinyxml2::XML_SUCCESS:
            result.status = ScriptStatus::Ok;
            readDocument(document, out);
            return result;
        case tinyxml2::XML_ERROR_FILE_NOT_FOUND:
        case tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED:
        case tinyxml2::XML_ERROR_FILE_READ_ERROR:
            result.status = ScriptStatus::CannotOpen;
            return result;
        default:
            result.status = ScriptStatus::NotXml;
            result.errorLine = document.ErrorLineNum();
            result.errorText = describe(document);
            return result;
    }
}

}  // namespace

ScriptReadResult readScriptFile(const char* path, Script& out) {
    out = Script{};
    // The default result is CannotOpen with an empty reason.
    if (path == nullptr || *path == '\0') return ScriptReadResult{};
    tinyxml2::XMLDocument document;
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) {
        ScriptReadResult refused = finish(document, tinyxml2::XML_ERROR_FILE_NOT_FOUND, out);
        // This path through finish() only sets a status, so errno still holds the reason for the
        // failed open on the next line. Keep other calls out from between.
        refused.reason = platform::fileErrorText(errno);
        return refused;
    }
    // Checked before parsing, because LoadFile takes the whole file into memory. A file of exactly
    // the limit passes, and a size that cannot be told counts as 0.
    if (platform::fileSize(path).value_or(0) > kMaxScriptFileBytes) {
        std::fclose(file);
        ScriptReadResult refused = finish(document, tinyxml2::XML_ERROR_FILE_READ_ERROR, out);
        refused.reason = kTooLargeReason;
        return refused;
    }
    const tinyxml2::XMLError error = document.LoadFile(file);
    // LoadFile does not close a FILE it is handed, so every path after the open closes it here or
    // above.
    std::fclose(file);
    return finish(document, error, out);
}

// The size limit is not applied here; the caller already holds the text.
ScriptReadResult readScriptText(const char* text, std::size_t size, Script& out) {
    out = Script{};
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLError error = document.Parse(text, size);
    return finish(document, error, out);
}

}  // namespace timeline
