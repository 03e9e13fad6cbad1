#pragma once

#include <memory>
#include <string>

namespace engine {

struct Sprite;

// Loads a PNG picture as RGBA pixels at 100 pixels per unit. Null (logged, naming the
// file) when it is missing or damaged.
std::shared_ptr<Sprite> LoadSprite(const std::string& path);

}  // namespace engine
