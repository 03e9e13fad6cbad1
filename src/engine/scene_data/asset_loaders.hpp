#pragma once

namespace engine {

class AssetCache;

// Registers the loaders of the app's asset types: PNG sprites (pixels per unit 100, or
// as a sidecar "<picture>.png.json" {"pixelsPerUnit": n} says), audio clips from Ogg
// Vorbis and WAV, Ogg Theora video clips and TrueType fonts.
void AddStandardLoaders(AssetCache& cache);

}  // namespace engine
