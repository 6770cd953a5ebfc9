#include "gfx/AssetCache.h"

#include "gfx/AseLineReader.h"
#include "platform/System.h"

#include <algorithm>
#include <utility>

namespace gfx {
namespace {
AssetCache* gCurrent = nullptr;

// Drops every entry whose path is not in `keep`.
template <typename Map>
void keepOnly(Map& entries, const std::vector<std::string>& keep) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

AssetCache::Use::Use(AssetCache& cache) : previous_(gCurrent) { gCurrent = &cache; }
AssetCache::Use::~Use() { gCurrent = previous_; }

AssetCache* AssetCache::current() { return gCurrent; }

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

const AssetCache::TgaEntry& AssetCache::tga(const std::string& path) {
    asked(path);
    const Stamp stamp = stampOf(path);
    auto found = tgas_.find(path);
    if (found != tgas_.end() && found->second.stamp == stamp) return found->second.entry;
    Slot<TgaEntry> slot;
    slot.stamp = stamp;
    slot.entry.accepted = readTgaForTexture(path.c_str(), slot.entry.image, slot.entry.glBytes);
    ++filesRead_;
    return tgas_.insert_or_assign(path, std::move(slot)).first->second.entry;
}

const AssetCache::TextEntry& AssetCache::text(const std::string& path) {
    asked(path);
    const Stamp stamp = stampOf(path);
    auto found = texts_.find(path);
    if (found != texts_.end() && found->second.stamp == stamp) return found->second.entry;
    Slot<TextEntry> slot;
    slot.stamp = stamp;
    slot.entry.readable = AseLineReader::readFileUncached(path.c_str(), slot.entry.bytes);
    ++filesRead_;
    return texts_.insert_or_assign(path, std::move(slot)).first->second.entry;
}

}  // namespace gfx
