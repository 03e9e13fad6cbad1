#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class VideoClip;

namespace detail {
struct TheoraStream;
}  // namespace detail

// One decoded video picture: RGBA, top row first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads an Ogg Theora file's headers and the position of its last frame. Null (logged,
// naming the file) when the file is missing or holds no usable Theora stream.
std::shared_ptr<VideoClip> LoadVideoClip(const std::string& path);

// Decodes an Ogg Theora file frame after frame into RGBA pictures. Going back means
// starting again from the first frame; video clips here are short.
class TheoraDecoder {
public:
    TheoraDecoder();
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    // Reads the headers; false (logged) when the file cannot be decoded.
    bool Open(const std::string& path);
    int Width() const;
    int Height() const;
    double FrameRate() const;

    // Decodes the next frame into Frame(); false at the end of the stream, or (logged)
    // when the stream is damaged.
    bool NextFrame();
    // Decodes up to frame `index` (from 0); false when the stream ends before it.
    bool SeekToFrame(int index);
    // Index of Frame(); -1 before the first frame.
    int FrameIndex() const { return _frameIndex; }
    const VideoFrame& Frame() const { return _frame; }

private:
    std::unique_ptr<detail::TheoraStream> _stream;
    std::string _path;
    int _frameIndex = -1;
    VideoFrame _frame;
};

}  // namespace engine
