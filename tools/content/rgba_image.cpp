/*
 * Loads pictures through SDL_image into tightly packed RGBA bytes and blends two of them into a
 * new one. Every picture ends up in the same layout, so other code can index pixels without
 * knowing the file's own format.
 */
#include "rgba_image.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.hpp"

namespace semilla {

std::optional<RgbaImage> LoadPng(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        engine::Log::Error("Cannot read image " + path + ": " + IMG_GetError());
        return std::nullopt;
    }
    // RGBA32 is the byte order R, G, B, A in memory whatever the machine's endianness.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        engine::Log::Error("Cannot convert image " + path + " to RGBA: " + SDL_GetError());
        return std::nullopt;
    }
    RgbaImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    // SDL may pad its rows, so `pitch` can exceed the packed row length and each row is copied on
    // its own.
    const auto rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    image.pixels.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        std::memcpy(image.pixels.data() + rowBytes * static_cast<std::size_t>(y), row, rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

RgbaImage CrossFade(const RgbaImage& from, const RgbaImage& to, float amount) {
    // The clamp keeps the weights between 0 and 1, so the sums below fit a byte.
    const float t = std::clamp(amount, 0.0f, 1.0f);
    RgbaImage mixed = from;
    for (std::size_t i = 0; i < mixed.pixels.size(); ++i) {
        const float value = static_cast<float>(from.pixels[i]) * (1.0f - t) +
                            static_cast<float>(to.pixels[i]) * t;
        // Adding a half rounds instead of truncating: 100 and 201 mixed equally give 150.5, stored
        // as 151.
        mixed.pixels[i] = static_cast<std::uint8_t>(value + 0.5f);
    }
    return mixed;
}

}  // namespace semilla
