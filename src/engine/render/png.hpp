#pragma once

#include <memory>
#include <string>

struct SDL_Surface;

namespace engine {

struct Sprite;

// Loads a PNG picture as RGBA pixels at 100 pixels per unit. Null (logged, naming the
// file) when it is missing or damaged.
std::shared_ptr<Sprite> LoadSprite(const std::string& path);

// Opens a PNG picture without decoding it: its size is read from its header and its chunks
// are followed to its end, so a file that is not a PNG or is cut short is found now; its
// pixels stay in the file until a target first draws it (Sprite::pixelsInFile). Null
// (logged, naming the file) when it is missing or damaged.
std::shared_ptr<Sprite> OpenSprite(const std::string& path);

// Decodes the PNG picture at `path` into a surface of RGBA pixels (SDL_PIXELFORMAT_RGBA32)
// that the caller frees; null with a reason.
SDL_Surface* DecodePng(const std::string& path, std::string& error);

}  // namespace engine
