#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace engine {
class AudioClip;
}  // namespace engine

namespace semilla {

// Writes the first frames of an audio clip as an uncompressed 16-bit PCM WAV file in the
// persistent data folder, for WAV output of a recording (stories themselves are stored as
// Ogg Vorbis). All numbers of the file are little-endian.
class ConvertToWavAndSave {
public:
    // The length of the WAV header in bytes.
    static constexpr int HEADER_SIZE = 44;

    // Writes the clip's first `actualSampleCount` frames to `filename` in the persistent
    // data folder (".wav" is added unless the name ends in it, in any letter case). True
    // when the file was written completely; false, logged, otherwise: without a clip (no
    // file is touched), for a name that leaves the data folder, for a count the clip does
    // not hold, or when the file cannot be written (the part written stays in place).
    static bool Save(const std::string& filename, const std::shared_ptr<engine::AudioClip>& clip,
                     std::int32_t actualSampleCount);

    // Creates (or empties) the file and writes HEADER_SIZE zero bytes, leaving the stream
    // after them. The stream is in its failed state when the file cannot be opened.
    static std::ofstream CreateEmpty(const std::string& filepath);
    // Appends the first `actualSampleCount` frames of the clip, each value times 32767
    // with the fraction dropped (a value that is not finite is 0, one beyond -1 to 1 is
    // held at the end of the range). False when the clip holds fewer frames.
    static bool ConvertAndWrite(std::ofstream& fileStream, const engine::AudioClip& clip,
                                std::int32_t actualSampleCount);
    // Writes the 44 header bytes over the zeros at the start of the stream.
    static void WriteHeader(std::ofstream& fileStream, const engine::AudioClip& clip, std::int32_t actualSampleCount);
};

}  // namespace semilla
