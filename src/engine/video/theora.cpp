/*
 * Reads Theora video from Ogg files with libogg and libtheora. TheoraStream owns the C state and
 * hands out packets: its Open must succeed before NextPacket is called. LoadVideoClip runs through
 * all packets without decoding a picture, to learn the size, rate and frame count. TheoraDecoder
 * decodes one packet per NextFrame into a single reused RGBA frame. Reading only goes forwards, so
 * seeking back opens the file again.
 */
#include "engine/video/theora.hpp"

#include <theora/theoradec.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {
namespace {

// Needed because luma may lie outside the video range: 255 with neutral chroma comes out as 278
// before clamping.
std::uint8_t Clamp255(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Y'CbCr (video range, as Theora codes it) of the picture region -> RGBA.
void ConvertToRgba(const th_ycbcr_buffer planes, const th_info& info, VideoFrame& frame) {
    frame.width = static_cast<int>(info.pic_width);
    frame.height = static_cast<int>(info.pic_height);
    // The cast comes first so that the product is computed in size_t, not int.
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    // Chroma is stored at half width except in 4:4:4, and at half height only in 4:2:0.
    const int shiftX = info.pixel_fmt == TH_PF_444 ? 0 : 1;
    const int shiftY = info.pixel_fmt == TH_PF_420 ? 1 : 0;
    std::uint8_t* out = frame.rgba.data();
    for (int y = 0; y < frame.height; ++y) {
        // The planes hold the whole coded frame, of which the picture is a part. With pic_y 8 the
        // first output row reads luma row 8 and, in 4:2:0, chroma row 4.
        const int py = static_cast<int>(info.pic_y) + y;
        const unsigned char* lumaRow = planes[0].data + static_cast<std::ptrdiff_t>(py) * planes[0].stride;
        const unsigned char* cbRow = planes[1].data + static_cast<std::ptrdiff_t>(py >> shiftY) * planes[1].stride;
        const unsigned char* crRow = planes[2].data + static_cast<std::ptrdiff_t>(py >> shiftY) * planes[2].stride;
        for (int x = 0; x < frame.width; ++x) {
            const int px = static_cast<int>(info.pic_x) + x;
            // Fixed point with 8 fraction bits: the factors are scaled by 256, and adding 128
            // before the shift rounds. Luma 235 with chroma 128 gives 298 * 219 + 128 = 65390,
            // shifted to 255; luma 16 gives 0.
            const int c = 298 * (lumaRow[px] - 16);
            const int d = cbRow[px >> shiftX] - 128;
            const int e = crRow[px >> shiftX] - 128;
            *out++ = Clamp255((c + 409 * e + 128) >> 8);
            *out++ = Clamp255((c - 100 * d - 208 * e + 128) >> 8);
            *out++ = Clamp255((c + 516 * d + 128) >> 8);
            *out++ = 255;
        }
    }
}

}  // namespace

namespace detail {

// The Theora stream of an Ogg file: its headers, then its packets in order. Pages of
// other streams in the file (a soundtrack) are skipped.
struct TheoraStream {
    std::FILE* file = nullptr;
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    // True once `stream` is initialised; the destructor clears it only then.
    bool haveStream = false;
    th_info info{};
    th_comment comment{};
    // Allocated by libtheora while it parses the headers, and freed here even when Open fails
    // halfway.
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    // The first video packet, met while reading headers. Its bytes stay in the stream's buffer, so
    // it has to be handed out before the stream is read any further.
    ogg_packet pending{};
    bool havePending = false;

    // Makes the clear calls in the destructor valid even if Open fails or is never called.
    TheoraStream() {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~TheoraStream() {
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (haveStream) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        if (file) std::fclose(file);
    }
    // A copy would free the same C state and close the same file twice.
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    bool ReadPage(ogg_page& page) {
        // Both "more data needed" and "bytes skipped to find a page" lead to another read. The
        // page points into the sync buffer, so it must be used before the next call.
        while (ogg_sync_pageout(&sync, &page) != 1) {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            std::size_t read = buffer ? std::fread(buffer, 1, 4096, file) : 0;
            // The end of the file and a read error look the same here.
            if (read == 0) return false;
            ogg_sync_wrote(&sync, static_cast<long>(read));
        }
        return true;
    }

    // Fills `error` and returns false when the file has no complete Theora headers.
    bool Open(const std::string& path, std::string& error) {
        file = std::fopen(path.c_str(), "rb");
        if (!file) return (error = "the file cannot be opened", false);
        ogg_page page;
        ogg_packet packet;
        int headers = 0;
        while (true) {
            // Drains the packets already in the stream before reading another page, as one page
            // can hold several headers.
            if (haveStream) {
                int got = ogg_stream_packetout(&stream, &packet);
                if (got < 0) return (error = "its headers are damaged", false);
                if (got == 1) {
                    // Positive means a header was taken, 0 the first video packet, negative an
                    // error.
                    int result = th_decode_headerin(&info, &comment, &setup, &packet);
                    if (result < 0) return (error = "its headers are damaged", false);
                    if (result == 0) {
                        // The first picture: keep it for NextPacket.
                        pending = packet;
                        havePending = true;
                        break;
                    }
                    ++headers;
                    continue;
                }
            }
            if (!ReadPage(page)) return (error = "it holds no complete Theora stream", false);
            // Each stream in the file begins with such a page. Its first packet is tried as a
            // Theora header, and a stream that fails is dropped.
            if (!haveStream && ogg_page_bos(&page)) {
                ogg_stream_state candidate;
                ogg_stream_init(&candidate, ogg_page_serialno(&page));
                ogg_stream_pagein(&candidate, &page);
                if (ogg_stream_packetout(&candidate, &packet) == 1 &&
                    th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                    // A plain struct copy hands over the candidate's buffers, so the candidate is
                    // not cleared on this path.
                    stream = candidate;
                    haveStream = true;
                    headers = 1;
                } else {
                    ogg_stream_clear(&candidate);
                }
            } else if (haveStream && ogg_page_serialno(&page) == stream.serialno) {
                ogg_stream_pagein(&stream, &page);
            }
        }
        // Theora has three headers: identification, comment and setup.
        if (headers < 3) return (error = "its headers are incomplete", false);
        // Keeps FrameRate from dividing by zero or returning 0.
        if (info.fps_numerator == 0 || info.fps_denominator == 0) return (error = "it has no frame rate", false);
        if (info.pic_width == 0 || info.pic_height == 0) return (error = "its picture is empty", false);
        decoder = th_decode_alloc(&info, setup);
        if (!decoder) return (error = "its headers are not supported", false);
        return true;
    }

    // The next video packet; false at the end of the file.
    bool NextPacket(ogg_packet& packet) {
        if (havePending) {
            havePending = false;
            packet = pending;
            return true;
        }
        ogg_page page;
        while (true) {
            int got = ogg_stream_packetout(&stream, &packet);
            if (got == 1) return true;
            if (got < 0) continue;  // a gap in the data: go on with the next packet
            // A packet may run over several pages, so pages are added until packetout can complete
            // one.
            if (!ReadPage(page)) return false;
            if (ogg_page_serialno(&page) == stream.serialno) ogg_stream_pagein(&stream, &page);
        }
    }

    double FrameRate() const { return static_cast<double>(info.fps_numerator) / info.fps_denominator; }
};

}  // namespace detail

std::shared_ptr<VideoClip> LoadVideoClip(const std::string& path) {
    detail::TheoraStream stream;
    std::string error;
    if (!stream.Open(path, error)) {
        Log::Error("Cannot read video " + path + ": " + error);
        return nullptr;
    }
    ogg_int64_t lastGranule = -1;
    ogg_packet packet;
    while (stream.NextPacket(packet))
        if (packet.granulepos >= 0) lastGranule = packet.granulepos;
    if (lastGranule < 0) {
        Log::Error("Cannot read video " + path + ": it holds no frames");
        return nullptr;
    }
    ogg_int64_t lastFrame = th_granule_frame(stream.decoder, lastGranule);
    // The upper bound leaves room for the + 1 below in an int.
    if (lastFrame < 0 || lastFrame >= std::numeric_limits<int>::max()) {
        Log::Error("Cannot read video " + path + ": its last frame number is damaged");
        return nullptr;
    }
    // Frame numbers start at 0, so a last frame of 99 means 100 frames.
    auto frames = static_cast<int>(lastFrame + 1);
    return std::make_shared<VideoClip>(path, static_cast<int>(stream.info.pic_width),
                                       static_cast<int>(stream.info.pic_height), stream.FrameRate(), frames);
}

// Defined here because TheoraStream is complete only in this source file, and unique_ptr needs the
// complete type to delete it.
TheoraDecoder::TheoraDecoder() = default;
TheoraDecoder::~TheoraDecoder() = default;

bool TheoraDecoder::Open(const std::string& path) {
    _path = path;
    // -1 stands before the first frame, so the first NextFrame makes it 0.
    _frameIndex = -1;
    _frame = {};
    _stream = std::make_unique<detail::TheoraStream>();
    std::string error;
    if (_stream->Open(path, error)) return true;
    Log::Error("Cannot decode video " + path + ": " + error);
    // Without a stream the getters return 0 and NextFrame returns false.
    _stream.reset();
    return false;
}

int TheoraDecoder::Width() const { return _stream ? static_cast<int>(_stream->info.pic_width) : 0; }
int TheoraDecoder::Height() const { return _stream ? static_cast<int>(_stream->info.pic_height) : 0; }
double TheoraDecoder::FrameRate() const { return _stream ? _stream->FrameRate() : 0.0; }

// False means the end of the file or a damaged frame. At the end the stream and the last picture
// remain; damage drops the stream, and decoding needs a new Open.
bool TheoraDecoder::NextFrame() {
    if (!_stream) return false;
    ogg_packet packet;
    if (!_stream->NextPacket(packet)) return false;
    ogg_int64_t granule = -1;
    int result = th_decode_packetin(_stream->decoder, &packet, &granule);
    if (result < 0) {
        Log::Error("Cannot decode video " + _path + ": frame " + std::to_string(_frameIndex + 1) + " is damaged");
        _stream.reset();
        return false;
    }
    // A duplicate frame repeats the picture already converted.
    if (result != TH_DUPFRAME || _frame.rgba.empty()) {
        th_ycbcr_buffer planes;
        th_decode_ycbcr_out(_stream->decoder, planes);
        ConvertToRgba(planes, _stream->info, _frame);
    }
    // Duplicates count too, which keeps the index equal to the frame's number in the file.
    ++_frameIndex;
    return true;
}

// Frames build on earlier ones, so each one on the way is decoded. From frame 10, seeking to 12
// decodes two frames; seeking to 4 reopens the file and decodes five, 0 to 4. Seeking to the
// current frame does nothing. On failure the index stays at the last frame that was decoded.
bool TheoraDecoder::SeekToFrame(int index) {
    if (index < _frameIndex && !Open(_path)) return false;
    while (_frameIndex < index)
        if (!NextFrame()) return false;
    return true;
}

}  // namespace engine
