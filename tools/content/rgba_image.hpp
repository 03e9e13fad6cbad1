#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace semilla {

// A picture held as 8-bit R, G, B, A bytes per pixel, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a PNG file; logs and returns nothing when it cannot be read.
std::optional<RgbaImage> LoadPng(const std::string& path);

// Mixes two pictures of the same size: amount 0 gives `from`, 1 gives `to`.
RgbaImage CrossFade(const RgbaImage& from, const RgbaImage& to, float amount);

}  // namespace semilla
