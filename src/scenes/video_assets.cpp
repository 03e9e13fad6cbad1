/*
 * Decodes one video entry from a scene-data object, handing each member's value to the codec of
 * its type and stopping at the first failure with `error` filled in.
 */
#include "scenes/video_assets.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {

bool FieldCodec<semilla::VideoAssets>::Decode(const Value& v, semilla::VideoAssets& out, FieldContext& ctx,
                                               std::string& error) {
    if (!v.IsObject()) return (error = std::string("expected a video entry object, got ") + v.KindName(), false);
    // Starts from a fresh record, so a member absent from the data gets its default whatever `out`
    // held before.
    out = semilla::VideoAssets{};
    for (const auto& [name, value] : v.AsObject()) {
        bool decoded = false;
        if (name == "VideoClip")
            decoded = FieldCodec<std::shared_ptr<VideoClip>>::Decode(value, out.VideoClip, ctx, error);
        else if (name == "BackgroundColor")
            decoded = FieldCodec<Color>::Decode(value, out.BackgroundColor, ctx, error);
        else if (name == "AudioClip")
            decoded = FieldCodec<std::shared_ptr<AudioClip>>::Decode(value, out.AudioClip, ctx, error);
        else
            return (error = "a video entry has no member \"" + name + "\"", false);
        // The member's name goes in front of its codec's message, so the report tells which value
        // was refused.
        if (!decoded) return (error = name + ": " + error, false);
    }
    return true;
}

}  // namespace engine
