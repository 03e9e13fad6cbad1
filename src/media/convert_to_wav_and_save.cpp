/*
 * Writes the leading frames of an audio clip as a 16-bit PCM WAV file under the persistent data
 * folder. Save checks the name and frame count, then reserves room for the header, appends the
 * converted samples and finally seeks back to fill the header in. The helpers share one open
 * stream, so they must run in that order. Failures are logged and returned as false.
 */
#include "media/convert_to_wav_and_save.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/io/files.hpp"

namespace semilla {
namespace {

constexpr const char* k_IoPrefix = "IO Exception: ";
constexpr const char* k_AccessPrefix = "Unauthorized Access Exception: You do not have permission to write this file. ";
constexpr const char* k_OtherPrefix = "An error occurred while saving the WAV file: ";
constexpr float k_Scale = 32767.0f;
constexpr int k_BytesPerSample = 2;

bool EndsWithWav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ending = name.substr(name.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == ".wav";
}

// A name with a ".." part would put the file outside the data folder.
bool LeavesFolder(const std::string& name) {
    // Compares whole parts between slashes: "a/../b.wav" is caught at its second part, while
    // "a..b.wav" is a single part and passes. For the last part find returns npos, which min turns
    // into the name's length, and the next start then ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool Failed(const char* prefix, const std::string& message) {
    engine::Log::Error(prefix + message);
    return false;
}

// A read-only file system counts as an access problem; other codes, such as a missing folder, get
// the general IO prefix.
const char* OpenFailurePrefix(int code) {
    if (code == EACCES || code == EPERM || code == EROFS) return k_AccessPrefix;
    return k_IoPrefix;
}

// The cast drops the fraction, so 0.5 gives 16383 and -1.0 gives -32767. NaN would pass through
// clamp and make the cast undefined, so non-finite samples become silence.
std::int16_t ToPcm(float value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * k_Scale);
}

// Lowest byte first, as WAV requires, whatever the machine's own order: 44100 (0xAC44) in four
// bytes is 44 AC 00 00.
void PutLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Size in bytes: 48000 stereo frames take 48000 * 2 * 2 = 192000. The product fits 32 bits only
// because Save has bounded the frame count.
std::uint32_t DataSize(const engine::AudioClip& clip, std::int32_t frames) {
    return static_cast<std::uint32_t>(frames) * static_cast<std::uint32_t>(clip.Channels()) * k_BytesPerSample;
}

}  // namespace

bool ConvertToWavAndSave::Save(const std::string& filename, const std::shared_ptr<engine::AudioClip>& clip,
                               std::int32_t actualSampleCount) {
    if (!clip) {
        engine::Log::Error("No AudioClip provided.");
        return false;
    }
    const std::string name = EndsWithWav(filename) ? filename : filename + ".wav";
    // An empty filename has become ".wav" by now and is refused here.
    if (name == ".wav" || LeavesFolder(name))
        return Failed(k_OtherPrefix, "the file name \"" + filename + "\" does not name a file in the data folder");
    // The most frames whose data size plus 36 still fits the header's 32-bit size field; for
    // stereo that is 4294967259 / 4 = 1073741814.
    const auto largest = (std::numeric_limits<std::uint32_t>::max() - 36) / (k_BytesPerSample * clip->Channels());
    if (actualSampleCount < 0 || static_cast<std::size_t>(actualSampleCount) > clip->Frames() ||
        static_cast<std::uint64_t>(actualSampleCount) > largest)
        return Failed(k_OtherPrefix, "the clip \"" + clip->Name() + "\" holds " + std::to_string(clip->Frames()) +
                                         " frames, so " + std::to_string(actualSampleCount) + " cannot be written");

    const std::string path = engine::Files::Combine(engine::Platform::Get().PersistentDataPath(), name);
    // Cleared so that a failed open does not report an error left by an earlier call.
    errno = 0;
    std::ofstream file = CreateEmpty(path);
    if (!file) {
        const int code = errno;
        return Failed(OpenFailurePrefix(code), "cannot create " + path + ": " + std::strerror(code));
    }
    const bool written = ConvertAndWrite(file, *clip, actualSampleCount);
    if (written) WriteHeader(file, *clip, actualSampleCount);
    // Closing flushes buffered bytes, so a full disk may only show now; the stream is therefore
    // tested after this call.
    file.close();
    if (!written || !file) return Failed(k_IoPrefix, "cannot write " + path + ": " + std::strerror(errno));
    return true;
}

std::ofstream ConvertToWavAndSave::CreateEmpty(const std::string& filepath) {
    std::ofstream file(filepath, std::ios::binary | std::ios::trunc);
    // Placeholder zeros that push the samples past the header. HEADER_SIZE has to equal the 44
    // bytes WriteHeader produces, or the header would overwrite samples or leave a gap.
    if (file) file.write(std::vector<char>(HEADER_SIZE, 0).data(), HEADER_SIZE);
    return file;
}

bool ConvertToWavAndSave::ConvertAndWrite(std::ofstream& fileStream, const engine::AudioClip& clip,
                                          std::int32_t actualSampleCount) {
    // Tested before the cast below, which would turn a negative count into an enormous size.
    if (actualSampleCount < 0) return false;
    std::vector<float> samples(static_cast<std::size_t>(actualSampleCount) * clip.Channels());
    if (!clip.GetData(samples.data(), samples.size(), 0)) return false;
    std::vector<char> bytes;
    bytes.reserve(samples.size() * k_BytesPerSample);
    for (float sample : samples)
        PutLittleEndian(bytes, static_cast<std::uint16_t>(ToPcm(sample)), k_BytesPerSample);
    fileStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(fileStream);
}

void ConvertToWavAndSave::WriteHeader(std::ofstream& fileStream, const engine::AudioClip& clip,
                                      std::int32_t actualSampleCount) {
    const std::uint32_t channels = static_cast<std::uint32_t>(clip.Channels());
    const std::uint32_t rate = static_cast<std::uint32_t>(clip.Frequency());
    const std::uint32_t dataSize = DataSize(clip, actualSampleCount);
    std::vector<char> header;
    header.reserve(HEADER_SIZE);
    auto text = [&header](const char* ascii) { header.insert(header.end(), ascii, ascii + std::strlen(ascii)); };
    text("RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36 header bytes plus the
    // samples.
    PutLittleEndian(header, 36 + dataSize, 4);
    text("WAVEfmt ");
    // The format block is 16 bytes long: format 1 (PCM), channels, frame rate, bytes per second,
    // bytes per frame and bits per sample. Stereo at 44100 gives 176400 bytes per second and 4 per
    // frame.
    PutLittleEndian(header, 16, 4);
    PutLittleEndian(header, 1, 2);
    PutLittleEndian(header, channels, 2);
    PutLittleEndian(header, rate, 4);
    PutLittleEndian(header, rate * channels * k_BytesPerSample, 4);
    PutLittleEndian(header, channels * k_BytesPerSample, 2);
    PutLittleEndian(header, 16, 2);
    text("data");
    PutLittleEndian(header, dataSize, 4);
    fileStream.seekp(0);
    fileStream.write(header.data(), static_cast<std::streamsize>(header.size()));
}

}  // namespace semilla
