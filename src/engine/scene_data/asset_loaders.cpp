/*
 * Opens the files of sprites, audio clips, video clips and fonts for an AssetCache.
 * AddStandardLoaders registers one function per type, and the cache calls it later with a full
 * path, after finding that the file exists. A loader that fails returns null and sets the reason.
 */
#include "engine/scene_data/asset_loaders.hpp"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/io/json_value.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_target.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/video/theora.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {
namespace {

constexpr const char* k_DecodeFailed = "it cannot be decoded (the log says why)";

// Reads the optional sidecar of a picture; false with a reason when it is there but wrong.
bool ReadPixelsPerUnit(const std::string& picture, float& pixelsPerUnit, std::string& error) {
    const std::string sidecar = picture + ".json";
    std::error_code ec;
    // Without a sidecar the caller's default stays in pixelsPerUnit, and that counts as success.
    if (!std::filesystem::is_regular_file(sidecar, ec)) return true;
    std::ifstream in(sidecar, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    std::optional<Value> settings = ParseJson(text.str(), why);
    const Value* value = settings ? settings->Find("pixelsPerUnit") : nullptr;
    // Invalid JSON, a missing member, a value of another kind and zero or less share one message.
    // The value must be positive because picture sizes are divided by it.
    if (!value || !value->IsNumber() || value->AsNumber() <= 0) {
        error = "its sidecar " + sidecar + " needs {\"pixelsPerUnit\": a positive number}";
        return false;
    }
    pixelsPerUnit = static_cast<float>(value->AsNumber());
    return true;
}

std::shared_ptr<Sprite> LoadSpriteAsset(const std::string& file, std::string& error) {
    // At this default a picture 200 pixels wide covers 2 world units at scale 1; a sidecar value
    // of 50 makes it 4.
    float pixelsPerUnit = 100.0f;
    if (!ReadPixelsPerUnit(file, pixelsPerUnit, error)) return nullptr;
    std::shared_ptr<Sprite> sprite = OpenSprite(file);
    if (!sprite) return (error = k_DecodeFailed, nullptr);
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

// A TrueType or OpenType file starts with one of these tags; the backends open it later.
std::shared_ptr<Font> LoadFontAsset(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> tag{};
    in.read(tag.data(), tag.size());
    static constexpr std::array<const char*, 4> k_Tags = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf"};
    // A file shorter than four bytes puts the stream in a failed state and matches no tag. memcmp
    // is used because the first tag starts with a zero byte, where a string comparison would stop.
    for (const char* known : k_Tags)
        if (in && std::memcmp(tag.data(), known, tag.size()) == 0) return std::make_shared<Font>(Font{file});
    error = "not a TrueType font";
    return nullptr;
}

}  // namespace

void AddStandardLoaders(AssetCache& cache) {
    cache.SetLoader<Sprite>(LoadSpriteAsset);
    cache.SetLoader<AudioClip>([](const std::string& file, std::string& error) {
        auto clip = OpenAudioClip(file);
        if (!clip) error = k_DecodeFailed;
        return clip;
    });
    cache.SetLoader<VideoClip>([](const std::string& file, std::string& error) {
        auto clip = LoadVideoClip(file);
        if (!clip) error = k_DecodeFailed;
        return clip;
    });
    cache.SetLoader<Font>(LoadFontAsset);
}

}  // namespace engine
