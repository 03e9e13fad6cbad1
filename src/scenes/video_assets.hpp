#pragma once

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace engine {
class AudioClip;
class VideoClip;
}  // namespace engine

namespace semilla {

// What the video scene shows for one of its videos: the clip, the camera's colour around
// it and the music played with it (none for a video without music).
struct VideoAssets {
    std::shared_ptr<engine::VideoClip> VideoClip;
    engine::Color BackgroundColor = engine::Color::Black();
    std::shared_ptr<engine::AudioClip> AudioClip;
};

}  // namespace semilla

namespace engine {

// Scene data writes an entry as {"VideoClip": "video/x.ogv", "BackgroundColor": "#RRGGBB",
// "AudioClip": "audio/music/x.ogg"}; a member left out (or null) stays empty, any other
// member is refused so that a misspelt one is reported. An entry without its video still
// loads; the content check of the component that holds the list reports it.
template <>
struct FieldCodec<semilla::VideoAssets> {
    static bool Decode(const Value& v, semilla::VideoAssets& out, FieldContext& ctx, std::string& error);
};

}  // namespace engine
