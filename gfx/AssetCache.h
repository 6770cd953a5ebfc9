// Decoded production files kept between timelines, so that building a fresh
// timeline from an unchanged production reads and decodes no file again.
//
// While a cache is in use (an AssetCache::Use on the stack), the TGA loader
// takes its decoded image and the ASE readers (scenes and paths) take the
// file's bytes from it. An entry is kept for a path together with the file's
// modification time and size; a file whose time or size differs, or that
// appeared or disappeared, is read again. GL objects are never cached: every
// timeline uploads its own textures.
//
// The cache also lists every path asked for since the last beginBuild (a
// missing file included), which is what a watcher of the production needs.
#pragma once

#include "gfx/Tga.h"

#include <cstdint>
#include <map>
#include <string>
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

    // A TGA file read and decoded as loadTga does it: the image (pixels only
    // when accepted, with room for the padded rows GL reads) and the bytes
    // handed to GL.
    struct TgaEntry {
        TgaImage image;
        std::uint64_t glBytes = 0;
        bool accepted = false;
    };
    // The whole file for the ASE readers; `readable` false as readFile says.
    struct TextEntry {
        std::string bytes;
        bool readable = false;
    };

    // Makes this the cache the loaders use while the object lives; the one
    // used before comes back afterwards.
    class Use {
    public:
        explicit Use(AssetCache& cache);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        AssetCache* previous_;
    };
    // The cache in use, or null.
    static AssetCache* current();

    // Starts a new list of paths asked for.
    void beginBuild();
    // Forgets every entry not asked for since beginBuild, so files a
    // production no longer names do not stay in memory.
    void endBuild();
    // Every path asked for since beginBuild, in first-asked order.
    const std::vector<std::string>& pathsAsked() const { return asked_; }

    // The entry for `path`, read (again) when the file is not the one cached.
    const TgaEntry& tga(const std::string& path);
    const TextEntry& text(const std::string& path);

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

    std::map<std::string, Slot<TgaEntry>> tgas_;
    std::map<std::string, Slot<TextEntry>> texts_;
    std::vector<std::string> asked_;
    int filesRead_ = 0;
};

}  // namespace gfx
