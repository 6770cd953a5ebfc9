// morun_generate OUTDIR: writes every file of the bundled production (music,
// pictures, models, paths, timeline script) into OUTDIR. Same bytes on every
// run; data/ holds its output.

#include <cstdio>
#include <string>

#include "generator/Production.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: morun_generate OUTDIR\n");
        return argc == 2 ? 0 : 2;
    }
    std::vector<gen::OutputFile> files;
    std::string error;
    if (!gen::makeProduction(files, error) || !gen::writeProduction(argv[1], files, error)) {
        std::fprintf(stderr, "morun_generate: %s\n", error.c_str());
        return 1;
    }
    for (const gen::OutputFile& f : files) std::printf("%-28s %9zu bytes\n", f.name.c_str(), f.bytes.size());
    return 0;
}
