#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/core/log.hpp"
#include "engine/sdl/sdl_audio_output.hpp"
#include "engine/sdl/sdl_microphone.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::LogLevel;
using engine::Microphone;

constexpr int k_Rate = 45000;

// A sample value that tells which frame it is (exact in a float for these counts).
float FrameMark(long long frame) { return static_cast<float>(frame + 1) / 1048576.0f; }

void WriteFloats(const std::string& path, const std::vector<float>& samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

std::vector<float> ReadFloats(const std::string& path, std::size_t count) {
    std::vector<float> samples(count);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(count * 4));
    return samples;
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::vector<float> Samples(const engine::AudioClip& clip) {
    std::vector<float> samples(clip.Frames() * static_cast<std::size_t>(clip.Channels()));
    clip.GetData(samples.data(), samples.size(), 0);
    return samples;
}

// Calls `poll` until it says done; false when the device has not got there within a
// generous bound (the device thread runs on the wall clock).
bool WaitFor(const std::function<bool()>& poll) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!poll()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        SDL_Delay(2);
    }
    return true;
}

// SDL's disk audio driver: playback goes to a file, capture comes from a file. The
// driver is chosen when SDL's audio starts, which the objects under test do themselves.
class DiskAudioTest : public ::testing::Test {
protected:
    DiskAudioTest() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (_dir / "speakers.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (_dir / "microphone.raw").c_str(), 1);
        SetDevicePace(0);
    }
    ~DiskAudioTest() override {
        Microphone::SetBackend(nullptr);
        unsetenv("SDL_DISKAUDIODELAY");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Milliseconds the device waits per buffer; 0 runs it as fast as it can.
    static void SetDevicePace(int milliseconds) {
        setenv("SDL_DISKAUDIODELAY", std::to_string(milliseconds).c_str(), 1);
    }
    // The microphone hears `frames` marked frames, then silence.
    void MicrophoneHears(long long frames) {
        std::vector<float> signal(static_cast<std::size_t>(frames));
        for (long long i = 0; i < frames; ++i) signal[static_cast<std::size_t>(i)] = FrameMark(i);
        WriteFloats((_dir / "microphone.raw").string(), signal);
    }
    engine::SdlMicrophone* InstallMicrophone() {
        auto microphone = engine::SdlMicrophone::Create();
        engine::SdlMicrophone* raw = microphone.get();
        Microphone::SetBackend(std::move(microphone));
        return raw;
    }
    std::string SpeakersFile() const { return (_dir / "speakers.raw").string(); }

    testing_support::TempDir _dir;
    engine::LogCapture _log;
};

TEST_F(DiskAudioTest, RecordingClipHoldsWhatTheDeviceCapturedAndStopsWhenFull) {
    MicrophoneHears(k_Rate);  // exactly the clip's second
    ASSERT_NE(InstallMicrophone(), nullptr);
    ASSERT_EQ(Microphone::Devices().size(), 1u);
    auto clip = Microphone::Start("", false, 1, k_Rate);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(WaitFor([] { return !Microphone::IsRecording(""); })) << "the clip never filled";
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    std::vector<float> recorded = Samples(*clip);
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(k_Rate));
    for (long long i = 0; i < k_Rate; ++i)
        ASSERT_EQ(recorded[static_cast<std::size_t>(i)], FrameMark(i)) << "frame " << i;
}

TEST_F(DiskAudioTest, LoopingRecordingWrapsToTheClipStart) {
    const long long heard = 8 * k_Rate;
    MicrophoneHears(heard);
    SetDevicePace(5);  // about four times real time: the test looks while the signal lasts
    engine::SdlMicrophone* microphone = InstallMicrophone();
    ASSERT_NE(microphone, nullptr);
    auto clip = Microphone::Start("", true, 1, k_Rate);
    ASSERT_NE(clip, nullptr);
    int last = 0;
    bool wrapped = false;
    ASSERT_TRUE(WaitFor([&] {
        int position = Microphone::GetPosition("");
        wrapped = wrapped || position < last;
        last = position;
        return wrapped && position > k_Rate / 4;
    })) << "the recording never wrapped";
    EXPECT_TRUE(Microphone::IsRecording(""));
    // The frames before the position are from this pass, those after from the last one.
    const int position = Microphone::GetPosition("");
    std::vector<float> recorded = Samples(*clip);
    const long long pass = static_cast<long long>(recorded[0] * 1048576.0f - 1) / k_Rate;
    ASSERT_LT((pass + 1) * k_Rate + position, heard) << "the signal ran out before the test looked";
    for (long long i = 0; i < k_Rate; ++i) {
        long long frame = (i < position ? pass : pass - 1) * k_Rate + i;
        ASSERT_EQ(recorded[static_cast<std::size_t>(i)], FrameMark(frame)) << "clip frame " << i << ", position " << position;
    }
    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(DiskAudioTest, SpeakersPlayTheMixer) {
    const int frames = 24000;
    auto clip = engine::AudioClip::Create("marks", frames, 1, 48000, false);
    std::vector<float> marks(frames);
    for (int i = 0; i < frames; ++i) marks[i] = FrameMark(i);
    clip->SetData(marks.data(), marks.size(), 0);
    auto voice = engine::AudioMixer::Get().Start(clip, 1.0f, false);
    SetDevicePace(1);  // the file grows at about twenty times real time
    // SDL opens the device paused and plays silence until it is started, so on a slow
    // machine a few silent buffers come before the mixer's first frame.
    std::vector<float> played;
    {
        auto output = engine::SdlAudioOutput::Open();
        ASSERT_NE(output, nullptr);
        ASSERT_EQ(output->Frequency(), 48000);
        ASSERT_EQ(output->Channels(), 2);
        ASSERT_TRUE(WaitFor([&] {
            played = ReadFloats(SpeakersFile(), FileSize(SpeakersFile()) / sizeof(float));
            return std::find(played.begin(), played.end(), FrameMark(frames - 1)) != played.end();
        })) << "the last frame was never played";
    }
    engine::AudioMixer::Get().Stop(voice);
    const auto start = static_cast<std::size_t>(
        std::find_if(played.begin(), played.end(), [](float sample) { return sample != 0.0f; }) - played.begin());
    ASSERT_EQ(start % 2, 0u) << "the first frame does not start on the left channel";
    ASSERT_GE(played.size(), start + 2u * frames);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(played[start + 2 * i], FrameMark(i)) << "left, frame " << i;
        ASSERT_EQ(played[start + 2 * i + 1], FrameMark(i)) << "right, frame " << i;
    }
}

TEST(NoSoundCard, SpeakersAndMicrophoneAreMissingWithAWarning) {
    engine::LogCapture log;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(engine::SdlAudioOutput::Open(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No sound"));
    EXPECT_EQ(engine::SdlMicrophone::Create(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No microphone"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
