#pragma once

#include <cstddef>
#include <string>

namespace engine {

// What a clip needs to know of an Ogg Vorbis file before it plays, read from the file's
// pages without the decoder (whose setup of its code books costs far more than the sound
// of a short clip): the channel count and rate from the identification header on the
// first page, the length from the granule position of the last page. Both pages must be
// whole, with their checksums right.
struct OggVorbisHeaders {
    enum class Result {
        Read,
        Failed,     // `error` says why
        NeedsDecoder,  // several chained or interleaved streams, or no last page near the end
    };
    Result result = Result::Failed;
    int channels = 0;
    int rate = 0;
    std::size_t frames = 0;
    std::string error;
};

OggVorbisHeaders ReadOggVorbisHeaders(const std::string& path);

}  // namespace engine
