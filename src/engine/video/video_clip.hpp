#pragma once

#include <string>
#include <utility>

namespace engine {

// An Ogg Theora video, known by its headers: picture size, frame rate and frame count.
// Frames are decoded only by a backend that shows them (see VideoPlayer).
class VideoClip {
public:
    VideoClip(std::string path, int width, int height, double frameRate, int frameCount)
        : _path(std::move(path)), _width(width), _height(height), _frameRate(frameRate), _frameCount(frameCount) {}

    const std::string& Path() const { return _path; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    double FrameRate() const { return _frameRate; }
    int FrameCount() const { return _frameCount; }
    // Seconds.
    double Duration() const { return _frameCount / _frameRate; }

private:
    std::string _path;
    int _width;
    int _height;
    double _frameRate;
    int _frameCount;
};

}  // namespace engine
