// Decoded production files kept between timelines, so that building a fresh
// timeline from an unchanged production reads and decodes no file again.
//
// The cache wraps the readers, which do not know it exists: it keeps the
// record a reader made of a file (a decoded TGA picture, the bytes of an ASE
// text) together with the file's modification time and size, and a file
// whose time or size differs, or that appeared or disappeared, is read
// again. GL objects are never cached: every timeline uploads its own
// textures. Its owner (timeline::Production) hands it to each timeline it
// builds, through a FolderAssets.
//
// The cache also lists every path asked for since the last beginBuild (a
// missing file included), which is what a watcher of the production needs.
#pragma once

#include "gfx/AseLineReader.h"
#include "gfx/AssetSource.h"
#include "gfx/Tga.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gfx {

class AssetCache {
public:
    // What the file system said of a file when its entry was made.
    struct Stamp {
        bool exists = false;
        std::int64_t modified = 0;
        std::uint64_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::string& path);

    // Starts a new list of paths asked for.
    void beginBuild();
    // Forgets every entry not asked for since beginBuild, so files a
    // production no longer names do not stay in memory.
    void endBuild();
    // Every path asked for since beginBuild, in first-asked order.
    const std::vector<std::string>& pathsAsked() const { return asked_; }

    // The record of the file at `path`, read (again) when the file is not the
    // one cached. It stays valid until the same path is read again or
    // endBuild forgets it.
    const TgaFile& tga(const std::string& path);
    const TextFile& text(const std::string& path);

    // How many files were read since the cache was made (for tests).
    int filesRead() const { return filesRead_; }
    std::size_t entryCount() const { return tgas_.size() + texts_.size(); }

private:
    template <typename Entry>
    struct Slot {
        Stamp stamp;
        Entry entry;
    };
    void asked(const std::string& path);

    std::map<std::string, Slot<TgaFile>> tgas_;
    std::map<std::string, Slot<TextFile>> texts_;
    std::vector<std::string> asked_;
    int filesRead_ = 0;
};

// The production's files in one folder (joined by platform::joinPath), read
// through a cache when given one, else straight from the files (nothing is
// kept then beyond what the scenes keep).
class FolderAssets final : public AssetSource {
public:
    FolderAssets() = default;
    FolderAssets(std::string folder, AssetCache* cache) : folder_(std::move(folder)), cache_(cache) {}

    std::string path(const char* name) const override;
    bool loadTga(TgaTexture& record, const char* name) override;
    TextFile readText(const char* name) override;

private:
    std::string folder_;
    AssetCache* cache_ = nullptr;
};

}  // namespace gfx
