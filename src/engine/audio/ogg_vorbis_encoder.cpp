/*
 * Encodes an audio clip to an Ogg Vorbis file with libvorbis and libogg. WriteOggVorbis checks its
 * arguments and opens the file, and Encode feeds the clip block by block to a VorbisEncoder. There
 * samples become packets, packets gather into pages and pages go to the AtomicFile. The calls must
 * come in order: Begin once, Write for each block, then Write with zero frames to end the stream.
 * Commit comes last, after every write has succeeded.
 */
#include "engine/audio/ogg_vorbis_encoder.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/atomic_file.hpp"

namespace engine {
namespace {

bool EndsWithOgg(const std::string& path) {
    // A shorter path would make size() - 4 wrap round and substr throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Lower-casing lets "Song.OGG" count as having the ending. The unsigned char parameter matters
    // because tolower is undefined for negative values.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".ogg";
}

// Empty text is blank too, since all_of is true for an empty range.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// libvorbis's analysis state and libogg's stream, released in the right order, writing
// the pages into a file.
class VorbisEncoder {
public:
    explicit VorbisEncoder(AtomicFile& file) : _file(file) {
        vorbis_info_init(&_info);
        vorbis_comment_init(&_comment);
    }
    // The flags tell how far Begin got, so a failed setup releases only what was initialised. The
    // block and the analysis state go before _info, which they were built on.
    ~VorbisEncoder() {
        if (_streaming) ogg_stream_clear(&_stream);
        if (_analysing) {
            vorbis_block_clear(&_block);
            vorbis_dsp_clear(&_dsp);
        }
        vorbis_comment_clear(&_comment);
        vorbis_info_clear(&_info);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Sets the encoder up and writes the three header packets.
    bool Begin(int channels, int rate, float quality, std::string& error) {
        // This fills in _info, which the analysis state set up below reads, so it has to come
        // first.
        if (vorbis_encode_init_vbr(&_info, channels, rate, quality) != 0)
            return (error = "the encoder does not support " + std::to_string(channels) + " channels at " +
                            std::to_string(rate) + " Hz",
                    false);
        vorbis_comment_add_tag(&_comment, "ENCODER", "semilla");
        vorbis_analysis_init(&_dsp, &_info);
        vorbis_block_init(&_dsp, &_block);
        _analysing = true;
        // The number identifies the logical stream within an Ogg file. The mask clears the top
        // bit, which keeps it from being negative as an int.
        ogg_stream_init(&_stream, static_cast<int>(std::random_device{}() & 0x7fffffff));
        _streaming = true;
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&_dsp, &_comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&_stream, &header);
        ogg_stream_packetin(&_stream, &comments);
        ogg_stream_packetin(&_stream, &codebooks);
        ogg_page page;
        // Flushing forces the headers out even when they do not fill a page, so the audio begins
        // on a fresh page as the Vorbis format requires.
        while (ogg_stream_flush(&_stream, &page) != 0)
            if (!WritePage(page, error)) return false;
        return true;
    }

    // Encodes `frames` interleaved frames; zero frames ends the stream. Values that are
    // not finite become silence.
    bool Write(const float* interleaved, int frames, int channels, std::string& error) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&_dsp, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) {
                    // In stereo, frame 3 of the right channel is at index 3 * 2 + 1 = 7.
                    float value = interleaved[i * channels + c];
                    buffer[c][i] = std::isfinite(value) ? value : 0.0f;
                }
        }
        // A count of zero tells libvorbis that the input is over, which lets it release the
        // samples it still holds.
        vorbis_analysis_wrote(&_dsp, frames);
        ogg_packet packet;
        ogg_page page;
        // Blocks overlap and need samples ahead, so one call may yield no block or several; the
        // rest waits inside _dsp for the next Write.
        while (vorbis_analysis_blockout(&_dsp, &_block) == 1) {
            vorbis_analysis(&_block, nullptr);
            vorbis_bitrate_addblock(&_block);
            while (vorbis_bitrate_flushpacket(&_dsp, &packet) == 1) {
                ogg_stream_packetin(&_stream, &packet);
                while (ogg_stream_pageout(&_stream, &page) != 0)
                    if (!WritePage(page, error)) return false;
            }
        }
        // During encoding ogg_stream_pageout waits until a page is full enough; at the end
        // whatever remains must go out as it is.
        if (frames == 0)
            while (ogg_stream_flush(&_stream, &page) != 0)
                if (!WritePage(page, error)) return false;
        return true;
    }

private:
    bool WritePage(const ogg_page& page, std::string& error) {
        if (_file.Write(page.header, static_cast<std::size_t>(page.header_len)) &&
            _file.Write(page.body, static_cast<std::size_t>(page.body_len)))
            return true;
        error = _file.Error();
        return false;
    }

    // Held by reference, so the file must outlive the encoder.
    AtomicFile& _file;
    vorbis_info _info{};
    vorbis_comment _comment{};
    vorbis_dsp_state _dsp{};
    vorbis_block _block{};
    ogg_stream_state _stream{};
    bool _analysing = false;
    bool _streaming = false;
};

bool Encode(AtomicFile& file, const AudioClip& clip, std::size_t frames, float quality, int blockFrames,
            std::string& error) {
    const int channels = clip.Channels();
    VorbisEncoder encoder(file);
    if (!encoder.Begin(channels, clip.Frequency(), quality, error)) return false;
    std::vector<float> block(static_cast<std::size_t>(blockFrames) * channels);
    // With 10000 frames and blocks of 4096 the turns take 4096, 4096 and 1808. With no frames the
    // loop is skipped and only the headers and the stream's end are written.
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(blockFrames)) {
        auto count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), frames - at));
        clip.GetData(block.data(), static_cast<std::size_t>(count) * channels, at);
        if (!encoder.Write(block.data(), count, channels, error)) return false;
    }
    if (!encoder.Write(nullptr, 0, channels, error)) return false;
    if (!file.Commit()) return (error = file.Error(), false);
    return true;
}

}  // namespace

OggVorbisWriteResult WriteOggVorbis(const std::string& path, const std::shared_ptr<const AudioClip>& clip,
                                    float quality, int blockFrames, std::size_t frameLimit) {
    OggVorbisWriteResult result;
    if (IsBlank(path)) return (result.error = "the file path is empty", result);
    if (!clip) return (result.error = "there is no audio clip to write", result);
    if (blockFrames <= 0) return (result.error = "the read block must hold at least one frame", result);
    if (clip->Channels() != 1 && clip->Channels() != 2)
        return (result.error = "only clips of one or two channels can be written, not " +
                               std::to_string(clip->Channels()),
                result);
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(quality >= 0.0f && quality <= 1.0f))
        return (result.error = "the quality must be between 0 and 1", result);

    result.path = EndsWithOgg(path) ? path : path + ".ogg";
    // Opened only after the arguments have passed, so a refused call does not touch the disk.
    AtomicFile file(result.path);
    if (file.Failed()) return (result.error = file.Error(), result);
    // The smaller of the clip's length and frameLimit is written, so a limit beyond the clip has
    // no effect.
    result.ok = Encode(file, *clip, std::min(clip->Frames(), frameLimit), quality, blockFrames, result.error);
    return result;
}

}  // namespace engine
