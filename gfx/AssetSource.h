// Where a timeline's scenes read the production's files: each file by its
// name in the production's folder, made into what the readers make of it
// (gfx/Tga.h, gfx/AseLineReader.h). The timeline hands its scenes one
// through their drawing context; whoever builds the timeline decides where
// the files come from (a folder, and a cache that keeps them between
// timelines: gfx/AssetCache.h).
#pragma once

#include <string>

namespace gfx {

struct TextFile;
struct TgaTexture;

class AssetSource {
public:
    // The path of the production's file `name`.
    virtual std::string path(const char* name) const = 0;
    // The TGA picture `name` made into a texture, as gfx::loadTga makes it.
    virtual bool loadTga(TgaTexture& record, const char* name) = 0;
    // The text file `name` as AseLineReader::readTextFile reads it (for the
    // ASE scene and path readers).
    virtual TextFile readText(const char* name) = 0;

protected:
    ~AssetSource() = default;
};

}  // namespace gfx
