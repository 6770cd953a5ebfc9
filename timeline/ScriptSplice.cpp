#include "timeline/ScriptSplice.h"

#include "timeline/Script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace timeline {
namespace {

constexpr const char* kDefaultEventName = "event";  // for a list without events to copy the name from
constexpr const char* kIndentStep = "  ";            // an event's indent beyond its list's closing tag
constexpr double kOverlapSlack = 1e-9;               // touching events do not overlap

// One element of the text: where its start tag and its end lie.
struct Element {
    std::string name;
    std::size_t begin = 0;   // '<' of the start tag
    std::size_t tagEnd = 0;  // after the start tag's '>'
    std::size_t end = 0;     // after the end tag's '>' (tagEnd when self-closing)
    bool selfClosing = false;
    std::vector<int> children;
};

bool nameChar(char c) { return c != '\0' && std::strchr(" \t\r\n/>", c) == nullptr; }

// The elements of a well-formed text (comments, declarations and CDATA
// skipped); false when something does not close.
bool scanElements(const std::string& text, std::vector<Element>& elements, std::vector<int>& roots) {
    std::vector<int> open;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipPast = [&](const char* closer) {
        const std::size_t at = text.find(closer, i);
        if (at == std::string::npos) return false;
        i = at + std::strlen(closer);
        return true;
    };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            if (!skipPast("-->")) return false;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            if (!skipPast("]]>")) return false;
        } else if (text.compare(i, 2, "<?") == 0) {
            if (!skipPast("?>")) return false;
        } else if (text.compare(i, 2, "<!") == 0) {
            int depth = 0;  // a DOCTYPE's internal subset in brackets
            for (++i; i < n && (text[i] != '>' || depth > 0); ++i) depth += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
            if (i >= n) return false;
            ++i;
        } else if (text.compare(i, 2, "</") == 0) {
            const std::size_t gt = text.find('>', i);
            if (gt == std::string::npos || open.empty()) return false;
            elements[open.back()].end = gt + 1;
            open.pop_back();
            i = gt + 1;
        } else {
            Element element;
            element.begin = i;
            std::size_t k = i + 1;
            while (k < n && std::strchr(" \t\r\n", text[k]) != nullptr && text[k] != '\0') ++k;  // the parser allows "< e"
            const std::size_t nameFrom = k;
            while (k < n && nameChar(text[k])) ++k;
            element.name = text.substr(nameFrom, k - nameFrom);
            char quote = 0;
            for (; k < n && (quote != 0 || text[k] != '>'); ++k) {
                if (quote != 0 && text[k] == quote) quote = 0;
                else if (quote == 0 && (text[k] == '"' || text[k] == '\'')) quote = text[k];
            }
            if (k >= n) return false;
            element.tagEnd = k + 1;
            element.selfClosing = text[k - 1] == '/';
            element.end = element.tagEnd;
            const int index = static_cast<int>(elements.size());
            if (open.empty()) roots.push_back(index);
            else elements[open.back()].children.push_back(index);
            elements.push_back(std::move(element));
            if (!elements.back().selfClosing) open.push_back(index);
            i = k + 1;
        }
    }
    return open.empty();
}

// Where an attribute's value lies in a start tag (between its quotes).
bool findAttribute(const std::string& text, const Element& element, const char* name, std::size_t& from,
                   std::size_t& to) {
    std::size_t k = element.begin + 1 + element.name.size();
    const std::size_t end = element.tagEnd;
    while (k < end) {
        while (k < end && std::strchr(" \t\r\n", text[k]) != nullptr) ++k;
        const std::size_t nameFrom = k;
        while (k < end && text[k] != '=' && std::strchr(" \t\r\n/>", text[k]) == nullptr) ++k;
        const std::string attribute = text.substr(nameFrom, k - nameFrom);
        while (k < end && text[k] != '"' && text[k] != '\'') {
            if (text[k] == '>') return false;
            ++k;
        }
        if (k >= end) return false;
        const char quote = text[k];
        const std::size_t close = text.find(quote, k + 1);
        if (close == std::string::npos || close >= end) return false;
        if (attribute == name) {
            from = k + 1;
            to = close;
            return true;
        }
        k = close + 1;
    }
    return false;
}

double numberAttribute(const std::string& text, const Element& element, const char* name) {
    std::size_t from = 0, to = 0;
    if (!findAttribute(text, element, name, from, to)) return 0.0;
    return std::strtod(text.substr(from, to - from).c_str(), nullptr);
}

// The line break before an element standing on a line of its own (only
// spaces or tabs before it), with its indent: where that break begins, the
// break ("\n" or "\r\n") and the indent. False when text precedes it on its line.
bool ownLine(const std::string& text, std::size_t at, std::size_t& breakAt, std::string& lineBreak,
             std::string& indent) {
    std::size_t k = at;
    while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t')) --k;
    if (k == 0 || text[k - 1] != '\n') return false;
    indent = text.substr(k, at - k);
    breakAt = k - 1;
    lineBreak = "\n";
    if (breakAt > 0 && text[breakAt - 1] == '\r') {
        --breakAt;
        lineBreak = "\r\n";
    }
    return true;
}

struct Lists {
    Script records;  // the text as the loader reads it
    std::vector<Element> elements;
    const Element* list = nullptr;
    std::vector<const Element*> events;
};

// The list at listIndex of a well-formed script; empty error when found.
std::string findList(const std::string& text, std::size_t listIndex, Lists& out) {
    if (readScriptText(text.data(), text.size(), out.records).status != ScriptStatus::Ok) {
        return "the script is not well-formed XML";
    }
    std::vector<int> roots;
    if (!scanElements(text, out.elements, roots)) return "the script is not well-formed XML";
    auto firstNamed = [&](const std::vector<int>& indices, const char* name) -> const Element* {
        for (int index : indices) {
            if (out.elements[index].name == name) return &out.elements[index];
        }
        return nullptr;
    };
    const Element* script = firstNamed(roots, "script");
    const Element* lists = script != nullptr ? firstNamed(script->children, "eventlists") : nullptr;
    if (lists == nullptr || listIndex >= lists->children.size()) return "the script has no such event list";
    out.list = &out.elements[lists->children[listIndex]];
    for (int index : out.list->children) out.events.push_back(&out.elements[index]);
    return {};
}

// The list's num attribute set to its new count (the text's other bytes
// kept); the tag lies before every change made inside the list.
void correctCount(std::string& text, const Element& list, std::size_t count) {
    std::size_t from = 0, to = 0;
    if (findAttribute(text, list, "num", from, to)) text.replace(from, to - from, std::to_string(count));
}

double rounded(double seconds) { return std::round(seconds / kSpliceResolution) * kSpliceResolution; }

std::string span(double start, double length) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f-%.3f s", start, start + length);
    return text;
}

// The result's event rounded to the resolution, and the list found (an
// error in the result when not).
SpliceResult begin(const std::string& text, std::size_t listIndex, double start, double length, Lists& found) {
    SpliceResult result;
    result.start = rounded(start);
    result.length = rounded(length);
    result.error = findList(text, listIndex, found);
    return result;
}

// Whether the loader reads the spliced text with `change` events more in the
// list (else the reason in the result: nothing is written then).
bool readsAs(const Lists& found, std::size_t listIndex, const std::string& out, int change, SpliceResult& result) {
    Script after;
    const std::size_t had = found.records.eventLists.at(listIndex).events.size();
    if (readScriptText(out.data(), out.size(), after).status == ScriptStatus::Ok && listIndex < after.eventLists.size() &&
        after.eventLists[listIndex].events.size() == had + change) {
        return true;
    }
    result.error = "the list's markup is not one a line can be spliced into";
    return false;
}

}  // namespace

SpliceResult insertEvent(const std::string& text, std::size_t listIndex, double start, double length, double volume) {
    Lists found;
    SpliceResult result = begin(text, listIndex, start, length, found);
    if (!result.error.empty()) return result;
    if (!(result.length > 0.0)) {
        result.error = "an event of " + span(result.start, result.length) + " is too short to record";
        return result;
    }
    std::size_t before = 0;  // events starting at or before the new one
    for (const Element* event : found.events) {
        const double s = numberAttribute(text, *event, "start");
        const double l = numberAttribute(text, *event, "length");
        if (result.start < s + l - kOverlapSlack && s < result.start + result.length - kOverlapSlack) {
            result.error = "the event " + span(result.start, result.length) + " overlaps the one at " + span(s, l);
            return result;
        }
        if (s <= result.start) ++before;
    }
    const Element& list = *found.list;
    const std::string name =
        !found.events.empty() && !found.events.front()->name.empty() ? found.events.front()->name : kDefaultEventName;
    char tag[160];
    std::snprintf(tag, sizeof tag, "<%s start=\"%.3f\" length=\"%.3f\" vol=\"%.2f\"/>", name.c_str(), result.start,
                  result.length, volume);
    std::string out = text;
    std::size_t breakAt = 0;
    std::string lineBreak, indent;
    if (before > 0) {
        const Element& previous = *found.events[before - 1];
        const bool own = ownLine(text, previous.begin, breakAt, lineBreak, indent);
        out.insert(previous.end, own ? lineBreak + indent + tag : std::string(tag));
    } else if (!found.events.empty()) {
        const Element& next = *found.events.front();
        const bool own = ownLine(text, next.begin, breakAt, lineBreak, indent);
        out.insert(next.begin, own ? tag + lineBreak + indent : std::string(tag));
    } else if (list.selfClosing) {
        out.replace(list.tagEnd - 2, 2, ">" + std::string(tag) + "</" + list.name + ">");
    } else {
        const std::size_t close = text.rfind('<', list.end - 1);
        const bool own = ownLine(text, close, breakAt, lineBreak, indent);
        out.insert(list.tagEnd, own ? lineBreak + indent + kIndentStep + tag : std::string(tag));
    }
    correctCount(out, list, found.events.size() + 1);
    if (!readsAs(found, listIndex, out, 1, result)) return result;
    result.text = std::move(out);
    result.ok = true;
    return result;
}

SpliceResult removeEvent(const std::string& text, std::size_t listIndex, double start, double length) {
    Lists found;
    SpliceResult result = begin(text, listIndex, start, length, found);
    if (!result.error.empty()) return result;
    for (const Element* event : found.events) {
        const double s = numberAttribute(text, *event, "start");
        const double l = numberAttribute(text, *event, "length");
        if (std::fabs(s - result.start) > kSpliceResolution / 2 || std::fabs(l - result.length) > kSpliceResolution / 2) {
            continue;
        }
        std::size_t from = event->begin;
        std::string lineBreak, indent;
        ownLine(text, event->begin, from, lineBreak, indent);
        std::string out = text;
        out.erase(from, event->end - from);
        correctCount(out, *found.list, found.events.size() - 1);
        if (!readsAs(found, listIndex, out, -1, result)) return result;
        result.text = std::move(out);
        result.ok = true;
        return result;
    }
    result.error = "the list has no event at " + span(result.start, result.length);
    return result;
}

}  // namespace timeline
