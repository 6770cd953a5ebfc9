/*
 * Collects the production's files in memory, then writes them to disk as a separate step. Makers
 * append to one shared list and the first failure ends the run with its message in error, leaving
 * earlier entries in the list.
 */
#include "generator/Production.h"

#include <filesystem>
#include <fstream>

#include "generator/Mp3.h"
#include "generator/Music.h"

namespace gen {

bool makeMusic(std::vector<OutputFile>& out, std::string& error) {
    std::vector<std::uint8_t> mp3 = encodeMp3(renderMusic(), error);
    // encodeMp3 has already filled in error, so an empty result only needs passing on.
    if (mp3.empty()) return false;
    out.push_back({"tevino.mp3", std::move(mp3)});
    return true;
}

bool makeProduction(std::vector<OutputFile>& out, std::string& error) {
    if (!makeImages(out, error)) return false;
    makeModels(out);
    makeScript(out);
    return makeMusic(out, error);
}

bool writeProduction(const std::string& directory, const std::vector<OutputFile>& files, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    for (const OutputFile& f : files) {
        const std::filesystem::path path = std::filesystem::path(directory) / f.name;
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        // A failed open also shows up here. Files written before the failure stay on disk.
        if (!stream) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace gen
