#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

struct OggVorbisWriteResult {
    bool ok = false;
    std::string path;   // the file written (".ogg" added when the path lacked it)
    std::string error;  // why nothing was written, when !ok; a file that cannot be written
                        // gives the system's message and "(error code N)"
};

inline constexpr std::size_t k_AllFrames = std::numeric_limits<std::size_t>::max();

// Encodes the clip's first `frameLimit` frames (all by default) as an Ogg Vorbis file
// with the clip's channels and rate, at a variable-bitrate quality from 0 (smallest) to
// 1 (best), reading the clip `blockFrames` frames at a time. Refuses an empty or blank
// path, a missing clip, a block of no frames and a clip of other than one or two
// channels. The file is written as an AtomicFile: a failure, or a crash part way, leaves
// an earlier file of that name as it was. Nothing is logged here: the caller reports the
// error it gets back.
OggVorbisWriteResult WriteOggVorbis(const std::string& path, const std::shared_ptr<const AudioClip>& clip,
                                    float quality, int blockFrames = 1024, std::size_t frameLimit = k_AllFrames);

}  // namespace engine
