#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace video_test {

struct Rgb {
    std::uint8_t r, g, b;
};

struct ClipSpec {
    int width = 32;   // multiples of 16
    int height = 32;
    int fpsNumerator = 10;
    int fpsDenominator = 1;
    int frames = 15;
    // Colour of a pixel (x, y from the top left) in frame `index`.
    std::function<Rgb(int index, int x, int y)> pixel = [](int, int, int) { return Rgb{128, 128, 128}; };
};

// Encodes a small Ogg Theora file with libtheora's encoder; false when it cannot.
bool WriteTheoraClip(const std::string& path, const ClipSpec& spec);

// A grey that tells frames apart: frame i is 20 + 10·i.
inline Rgb FrameGrey(int index) {
    auto level = static_cast<std::uint8_t>(20 + 10 * index);
    return {level, level, level};
}

}  // namespace video_test
