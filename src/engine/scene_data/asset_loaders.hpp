#pragma once

namespace engine {

class AssetCache;

// Registers the loaders of the app's asset types: PNG sprites (pixels per unit 100, or
// as a sidecar "<picture>.png.json" {"pixelsPerUnit": n} says), audio clips from Ogg
// Vorbis and WAV, Ogg Theora video clips and TrueType fonts. Loading reads what finds a
// missing or damaged file and gives the sizes; sprites and Ogg Vorbis clips leave their
// pixels and samples in the file until first drawn or played (see OpenSprite, OpenAudioClip).
void AddStandardLoaders(AssetCache& cache);

}  // namespace engine
