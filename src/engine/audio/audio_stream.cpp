/*
 * Decodes an Ogg Vorbis file piece by piece into a ring that one thread fills and another reads.
 * Fill runs on the main thread and advances _written; the mixing side reads through Frame and
 * advances _released through Release. Both counters only grow, and a frame's place in the ring is
 * its number modulo _capacity. A failure is logged and sets _ended, after which Fill decodes
 * nothing more.
 */
#include "engine/audio/audio_stream.hpp"

#include <algorithm>
#include <new>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
// Sound the ring holds: the longest the main thread may fall behind without a gap.
constexpr double k_RingSeconds = 2.0;
// Sound decoded per Fill at most, so that no frame pays for refilling a whole ring.
constexpr double k_FillSeconds = 0.25;
}  // namespace

// At 44100 Hz the ring has room for 88200 frames, which is 176400 floats in stereo. The first Fill
// runs here, so a voice has sound before its first frame update.
AudioStream::AudioStream(std::shared_ptr<const AudioClip> clip, bool loop)
    : _clip(std::move(clip)),
      _loop(loop),
      _channels(static_cast<std::size_t>(_clip->Channels())),
      _capacity(std::max<std::size_t>(1, static_cast<std::size_t>(_clip->Frequency() * k_RingSeconds))) {
    try {
        _ring.assign(_capacity * _channels, 0.0f);
    } catch (const std::bad_alloc&) {
        Fail("out of memory for its ring");
        return;
    }
    std::string error;
    _reader = OggVorbisReader::Open(_clip->File(), error);
    if (!_reader)
        Fail(error);
    else if (_reader->Channels() != _clip->Channels() || _reader->Rate() != _clip->Frequency())
        Fail("it has changed since it was opened");
    else
        Fill();
}

AudioStream::~AudioStream() = default;

// Frames already in the ring stay readable, since only _ended changes.
void AudioStream::Fail(const std::string& why) {
    Log::Error("Cannot stream audio clip " + _clip->File() + ": " + why + "; it plays as silence from here");
    _ended.store(true, std::memory_order_release);
}

void AudioStream::Fill() {
    if (_starved.exchange(false, std::memory_order_relaxed) && !_warnedStarved) {
        _warnedStarved = true;
        Log::Warning("Audio clip " + _clip->File() +
                     " was not decoded in time: frames came too slowly, so its sound paused");
    }
    if (!_warnedDamaged && _reader && _reader->MissingFrames() > 0) {
        _warnedDamaged = true;
        Log::Error("Audio clip " + _clip->File() + " is damaged: sound it lacks plays as silence");
    }
    if (Ended()) return;
    std::uint64_t written = _written.load(std::memory_order_relaxed);
    // The acquire pairs with the store in Release, so the reader is done with the freed frames
    // before they are overwritten. _written needs no such order here, because this thread is its
    // only writer.
    const std::uint64_t released = _released.load(std::memory_order_acquire);
    const std::size_t length = _clip->Frames();
    auto budget = static_cast<std::size_t>(_clip->Frequency() * k_FillSeconds);
    while (budget > 0) {
        const std::size_t room = _capacity - static_cast<std::size_t>(written - released);
        if (room == 0) break;
        const auto at = static_cast<std::size_t>(written % _capacity);
        // One read may not pass the free room, the ring's physical end, this call's budget or the
        // end of the pass. With a capacity of 88200, at 88000 and plenty of room, it takes 200
        // frames and the next turn goes on at 0.
        const std::size_t wanted = std::min({room, _capacity - at, budget, length - _passWritten});
        float* to = _ring.data() + at * _channels;
        std::string error;
        std::size_t got = _reader->Read(to, wanted, error);
        if (got == 0 && error.empty()) {  // the decoder's sound is a little shorter than the clip
            std::fill_n(to, wanted * _channels, 0.0f);
            got = wanted;
        }
        written += got;
        budget -= got;
        _passWritten += got;
        // Published only after the samples are in place, so a reader that sees the new count also
        // sees the sound.
        _written.store(written, std::memory_order_release);
        if (!error.empty()) return Fail(error);
        if (_passWritten < length) continue;
        _passWritten = 0;  // every pass is the clip's length, so frame numbers stay in step with it
        if (!_loop) {
            _ended.store(true, std::memory_order_release);
            return;
        }
        if (!_reader->Rewind(error)) return Fail(error);
    }
}

const float* AudioStream::Frame(std::uint64_t index) const {
    if (index >= _written.load(std::memory_order_acquire)) return nullptr;
    return _ring.data() + static_cast<std::size_t>(index % _capacity) * _channels;
}

// Capping at _written keeps written - released in Fill from wrapping below zero.
void AudioStream::Release(std::uint64_t index) {
    _released.store(std::min(index, _written.load(std::memory_order_acquire)), std::memory_order_release);
}

}  // namespace engine
