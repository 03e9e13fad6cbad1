#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
    int r, g, b;
};

// A decoded JPEG capture; pixels addressed with the origin bottom-left, as on the screen.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb At(int x, int y) const;
    static bool Decode(const std::string& path, CapturedImage& image);
};

// JPEG is lossy: colours are compared with a tolerance.
testing::AssertionResult Near(Rgb actual, Rgb expected);

}  // namespace testing_support
