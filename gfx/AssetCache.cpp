/*
 * Keeps the records the readers make of files in two maps keyed by path, and reads a file again
 * only when its stamp differs from the stored one. Each request first notes its path in a list
 * that beginBuild empties and endBuild uses to decide which entries survive, so a build's requests
 * belong between those two calls. FolderAssets turns a name into a path and goes through the
 * cache, or straight to the reader when it has none.
 */
#include "gfx/AssetCache.h"

#include "platform/Platform.h"
#include "platform/System.h"

#include <algorithm>
#include <utility>

namespace gfx {
namespace {

// Drops every entry whose path is not in `keep`.
template <typename Map>
void keepOnly(Map& entries, const std::vector<std::string>& keep) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) {
            // erase returns the next valid iterator; incrementing the erased one would be
            // undefined.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

// The cached record of `path` in `entries`, made by `read` when the file is
// not the one cached.
template <typename Entry, typename Read>
const Entry& cached(std::map<std::string, Entry>& entries, const std::string& path, int& filesRead, Read read) {
    // Taken before the read, so a change made during it can still show as a different stamp at the
    // next request. Taken afterwards, it could pair old content with the new stamp.
    const AssetCache::Stamp stamp = AssetCache::stampOf(path);
    auto found = entries.find(path);
    if (found != entries.end() && found->second.stamp == stamp) return found->second;
    Entry slot;
    slot.stamp = stamp;
    slot.entry = read(path.c_str());
    ++filesRead;
    // On a reread this assigns into the existing map node, so references to other paths' records
    // stay valid.
    return entries.insert_or_assign(path, std::move(slot)).first->second;
}

}  // namespace

AssetCache::Stamp AssetCache::stampOf(const std::string& path) {
    Stamp stamp;
    stamp.exists = platform::fileModifiedTime(path.c_str(), stamp.modified, stamp.size);
    return stamp;
}

void AssetCache::beginBuild() { asked_.clear(); }

void AssetCache::endBuild() {
    keepOnly(tgas_, asked_);
    keepOnly(texts_, asked_);
}

void AssetCache::asked(const std::string& path) {
    if (std::find(asked_.begin(), asked_.end(), path) == asked_.end()) asked_.push_back(path);
}

const TgaFile& AssetCache::tga(const std::string& path) {
    asked(path);
    return cached(tgas_, path, filesRead_, readTgaFile).entry;
}

const TextFile& AssetCache::text(const std::string& path) {
    asked(path);
    return cached(texts_, path, filesRead_, AseLineReader::readTextFile).entry;
}

std::string FolderAssets::path(const char* name) const { return platform::joinPath(folder_, name); }

bool FolderAssets::loadTga(TgaTexture& record, const char* name) {
    const std::string file = path(name);
    // The qualifier is needed because the member loadTga hides the free function of the same name.
    if (cache_ != nullptr) return gfx::loadTga(record, cache_->tga(file));
    return gfx::loadTga(record, file.c_str());
}

TextFile FolderAssets::readText(const char* name) {
    const std::string file = path(name);
    // Returns a copy, which outlives the cache entry.
    if (cache_ != nullptr) return cache_->text(file);
    return AseLineReader::readTextFile(file.c_str());
}

}  // namespace gfx
