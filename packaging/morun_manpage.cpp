// Writes the manual page: the hand-written page (TEMPLATE) with its option
// list made from the program's option table, in the usage's order and words.
// Run: morun_manpage TEMPLATE OUTPUT
#include "app/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The template's line (a roff comment) that the option list replaces.
constexpr const char* kOptionsLine = ".\\\" OPTIONS";

// One line of the usage as roff text: backslashes printed as such, a line
// that would begin with a control character kept as text, and the hyphens
// of words that begin with one ("--capture") as minus signs, which a reader
// can copy into a command; others ("K-th") stay hyphens.
std::string roffText(const std::string& line) {
    std::string out;
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out = "\\&";
    bool optionWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '(') optionWord = c == '-';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && optionWord) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The value's name in italics, its brackets ("[DIR]": optional) upright.
std::string roffValue(const std::string& value) {
    if (value.size() > 2 && value.front() == '[' && value.back() == ']') {
        return "[\\fI" + roffText(value.substr(1, value.size() - 2)) + "\\fR]";
    }
    return "\\fI" + roffText(value) + "\\fR";
}

std::string optionList() {
    std::string list;
    for (const app::ListedOption& option : app::listedOptions()) {
        list += ".TP\n\\fB" + roffText(option.name) + "\\fR";
        if (option.value != nullptr) list += " " + roffValue(option.value);
        list += '\n';
        std::istringstream help(option.help);
        for (std::string line; std::getline(help, line);) list += roffText(line) + '\n';
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morun_manpage TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "morun_manpage: cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::string page;
    bool listed = false;
    for (std::string line; std::getline(in, line);) {
        if (line == kOptionsLine) {
            page += optionList();
            listed = true;
            continue;
        }
        page += line + '\n';
    }
    if (!listed) {
        std::fprintf(stderr, "morun_manpage: %s has no line %s for the options\n", argv[1], kOptionsLine);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "morun_manpage: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
