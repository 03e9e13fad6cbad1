#include "engine/render/jpeg_capture.hpp"

#include <SDL.h>
#include <turbojpeg.h>

#include <cstdint>
#include <memory>

#include "engine/core/atomic_file.hpp"

namespace engine {
namespace {

// Pixel layouts that TurboJPEG reads as they are: the renderer's pixels come back in one
// of them without a conversion.
struct ReadLayout {
    Uint32 sdlFormat;
    int turboFormat;
};
constexpr ReadLayout k_Layouts[] = {
    {SDL_PIXELFORMAT_RGBA32, TJPF_RGBX},
    {SDL_PIXELFORMAT_BGRA32, TJPF_BGRX},
    {SDL_PIXELFORMAT_ARGB32, TJPF_XRGB},
    {SDL_PIXELFORMAT_ABGR32, TJPF_XBGR},
};

// The layout of the window's own pixels when TurboJPEG takes it, else RGBA, which is also
// what the headless screen is drawn in.
ReadLayout LayoutFor(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    const Uint32 native = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
    for (const ReadLayout& layout : k_Layouts)
        if (layout.sdlFormat == native) return layout;
    return k_Layouts[0];
}

// One compression, its output freed with it.
class JpegOutput {
public:
    JpegOutput() : _compressor(tjInitCompress()) {}
    ~JpegOutput() {
        tjFree(_jpeg);
        if (_compressor) tjDestroy(_compressor);
    }
    JpegOutput(const JpegOutput&) = delete;
    JpegOutput& operator=(const JpegOutput&) = delete;

    bool Compress(const std::uint8_t* pixels, int width, int pitch, int height, int format, std::string& error) {
        if (!_compressor) return (error = tjGetErrorStr2(nullptr), false);
        if (tjCompress2(_compressor, pixels, width, pitch, height, format, &_jpeg, &_size, TJSAMP_420,
                        k_CaptureJpegQuality, 0) != 0)
            return (error = tjGetErrorStr2(_compressor), false);
        return true;
    }
    const unsigned char* Data() const { return _jpeg; }
    unsigned long Size() const { return _size; }

private:
    tjhandle _compressor;
    unsigned char* _jpeg = nullptr;
    unsigned long _size = 0;
};

}  // namespace

bool WriteRendererJpeg(SDL_Renderer* renderer, const std::string& path, std::string& error) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return (error = std::string("the screen cannot be read: ") + SDL_GetError(), false);
    const ReadLayout layout = LayoutFor(renderer);
    const int pitch = width * 4;
    // Left uninitialised: the read fills every byte.
    const auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(pitch) * height);
    if (SDL_RenderReadPixels(renderer, nullptr, layout.sdlFormat, pixels.get(), pitch) != 0)
        return (error = std::string("the screen cannot be read: ") + SDL_GetError(), false);

    JpegOutput jpeg;
    if (!jpeg.Compress(pixels.get(), width, pitch, height, layout.turboFormat, error)) return false;
    AtomicFile file(path);
    if (!file.Write(jpeg.Data(), jpeg.Size()) || !file.Commit()) return (error = file.Error(), false);
    return true;
}

}  // namespace engine
