#pragma once

#include <memory>
#include <string>

#include "rgba_image.hpp"

namespace semilla {

// Encodes pictures into an Ogg Theora file, one call per frame. The frame size must be
// a multiple of 16 in both directions, so the coded frame and the picture coincide.
class TheoraWriter {
public:
    TheoraWriter();
    ~TheoraWriter();
    TheoraWriter(const TheoraWriter&) = delete;
    TheoraWriter& operator=(const TheoraWriter&) = delete;

    // quality: 0 (smallest) to 63 (best). Writes the stream headers.
    bool Open(const std::string& path, int width, int height, int framesPerSecond, int quality);
    bool WriteFrame(const RgbaImage& frame);
    // Encodes the last frame as the end of the stream and closes the file.
    bool Close();

    // Frames accepted since Open; all of them are in the file once Close succeeds.
    int FramesWritten() const { return _framesWritten; }

private:
    struct State;

    bool SubmitPending(bool last);

    std::unique_ptr<State> _state;
    int _framesWritten = 0;
};

}  // namespace semilla
