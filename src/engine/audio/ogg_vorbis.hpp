#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

// An Ogg Vorbis file open for decoding in order. Opening reads its headers: the channel
// count, rate and length (every chained part must agree on the first two), without
// decoding any sound.
class OggVorbisReader {
public:
    // Null with the reason when the file is missing, not Ogg Vorbis, damaged in its headers,
    // holds no sound or changes its channel count or rate part way.
    static std::unique_ptr<OggVorbisReader> Open(const std::string& path, std::string& error);
    ~OggVorbisReader();
    OggVorbisReader(const OggVorbisReader&) = delete;
    OggVorbisReader& operator=(const OggVorbisReader&) = delete;

    int Channels() const { return _channels; }
    int Rate() const { return _rate; }
    // The length the decoder finds, which Read keeps to.
    std::size_t Frames() const { return _frames; }

    // Decodes the next frames, up to `frames`, interleaved into `out`, and returns how many;
    // 0 at the end. Sound lost to damaged pages shortens the data, which is then made up to
    // that length with silence (counted by MissingFrames). Data that cannot
    // be decoded any further stops it early with a reason in `error`.
    std::size_t Read(float* out, std::size_t frames, std::string& error);
    // Frames of silence Read has put in for sound the file lacks, on every pass.
    std::size_t MissingFrames() const { return _missing; }
    // Back to the first frame; false with a reason when the file cannot seek.
    bool Rewind(std::string& error);

private:
    struct File;
    explicit OggVorbisReader(std::unique_ptr<File> file);

    std::unique_ptr<File> _file;
    int _channels = 0;
    int _rate = 0;
    std::size_t _frames = 0;
    std::size_t _position = 0;  // frames read since the start
    std::size_t _missing = 0;
};

// A clip of the Ogg Vorbis file at `path`, named after the file: its sizes are read now from
// its first and last pages (ReadOggVorbisHeaders) and its samples decoded, whole, the first
// time they are needed. Null (logged, naming the file) when it is missing, not Ogg Vorbis or
// damaged in those pages.
std::shared_ptr<AudioClip> OpenOggVorbis(const std::string& path);

// The same clip with its samples decoded now. Null (logged, naming the file) when it is
// missing, damaged or not Ogg Vorbis.
std::shared_ptr<AudioClip> LoadOggVorbis(const std::string& path);

}  // namespace engine
