/*
 * Reads a whole WAVE file into memory, finds its format and sample bytes, and converts the samples
 * to floats for a new clip. ParseChunks returns a pointer into the byte buffer rather than a copy,
 * so LoadWav keeps that buffer alive until the last sample is converted. LoadWav checks the sample
 * format and block size before it divides or allocates by them. Its refusals go through one helper
 * that logs the reason and yields null.
 */
#include "engine/audio/wav.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

constexpr std::uint16_t k_FormatPcm = 1;
constexpr std::uint16_t k_FormatFloat = 3;
constexpr std::uint16_t k_FormatExtensible = 0xFFFE;

// WAVE numbers are little-endian; building them byte by byte works at unaligned addresses and on a
// machine of either byte order. The bytes 44 AC give 0xAC44, or 44100.
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct WavFormat {
    std::uint16_t format = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int bits = 0;
};

struct WavContents {
    WavFormat format;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
};

// Finds the format and the sample data among the file's chunks; fills `error` when the
// file is not a usable WAVE file.
std::optional<WavContents> ParseChunks(const std::vector<unsigned char>& bytes, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return (error = "it is not a WAVE file", std::nullopt);
    WavContents contents;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = U32(chunk + 4);
        const std::size_t available = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Sixteen bytes reach through the bits field at chunk + 22, so the reads below stay
            // inside the chunk.
            if (size < 16 || size > available) return (error = "its format chunk is damaged", std::nullopt);
            WavFormat& f = contents.format;
            f.format = U16(chunk + 8);
            f.channels = U16(chunk + 10);
            f.rate = static_cast<int>(U32(chunk + 12));
            f.blockAlign = U16(chunk + 20);
            f.bits = U16(chunk + 22);
            // The extensible format names its sample format in the first two bytes of a GUID.
            if (f.format == k_FormatExtensible && size >= 26) f.format = U16(chunk + 32);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (size > available) return (error = "its sample data is cut short", std::nullopt);
            contents.data = chunk + 8;
            contents.dataSize = size;
        }
        // Chunks are padded to an even length that their size leaves out: a size of 5 moves on by
        // 8 + 5 + 1 = 14 bytes. Unknown chunks are stepped over here too.
        at += 8 + size + (size & 1);
    }
    // Checked after the walk, so the two chunks may come in either order.
    if (!haveFormat) return (error = "it has no format chunk", std::nullopt);
    if (!contents.data) return (error = "it has no sample data", std::nullopt);
    return contents;
}

}  // namespace

std::shared_ptr<AudioClip> LoadWav(const std::string& path) {
    auto fail = [&](const std::string& why) {
        Log::Error("Cannot load audio clip " + path + ": " + why);
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("the file cannot be opened");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("the file cannot be read");

    std::string error;
    std::optional<WavContents> contents = ParseChunks(bytes, error);
    if (!contents) return fail(error);
    const WavFormat& f = contents->format;
    const bool pcm16 = f.format == k_FormatPcm && f.bits == 16;
    const bool float32 = f.format == k_FormatFloat && f.bits == 32;
    if (!pcm16 && !float32)
        return fail("only 16-bit PCM and 32-bit float samples are supported (format " + std::to_string(f.format) +
                    ", " + std::to_string(f.bits) + " bits)");
    // Also makes the block size non-zero for the division below: two channels of 16 bits need 4.
    if (f.channels < 1 || f.blockAlign != f.channels * f.bits / 8)
        return fail("its channel count and block size disagree");

    // Rounds down, so a partial frame at the end is dropped: 10 bytes in blocks of 4 make 2
    // frames.
    const std::size_t frames = contents->dataSize / static_cast<std::size_t>(f.blockAlign);
    if (frames == 0) return fail("it holds no sound");
    auto clip = AudioClip::Create(std::filesystem::path(path).stem().string(), frames, f.channels, f.rate, false);
    if (!clip) return fail("its format does not fit a clip");

    std::vector<float> samples(frames * static_cast<std::size_t>(f.channels));
    const unsigned char* p = contents->data;
    for (float& sample : samples) {
        if (pcm16) {
            // Goes through a signed 16-bit value, so the bytes 00 80 become -32768 and then -1.0;
            // 32767 gives just under 1.0.
            sample = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
            p += 2;
        } else {
            // Copies the bit pattern, not the number: 0x3F800000 becomes 1.0. Values outside -1 to
            // 1 pass unclamped.
            std::uint32_t bits = U32(p);
            std::memcpy(&sample, &bits, sizeof sample);
            p += 4;
        }
    }
    clip->SetData(samples.data(), samples.size(), 0);
    return clip;
}

}  // namespace engine
