#pragma once

#include <string>

struct SDL_Renderer;

namespace engine {

// The JPEG settings of screen captures: quality 0-100 and 4:2:0 chroma subsampling (the
// chroma is kept at half the width and half the height), as cameras and browsers use.
inline constexpr int k_CaptureJpegQuality = 90;

// Reads back what the renderer has drawn (the whole output, top row first) and writes it
// as a JPEG file through libjpeg-turbo's TurboJPEG interface, replacing the file only once
// the new one is complete (an AtomicFile). False, with the reason in `error`, when the
// pixels cannot be read, encoded or written.
bool WriteRendererJpeg(SDL_Renderer* renderer, const std::string& path, std::string& error);

}  // namespace engine
