#pragma once

#include <optional>
#include <string>

#include "model/sections.hpp"

namespace semilla {

// The three worlds that dress the question sections.
enum class World { Market, UnderSea, Space };

// The world of a section: market for the two market sections, under the sea and space
// likewise; none for every section that is not a question world.
std::optional<World> WorldOf(Sections section);

// The world of GlobalData::CurrentSection for the scenery components; when the section
// has none, logs the warning "Current Section is (<name>), which is not a World.".
std::optional<World> CurrentSceneryWorld();

// The width of the main camera's view in world units (twice its orthographic size times
// its aspect), centred on x = 0; 0, logged as an error naming `who`, without a camera.
float VisibleWorldWidth(const std::string& who);

// The one of three per-world values that belongs to `world`.
template <class T>
const T& ForWorld(World world, const T& market, const T& underSea, const T& space) {
    switch (world) {
        case World::Market: return market;
        case World::UnderSea: return underSea;
        case World::Space: break;
    }
    return space;
}

}  // namespace semilla
