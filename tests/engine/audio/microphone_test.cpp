/*
 * Checks recording against a scripted device driven by the engine clock. Start returns a mono
 * clip, StepSeconds then lets the capture fill it at the clip's rate, and the tests read the
 * position and the samples to see what was written where. A capture ends when End is called or a
 * non-looping clip is full, and GetPosition then gives 0. The backend is state shared between
 * tests, so the fixture puts in its own and takes it out again.
 */
#include "engine/audio/microphone.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::FakeMicrophone;
using engine::LogLevel;
using engine::Microphone;

// Sample values of the signal below tell when they were captured.
float SecondsSinceStart(double seconds) { return static_cast<float>(seconds); }

class MicrophoneTest : public testing_support::HeadlessTest {
protected:
    // The raw pointer is taken before the backend is moved away, and is good only as long as
    // Microphone keeps that backend: after SetBackend(nullptr) Fake() must not be used.
    MicrophoneTest() {
        auto fake = std::make_unique<FakeMicrophone>(std::vector<std::string>{"Built-in", "Headset"});
        _fake = fake.get();
        Microphone::SetBackend(std::move(fake));
    }
    ~MicrophoneTest() override { Microphone::SetBackend(nullptr); }

    FakeMicrophone& Fake() { return *_fake; }
    static std::vector<float> Samples(const engine::AudioClip& clip) {
        // Captured clips are mono, so the frame count is also the count of values.
        std::vector<float> samples(clip.Frames());
        clip.GetData(samples.data(), samples.size(), 0);
        return samples;
    }

private:
    FakeMicrophone* _fake;
};

TEST_F(MicrophoneTest, ListsTheDevicesOfItsBackend) {
    EXPECT_EQ(Microphone::Devices(), (std::vector<std::string>{"Built-in", "Headset"}));
    Microphone::SetBackend(nullptr);
    EXPECT_TRUE(Microphone::Devices().empty());
}

TEST_F(MicrophoneTest, PositionFollowsTheClockAtTheClipRate) {
    struct Case {
        int rate;
        double seconds;
    };
    // Positions come to 90000, 8000 and 10000 frames. None of them fills the 10 s clip, so it is
    // End that brings the position back to 0.
    for (Case c : {Case{45000, 2.0}, Case{16000, 0.5}, Case{8000, 1.25}}) {
        auto clip = Microphone::Start("Headset", false, 10, c.rate);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->Frequency(), c.rate);
        EXPECT_EQ(clip->Frames(), static_cast<std::size_t>(10 * c.rate));
        EXPECT_EQ(Microphone::GetPosition("Headset"), 0);
        StepSeconds(c.seconds);
        EXPECT_TRUE(Microphone::IsRecording("Headset"));
        EXPECT_EQ(Microphone::GetPosition("Headset"), static_cast<int>(c.rate * c.seconds)) << c.rate;
        Microphone::End("Headset");
        EXPECT_FALSE(Microphone::IsRecording("Headset"));
        EXPECT_EQ(Microphone::GetPosition("Headset"), 0);
    }
}

TEST_F(MicrophoneTest, CaptureStopsWhenTheClipIsFull) {
    Fake().SetSignal(SecondsSinceStart);
    auto clip = Microphone::Start("Built-in", false, 1, 1000);
    // The clip has 1000 frames, and frame n is captured at n / 1000 s, so the last holds 0.999.
    // After one second it is full and the capture stops by itself, without End.
    StepSeconds(0.5);
    EXPECT_TRUE(Microphone::IsRecording("Built-in"));
    StepSeconds(0.5);
    EXPECT_FALSE(Microphone::IsRecording("Built-in"));
    EXPECT_EQ(Microphone::GetPosition("Built-in"), 0);
    std::vector<float> samples = Samples(*clip);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[999], 0.999f);
    // Had the capture wrapped, frame 0 would now hold 1.0.
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Samples(*clip)[0], 0.0f) << "a full clip is not written over";
}

TEST_F(MicrophoneTest, LoopingCaptureWrapsToTheClipStart) {
    Fake().SetSignal(SecondsSinceStart);
    auto clip = Microphone::Start("Built-in", true, 1, 1000);
    // 1500 frames go into a clip of 1000: the second pass has written frames 0 to 499 with the
    // times 1.000 to 1.499, and the write position stands at 500.
    StepSeconds(1.5);
    EXPECT_TRUE(Microphone::IsRecording("Built-in"));
    EXPECT_EQ(Microphone::GetPosition("Built-in"), 500);
    std::vector<float> samples = Samples(*clip);
    EXPECT_FLOAT_EQ(samples[0], 1.0f);     // second pass
    EXPECT_FLOAT_EQ(samples[499], 1.499f);
    EXPECT_FLOAT_EQ(samples[500], 0.5f);   // still the first pass
    EXPECT_FLOAT_EQ(samples[999], 0.999f);
}

TEST_F(MicrophoneTest, EndKeepsWhatWasCaptured) {
    Fake().SetSignal(FakeMicrophone::Sine(250.0, 0.5f));
    auto clip = Microphone::Start("", false, 2, 1000);  // the default device
    EXPECT_TRUE(Microphone::IsRecording("Built-in"));
    StepSeconds(0.5);
    Microphone::End("");
    StepSeconds(0.5);
    // At 1000 Hz a 250 Hz sine repeats every four samples as 0, 0.5, 0, -0.5. Sample 501 would be
    // 0.5 had the capture gone on, so its 0 shows that End took effect.
    std::vector<float> samples = Samples(*clip);
    EXPECT_NEAR(samples[1], 0.5f, 1e-5);   // a quarter period of 250 Hz at 1000 Hz
    EXPECT_NEAR(samples[3], -0.5f, 1e-5);
    EXPECT_FLOAT_EQ(samples[501], 0.0f) << "nothing after the end";
}

TEST_F(MicrophoneTest, ARecordingIsHeardOverAndOverAtTheRateOfTheCapture) {
    // Four frames at 4 Hz, captured at 8 Hz: every other sample lies between two of them,
    // and the one after the last leads back to the first.
    auto recording = engine::AudioClip::Create("heard", 4, 2, 4, false);
    const std::vector<float> frames{0, 9, 1, 9, 0, 9, -1, 9};  // the second channel is not heard
    recording->SetData(frames.data(), frames.size(), 0);
    Fake().SetSignal(FakeMicrophone::Recording(recording));
    auto clip = Microphone::Start("Built-in", false, 2, 8);
    // 2 s at 8 Hz are 16 samples, two passes of the one-second recording; sample 7 is halfway from
    // -1 back to 0.
    StepSeconds(2.0);
    EXPECT_FALSE(Microphone::IsRecording("Built-in")) << "the clip is full";
    EXPECT_EQ(Samples(*clip),
              (std::vector<float>{0, 0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f, 0, 0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f}));

    Fake().SetSignal(FakeMicrophone::Recording(nullptr));
    auto silent = Microphone::Start("Headset", false, 1, 8);
    StepSeconds(1.0);
    EXPECT_FALSE(Microphone::IsRecording("Headset"));
    EXPECT_EQ(Samples(*silent), std::vector<float>(8, 0.0f)) << "no recording, silence";
}

TEST_F(MicrophoneTest, SilentByDefaultAndRestartsWithANewClip) {
    auto first = Microphone::Start("Headset", false, 1, 1000);
    StepSeconds(0.5);
    auto second = Microphone::Start("Headset", false, 1, 1000);
    ASSERT_NE(second, first);
    EXPECT_EQ(Microphone::GetPosition("Headset"), 0);
    // Counted from the second Start: 250 frames in 0.25 s, not the 750 since the first.
    StepSeconds(0.25);
    EXPECT_EQ(Microphone::GetPosition("Headset"), 250);
    // The test sets no signal on the fake, so zeros are captured.
    EXPECT_EQ(Samples(*second), std::vector<float>(1000, 0.0f));
}

TEST_F(MicrophoneTest, BadRequestsGiveNoClipAndAnError) {
    struct Case {
        const char* device;
        int seconds;
        int rate;
        const char* logged;
    };
    // The rows spoil one value of a request at a time: the device name, a length of 0 or just over
    // an hour, or a rate of 0.
    const Case cases[] = {
        {"Webcam", 10, 45000, "no microphone is called \"Webcam\""},
        {"Headset", 0, 45000, "is not a usable clip"},
        {"Headset", 3601, 45000, "is not a usable clip"},
        {"Headset", 10, 0, "is not a usable clip"},
    };
    for (const Case& c : cases) {
        // Cleared so that the message is this case's own: three of the four expect the same text.
        Logged().Clear();
        EXPECT_EQ(Microphone::Start(c.device, false, c.seconds, c.rate), nullptr) << c.logged;
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, c.logged)) << c.logged;
        EXPECT_FALSE(Microphone::IsRecording(c.device));
    }
    // Without devices the failure has its own message, and asking for a position still gives 0.
    Fake().SetDevices({});
    EXPECT_EQ(Microphone::Start("", false, 10, 45000), nullptr);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "there is no microphone"));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
}

}  // namespace
