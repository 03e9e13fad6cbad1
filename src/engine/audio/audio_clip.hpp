#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Sound as interleaved float samples (-1 to 1), shared as an asset. A frame is one sample
// per channel. Sample access is guarded, so the audio thread may mix a clip while the main
// thread writes into it (a microphone filling its clip).
//
// A clip is made in memory (Create), or from an Ogg Vorbis file (CreateFromFile), whose
// sizes come from its headers and whose samples are decoded, whole and once, the first time
// they are needed: when the clip starts to play, or its samples are read or written. A clip
// made from a file can also be played straight from its file (see AudioMixer::Start).
class AudioClip {
public:
    // Null (logged) when the sizes cannot make a clip. Samples start silent. A clip made in
    // memory has nowhere else to play from, so a request to stream makes no difference.
    static std::shared_ptr<AudioClip> Create(std::string name, std::size_t frames, int channels, int frequency,
                                             bool stream);
    // A clip of the Ogg Vorbis file `file`, whose headers gave these sizes. Null (logged)
    // when the sizes cannot make a clip.
    static std::shared_ptr<AudioClip> CreateFromFile(std::string name, std::size_t frames, int channels,
                                                     int frequency, std::string file);

    const std::string& Name() const { return _name; }
    std::size_t Frames() const { return _frames; }
    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    // Seconds.
    float Length() const { return static_cast<float>(static_cast<double>(_frames) / _frequency); }
    // The Ogg Vorbis file of a clip made from one; empty for a clip made in memory.
    const std::string& File() const { return _file; }

    // Makes sure the samples are in memory, decoding a clip's file the first time. False when
    // they could not all be decoded (logged once, naming the file): what was decoded before
    // the damage is kept and the rest is silence. Main thread: the mixer calls it when a clip
    // starts, so the audio thread never decodes.
    bool LoadSamples() const;

    // Copies `count` interleaved values starting at frame `offsetFrames`. False (logged,
    // nothing copied) when the range does not lie inside the clip.
    bool GetData(float* out, std::size_t count, std::size_t offsetFrames) const;
    bool SetData(const float* data, std::size_t count, std::size_t offsetFrames);

    // Runs `read` over all samples while writers are held off; for the mixer. The span is
    // empty when the samples could not be held in memory.
    void ReadSamples(const std::function<void(std::span<const float>)>& read) const;

private:
    AudioClip(std::string name, std::size_t frames, int channels, int frequency, std::string file);
    static std::shared_ptr<AudioClip> Make(std::string name, std::size_t frames, int channels, int frequency,
                                           std::string file);
    bool InRange(const char* operation, std::size_t count, std::size_t offsetFrames) const;
    // With _mutex held: decodes the file the first time; true when the samples are whole.
    bool LoadLocked() const;
    void DecodeFile() const;

    std::string _name;
    std::size_t _frames;
    int _channels;
    int _frequency;
    std::string _file;
    mutable std::mutex _mutex;
    // Guarded by _mutex.
    mutable std::vector<float> _samples;
    mutable bool _loaded = false;
    mutable bool _whole = false;
};

}  // namespace engine
