/*
 * Makes sprites from picture files in two ways. LoadSprite decodes the whole picture and copies
 * its RGBA rows into the sprite, while OpenSprite reads only the size from a PNG file's chunks and
 * marks the pixels as still in the file. Both log a failure and return null. DecodePng reports its
 * failures as text instead and leaves the logging to its caller.
 */
#include "engine/render/png.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstring>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/render/render_target.hpp"

namespace engine {
namespace {

constexpr std::array<unsigned char, 8> k_Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t k_MaxValue = 0x7FFFFFFF;  // the largest length or size a PNG file may give
constexpr std::uint32_t k_HeaderLength = 13;

// Each byte is widened before its shift, and the result does not depend on the machine's own byte
// order: 00 00 01 00 is 256.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// The size in a PNG file's header, its chunks followed (by their lengths, no data read) up
// to the closing one; false with a reason.
bool ReadPngSize(const std::string& path, int& width, int& height, std::string& error) {
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);  // a few bytes per chunk: reading ahead would read it all
    // Opening at the end lets tellg give the file's size, against which each chunk is checked
    // below.
    in.open(path, std::ios::binary | std::ios::ate);
    if (!in) return (error = "it cannot be read", false);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    std::array<unsigned char, 8> signature{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(signature.data()), signature.size()) || signature != k_Signature)
        return (error = "it is not a PNG picture", false);
    bool sized = false, pixels = false;
    for (std::uint64_t at = signature.size();;) {
        std::array<unsigned char, 8> chunk{};  // length and type
        // The size is compared first because seeking past the end of a file can succeed.
        if (at + chunk.size() > size || !in.seekg(static_cast<std::streamoff>(at)) ||
            !in.read(reinterpret_cast<char*>(chunk.data()), chunk.size()))
            return (error = "it is cut short", false);
        const std::uint32_t length = BigEndian32(chunk.data());
        const std::string type(reinterpret_cast<const char*>(chunk.data()) + 4, 4);
        if (length > k_MaxValue) return (error = "its chunks are damaged", false);
        // The first chunk must be the header. The stream already stands at its data, right after
        // the length and type.
        if (!sized) {
            std::array<unsigned char, k_HeaderLength> header{};
            if (type != "IHDR" || length != k_HeaderLength) return (error = "its header is damaged", false);
            if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
                return (error = "it is cut short", false);
            const std::uint32_t w = BigEndian32(header.data()), h = BigEndian32(header.data() + 4);
            // Sizes above the limit would not fit the int results.
            if (w == 0 || h == 0 || w > k_MaxValue || h > k_MaxValue) return (error = "its header is damaged", false);
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            sized = true;
        }
        pixels |= type == "IDAT";
        // A header chunk at 8 with 13 bytes of data puts the next one at 33. The sum is 64-bit so
        // that a large length cannot wrap, and each step moves on by at least 12, so the loop
        // ends.
        at += 12 + std::uint64_t{length};  // length, type, data and checksum
        if (at > size) return (error = "it is cut short", false);
        if (type == "IEND") {
            // Reaching the closing chunk succeeds only if a pixel chunk was seen on the way.
            if (!pixels) error = "it holds no pixels";
            return pixels;
        }
    }
}

}  // namespace

// The caller owns the surface and must free it. Pictures in another pixel format are converted, so
// the result is RGBA32 whenever it is not null.
SDL_Surface* DecodePng(const std::string& path, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return nullptr;
    }
    if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) error = SDL_GetError();
    return rgba;
}

std::shared_ptr<Sprite> LoadSprite(const std::string& path) {
    std::string error;
    SDL_Surface* rgba = DecodePng(path, error);
    if (!rgba) {
        Log::Error("Cannot load sprite " + path + ": " + error);
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->path = path;
    sprite->width = rgba->w;
    sprite->height = rgba->h;
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    sprite->rgba.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    // Surface rows may be padded to a longer pitch, while the sprite's rows are packed, so they
    // are copied one by one.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(sprite->rgba.data() + rowBytes * static_cast<std::size_t>(y),
                    static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                    rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return sprite;
}

// Damage inside the compressed pixels goes unnoticed here, since only the chunk structure is read.
std::shared_ptr<Sprite> OpenSprite(const std::string& path) {
    auto sprite = std::make_shared<Sprite>();
    sprite->path = path;
    sprite->pixelsInFile = true;
    if (std::string error; !ReadPngSize(path, sprite->width, sprite->height, error)) {
        Log::Error("Cannot load sprite " + path + ": " + error);
        return nullptr;
    }
    return sprite;
}

}  // namespace engine
