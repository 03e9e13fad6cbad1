#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class OggVorbisReader;

// One playing of a clip straight from its file, for long sounds such as music, whose
// samples are then never held whole. The main thread decodes ahead into a ring of a couple
// of seconds (Fill, every frame); the audio thread takes frames from it as it mixes. The
// two hand over through two counters only, one written by each side, so neither ever waits
// for the other and the audio thread never decodes. A ring the main thread did not refill
// in time gives no frames until it does (the voice pauses; warned once).
//
// Frames are numbered in the order they play, counting on through every pass of a loop:
// frame i is the clip's frame i mod Frames() of pass i / Frames().
class AudioStream {
public:
    // Opens the clip's file and decodes its first frames. A file that cannot be opened is
    // logged, and the stream ends at once. Main thread.
    AudioStream(std::shared_ptr<const AudioClip> clip, bool loop);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Main thread: decodes into the room the audio thread has freed, a bounded amount per call.
    void Fill();

    // Audio thread: the interleaved frame `index`, or null while the ring does not hold it.
    const float* Frame(std::uint64_t index) const;
    // Audio thread: the frames before `index` are played; their room may be filled again.
    void Release(std::uint64_t index);
    // Audio thread: the ring ran dry; the next Fill warns of it.
    void MarkStarved() { _starved.store(true, std::memory_order_relaxed); }
    // No frame will follow those written: the clip has ended (or its file failed).
    bool Ended() const { return _ended.load(std::memory_order_acquire); }

private:
    void Fail(const std::string& why);

    std::shared_ptr<const AudioClip> _clip;
    bool _loop;
    std::unique_ptr<OggVorbisReader> _reader;  // main thread only
    std::size_t _channels;
    std::size_t _capacity;  // frames
    std::vector<float> _ring;
    bool _warnedStarved = false;  // main thread only
    bool _warnedDamaged = false;  // main thread only
    std::size_t _passWritten = 0;  // frames of the current pass in the ring; main thread only

    std::atomic<std::uint64_t> _written{0};   // frames decoded into the ring; main thread writes
    std::atomic<std::uint64_t> _released{0};  // frames played; audio thread writes
    std::atomic<bool> _ended{false};
    std::atomic<bool> _starved{false};
};

}  // namespace engine
