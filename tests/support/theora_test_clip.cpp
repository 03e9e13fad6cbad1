/*
 * Encodes generated pictures as a Theora video in an Ogg file. The three stages run in a fixed
 * order: header packets, then one packet round per picture, then a final flush. A single ok flag
 * carries the first failure through, skipping later work but still reaching the clean-up.
 */
#include "support/theora_test_clip.hpp"

#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace video_test {
namespace {

// Rounds before limiting: 254.6 becomes 255, and -3.2 becomes 0 instead of wrapping round.
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Pageout hands over pages once enough data has gathered, while flush also forces out a
// part-filled one.
bool WritePages(ogg_stream_state& stream, std::FILE* file, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, page.header_len, file) != static_cast<std::size_t>(page.header_len) ||
            std::fwrite(page.body, 1, page.body_len, file) != static_cast<std::size_t>(page.body_len))
            return false;
    }
    return true;
}

}  // namespace

bool WriteTheoraClip(const std::string& path, const ClipSpec& spec) {
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16×16 blocks, so both sizes must be multiples of 16; otherwise the
    // encoder can't be allocated.
    info.frame_width = static_cast<ogg_uint32_t>(spec.width);
    info.frame_height = static_cast<ogg_uint32_t>(spec.height);
    info.pic_width = info.frame_width;
    info.pic_height = info.frame_height;
    info.fps_numerator = static_cast<ogg_uint32_t>(spec.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(spec.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.quality = 63;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) return false;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    bool ok = file != nullptr;

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    while (ok && th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&stream, &packet);
    th_comment_clear(&comment);
    // The headers are flushed so that picture data begins on a fresh page, as Ogg Theora requires.
    ok = ok && WritePages(stream, file, true);

    const int w = spec.width, h = spec.height;
    // Colour is stored at half size both ways: a 64×48 picture has 3072 luma samples and 768 in
    // each colour plane.
    std::vector<unsigned char> luma(static_cast<std::size_t>(w * h)), cb(static_cast<std::size_t>(w * h / 4)),
        cr(static_cast<std::size_t>(w * h / 4));
    for (int index = 0; ok && index < spec.frames; ++index) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgb c = spec.pixel(index, x, y);
                double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
                // Video range: black gives 16, and white gives 16 + 219 = 235.
                luma[y * w + x] = Clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b);
                // Each 2×2 block takes its colour from its top-left pixel, so pixel (4, 2) fills
                // colour sample (2, 1).
                if (x % 2 == 0 && y % 2 == 0) {
                    cb[(y / 2) * (w / 2) + x / 2] = Clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b);
                    cr[(y / 2) * (w / 2) + x / 2] = Clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b);
                }
            }
        th_ycbcr_buffer planes = {{w, h, w, luma.data()}, {w / 2, h / 2, w / 2, cb.data()}, {w / 2, h / 2, w / 2, cr.data()}};
        ok = th_encode_ycbcr_in(encoder, planes) == 0;
        // One picture may yield several packets or none yet, so the encoder is drained each time.
        // The flag on the last picture marks the end of the stream.
        while (ok && th_encode_packetout(encoder, index == spec.frames - 1, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            ok = WritePages(stream, file, false);
        }
    }
    ok = ok && WritePages(stream, file, true);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    // Buffered data may reach the disk as late as fclose, so its result counts too.
    if (file && std::fclose(file) != 0) ok = false;
    return ok;
}

}  // namespace video_test
