#pragma once
// The whole bundled production as named files: what `morun_generate OUTDIR`
// writes and what data/ holds. Every file comes out byte for byte the same
// on every run.

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct OutputFile {
    std::string name;                 // file name inside the data folder
    std::vector<std::uint8_t> bytes;
};

// Each maker appends its files; false and a message in `error` on failure.
bool makeImages(std::vector<OutputFile>& out, std::string& error);
void makeModels(std::vector<OutputFile>& out);
void makeScript(std::vector<OutputFile>& out);
bool makeMusic(std::vector<OutputFile>& out, std::string& error);

// Everything, in a fixed order.
bool makeProduction(std::vector<OutputFile>& out, std::string& error);

// Writes the files into `directory` (created when missing).
bool writeProduction(const std::string& directory, const std::vector<OutputFile>& files, std::string& error);

}  // namespace gen
