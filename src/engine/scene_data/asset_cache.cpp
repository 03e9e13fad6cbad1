/*
 * Maps an asset type and a content-relative path to a shared asset, running the type's loader on
 * the first request. A request goes through the path check, then the cache, then the loader and
 * the file; a refusal returns null with its reason, and a success stays cached.
 */
#include "engine/scene_data/asset_cache.hpp"

#include <filesystem>

namespace engine {
namespace {

// Content paths are relative and stay inside the content folder.
bool IsContentPath(const std::string& path) {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute() || p.has_root_name()) return false;
    // A ".." is refused wherever it stands, so "a/../b.png" fails although it would end up inside.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

AssetCache::AssetCache(std::string contentDir) : _contentDir(std::move(contentDir)) {}

std::shared_ptr<void> AssetCache::Load(std::type_index type, const std::string& contentPath, std::string& error) {
    if (!IsContentPath(contentPath)) {
        error = "\"" + contentPath + "\" is not a path inside the content folder";
        return nullptr;
    }
    // The path is compared as written: "a/./b.png" and "a/b.png" are two entries, and one path
    // asked for as two types is two as well.
    auto key = std::make_pair(type, contentPath);
    if (auto found = _loaded.find(key); found != _loaded.end()) return found->second;

    auto loader = _loaders.find(type);
    if (loader == _loaders.end()) {
        error = "no loader for the asset type of \"" + contentPath + "\"";
        return nullptr;
    }
    std::string file = (std::filesystem::path(_contentDir) / contentPath).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "missing asset \"" + contentPath + "\" (no file " + file + ")";
        return nullptr;
    }
    std::string why;
    std::shared_ptr<void> asset = loader->second(file, why);
    if (!asset) {
        error = "damaged asset \"" + contentPath + "\" (" + file + "): " + why;
        return nullptr;
    }
    _loaded.emplace(key, asset);
    return asset;
}

}  // namespace engine
