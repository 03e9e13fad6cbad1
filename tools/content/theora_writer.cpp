/*
 * Encodes RGBA pictures into a Theora video stream in an Ogg file. Open writes the stream headers,
 * WriteFrame converts each picture to YCbCr planes, and Close encodes the last one and finishes
 * the file. Each frame waits in the planes until the next call, because the encoder must be told
 * which frame is the last. Encoded packets go into the Ogg stream, which groups them into pages
 * for the file.
 */
#include "theora_writer.hpp"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/log.hpp"

namespace semilla {
namespace {

// Theora codes frames in blocks of 16x16 pixels. Sizes that do not fit are refused, not padded,
// which also makes the halved chroma sizes exact.
constexpr int k_Alignment = 16;

std::uint8_t ClampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Pixels with transparency are shown over black, as a player would show them.
void RgbOverBlack(const std::uint8_t* px, int& r, int& g, int& b) {
    // Alpha 255 keeps the colour and 0 gives black; 200 at alpha 128 becomes 100.
    const int a = px[3];
    r = px[0] * a / 255;
    g = px[1] * a / 255;
    b = px[2] * a / 255;
}

// BT.601 studio-range conversion, the one Theora players assume.
std::uint8_t Luma(int r, int g, int b) { return ClampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
// The weights of each chroma formula add up to 0, so any grey gives the neutral value 128. Pure
// blue gives a Cb of 240.
std::uint8_t Cb(int r, int g, int b) { return ClampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
std::uint8_t Cr(int r, int g, int b) { return ClampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

}  // namespace

// Everything that lives from Open to Close. Open fills it step by step, and the destructor
// releases only what was set up, so an early return there needs no cleanup of its own.
struct TheoraWriter::State {
    std::FILE* file = nullptr;
    std::string path;
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream{};
    bool streamReady = false;
    int width = 0;
    int height = 0;
    // Planes of the frame waiting to be encoded; it is held back one call so the last
    // frame can be marked as the end of the stream.
    std::vector<std::uint8_t> y, cb, cr;
    bool hasPending = false;

    ~State() {
        if (encoder != nullptr) th_encode_free(encoder);
        if (streamReady) ogg_stream_clear(&stream);
        if (file != nullptr) std::fclose(file);
    }

    // Without `flush` only pages that libogg considers full are written; with it the remaining
    // packets go out too, even on a part-filled page. A page points into memory of the stream, so
    // it is written before the next one is asked for.
    bool WritePages(bool flush) {
        ogg_page page;
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            if (std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file) !=
                    static_cast<std::size_t>(page.header_len) ||
                std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file) !=
                    static_cast<std::size_t>(page.body_len)) {
                engine::Log::Error("Cannot write to " + path);
                return false;
            }
        }
        return true;
    }

    void ConvertToPlanes(const RgbaImage& frame) {
        const int chromaWidth = width / 2;
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                int r, g, b;
                RgbOverBlack(&frame.pixels[(static_cast<std::size_t>(row) * width + col) * 4], r, g, b);
                y[static_cast<std::size_t>(row) * width + col] = Luma(r, g, b);
            }
        }
        // 4:2:0: one chroma sample from the average colour of each 2x2 block.
        for (int row = 0; row < height / 2; ++row) {
            // Each pixel is put over black before averaging, so transparent ones darken the block.
            // Two pixels of red 255 and two of 0 average to 127.
            for (int col = 0; col < chromaWidth; ++col) {
                int sumR = 0, sumG = 0, sumB = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // In a picture 16 wide, block row 1 and column 2 with dy 1 and dx 0 is
                        // pixel (4, 3), at byte (3 * 16 + 4) * 4 = 208.
                        const auto index = (static_cast<std::size_t>(row * 2 + dy) * width + col * 2 + dx) * 4;
                        int r, g, b;
                        RgbOverBlack(&frame.pixels[index], r, g, b);
                        sumR += r;
                        sumG += g;
                        sumB += b;
                    }
                }
                const auto index = static_cast<std::size_t>(row) * chromaWidth + col;
                cb[index] = Cb(sumR / 4, sumG / 4, sumB / 4);
                cr[index] = Cr(sumR / 4, sumG / 4, sumB / 4);
            }
        }
    }
};

TheoraWriter::TheoraWriter() = default;
// Defined here, where State is a complete type and can be destroyed.
TheoraWriter::~TheoraWriter() = default;

// Works on a local state that becomes the writer's own only at the end, so after a failure the
// writer is as it was before the call.
bool TheoraWriter::Open(const std::string& path, int width, int height, int framesPerSecond, int quality) {
    if (width <= 0 || height <= 0 || width % k_Alignment != 0 || height % k_Alignment != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "Frame size %dx%d is not a positive multiple of %d", width, height,
                      k_Alignment);
        engine::Log::Error(text);
        return false;
    }
    if (framesPerSecond <= 0 || quality < 0 || quality > 63) {
        engine::Log::Error("Frame rate must be positive and quality between 0 and 63");
        return false;
    }
    auto state = std::make_unique<State>();
    state->path = path;
    state->width = width;
    state->height = height;
    state->y.resize(static_cast<std::size_t>(width) * height);
    // Each chroma plane has a quarter of the luma samples: 64x48 pixels take 3072 bytes of luma
    // and 768 for each chroma plane.
    state->cb.resize(static_cast<std::size_t>(width / 2) * (height / 2));
    state->cr.resize(state->cb.size());

    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(width);
    info.frame_height = static_cast<ogg_uint32_t>(height);
    info.pic_width = static_cast<ogg_uint32_t>(width);
    info.pic_height = static_cast<ogg_uint32_t>(height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(framesPerSecond);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // With no target bitrate the encoder works at the constant quality set below, and the file
    // size follows from the pictures.
    info.target_bitrate = 0;
    info.quality = quality;
    state->encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (state->encoder == nullptr) {
        engine::Log::Error("The Theora encoder refused the stream settings");
        return false;
    }

    // Created only once the encoder has accepted the settings, so refused ones leave an existing
    // file at this path untouched.
    state->file = std::fopen(path.c_str(), "wb");
    if (state->file == nullptr) {
        engine::Log::Error("Cannot create " + path);
        return false;
    }
    // A fixed serial number keeps regenerated files byte-identical.
    if (ogg_stream_init(&state->stream, 0x5e3111a) != 0) {
        engine::Log::Error("Cannot set up the Ogg stream");
        return false;
    }
    state->streamReady = true;

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool headersOk = true;
    bool firstHeader = true;
    int result;
    // Gives one header packet per call, then 0, or a negative value on failure. All headers must
    // be fetched before the first frame is submitted.
    while ((result = th_encode_flushheader(state->encoder, &comment, &packet)) > 0) {
        ogg_stream_packetin(&state->stream, &packet);
        // The identification header must sit alone on the first page.
        if (firstHeader) headersOk = state->WritePages(true);
        firstHeader = false;
        if (!headersOk) break;
    }
    th_comment_clear(&comment);
    // A failed page write leaves the loop with `result` still positive, hence the separate flag.
    // The flush ends the header pages, so that video data begins on a fresh page.
    if (result < 0 || !headersOk || !state->WritePages(true)) {
        engine::Log::Error("Cannot write the Theora headers to " + path);
        return false;
    }
    _state = std::move(state);
    _framesWritten = 0;
    return true;
}

bool TheoraWriter::WriteFrame(const RgbaImage& frame) {
    if (!_state) {
        engine::Log::Error("A video frame was written before the file was opened");
        return false;
    }
    if (frame.width != _state->width || frame.height != _state->height) {
        char text[160];
        std::snprintf(text, sizeof text, "Frame of %dx%d does not match the video size %dx%d", frame.width,
                      frame.height, _state->width, _state->height);
        engine::Log::Error(text);
        return false;
    }
    // There is one set of planes, so the waiting frame has to be encoded before the new one
    // overwrites it. An encoder or write error may therefore surface one call after the frame that
    // caused it.
    if (_state->hasPending && !SubmitPending(false)) return false;
    _state->ConvertToPlanes(frame);
    _state->hasPending = true;
    // Counts frames accepted, including the one still waiting.
    ++_framesWritten;
    return true;
}

// Encodes the frame held in the planes. `last` marks the end of the stream and is passed as true
// only by Close.
bool TheoraWriter::SubmitPending(bool last) {
    th_ycbcr_buffer planes;
    // Each entry is width, height, bytes per row and data, in the order Y, Cb, Cr.
    planes[0] = {_state->width, _state->height, _state->width, _state->y.data()};
    planes[1] = {_state->width / 2, _state->height / 2, _state->width / 2, _state->cb.data()};
    planes[2] = {_state->width / 2, _state->height / 2, _state->width / 2, _state->cr.data()};
    if (th_encode_ycbcr_in(_state->encoder, planes) != 0) {
        engine::Log::Error("The Theora encoder refused a frame");
        return false;
    }
    ogg_packet packet;
    // One frame may yield several packets, so the encoder is asked until it has none left.
    while (th_encode_packetout(_state->encoder, last ? 1 : 0, &packet) > 0) {
        ogg_stream_packetin(&_state->stream, &packet);
        if (!_state->WritePages(false)) return false;
    }
    _state->hasPending = false;
    return true;
}

// Reports success only if the last frame, the final pages and the closing of the file all
// succeeded. Whatever the result, the writer is unopened afterwards and needs a new Open.
bool TheoraWriter::Close() {
    if (!_state) return false;
    bool ok = true;
    if (_state->hasPending) {
        ok = SubmitPending(true);
    } else {
        engine::Log::Error("A video needs at least one frame: " + _state->path);
        ok = false;
    }
    ok = ok && _state->WritePages(true);
    // Buffered data may reach the disk only here, so a full disk can first show in this result.
    const bool closed = std::fclose(_state->file) == 0;
    // Cleared so that the destructor, run by the reset below, does not close the file a second
    // time.
    _state->file = nullptr;
    if (!closed) engine::Log::Error("Cannot finish writing " + _state->path);
    _state.reset();
    return ok && closed;
}

}  // namespace semilla
