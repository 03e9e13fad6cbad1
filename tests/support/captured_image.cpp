/*
 * Reads a JPEG into packed RGB bytes and compares single pixels within a tolerance. Decode fills
 * the size and the buffer that At indexes, and At does no range check.
 */
#include "support/captured_image.hpp"

#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testing_support {

Rgb CapturedImage::At(int x, int y) const {
    // Rows are stored top first, so y is flipped: in a 4 x 3 image At(1, 0) is pixel 2 * 4 + 1 =
    // 9, at byte 27.
    std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool CapturedImage::Decode(const std::string& path, CapturedImage& image) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also ends up here, as an empty buffer.
    if (jpeg.empty()) return false;
    tjhandle decompressor = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &image.width, &image.height, &subsampling,
                                  &colorspace) == 0;
    if (ok) {
        image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        // Pitch 0 means rows without padding, which the index in At relies on.
        ok = tjDecompress2(decompressor, jpeg.data(), jpeg.size(), image.rgb.data(), image.width, 0, image.height,
                           TJPF_RGB, 0) == 0;
    }
    tjDestroy(decompressor);
    return ok;
}

testing::AssertionResult Near(Rgb actual, Rgb expected) {
    if (std::abs(actual.r - expected.r) <= 24 && std::abs(actual.g - expected.g) <= 24 &&
        std::abs(actual.b - expected.b) <= 24)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

}  // namespace testing_support
