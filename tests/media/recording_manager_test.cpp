// Story recording in the real "OralCommunication" scene with a fake microphone: starting
// and stopping, the trim to what was captured, the stop at the full length, the Ogg Vorbis
// file and its path, microphones found or missing, listening and ending the section.

#include "media/recording_manager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_driver.hpp"
#include "flow/game_manager.hpp"
#include "media/media_file.hpp"
#include "model/global_data.hpp"
#include "support/media_fixture.hpp"
#include "support/persistent_root_fixture.hpp"

namespace {

using engine::LogLevel;
using semilla::GlobalData;
using semilla::RecordingManager;
using semilla::Sections;

constexpr const char* k_StartStop = "Canvas/SafeArea/StartStopButton";
constexpr const char* k_Caption = "Canvas/SafeArea/StartStopButton/Caption";
constexpr const char* k_Replay = "Canvas/SafeArea/ReplayButton";
constexpr const char* k_Listen = "Canvas/SafeArea/ListenButton";
constexpr const char* k_Dropdown = "Canvas/SafeArea/MicDropdown";
constexpr const char* k_Hint = "Canvas/SafeArea/NoMicrophoneHint";
// The saved file is expected at 45000 Hz, so one step of the 60 Hz clock is exactly 750 frames
// with no remainder. The clip lengths below are checked as exact frame counts, which needs a rate
// that divides evenly by 60.
constexpr int k_Rate = RecordingManager::k_SampleRate;
constexpr double k_Tone = 440.0;
// Frames the fake microphone captures in one frame of the fixed clock.
constexpr int k_FramesPerStep = k_Rate / 60;

class RecordingManagerTest : public media_test::MediaSceneTest {
protected:
    // The signal is set before a test opens its scene, so whatever is recorded carries one known
    // pitch. Pitch() can then tell a real capture from silence or from samples played at the wrong
    // rate.
    RecordingManagerTest() { Microphone().SetSignal(engine::FakeMicrophone::Sine(k_Tone, 0.5f)); }

    // Records for `seconds` of the fixed clock between the two presses.
    void Record(double seconds) {
        // The ASSERT after this press leaves just this helper when recording does not start; the
        // calling test goes on and fails at its own checks.
        Press(k_StartStop);
        ASSERT_TRUE(Recorder().IsRecording());
        StepSeconds(seconds);
        Press(k_StartStop);
    }
    // Builds the expected path anew from the global evaluation state at each call, so it names the
    // file only while the recorded evaluation is still the current one.
    std::string RecordingPath() {
        return (DataDir() / ("Audio_" + semilla::MediaFile::Timestamp(semilla::MediaFile::CurrentTime()) + "_" +
                             std::to_string(semilla::GlobalData::CurrentEvaluationRowID) + ".ogg"))
            .string();
    }
    // Reads the finished file back from disk, so the checks cover the encoder and the path as well
    // as the clip in memory. The tests assert that the result is not null before they use it.
    std::shared_ptr<engine::AudioClip> Decoded() { return engine::LoadOggVorbis(RecordingPath()); }
    engine::AudioSource& Source() { return *Find("Recorder")->GetComponent<engine::AudioSource>(); }
    std::string Caption() { return Find(k_Caption)->GetComponent<engine::Text>()->GetText(); }
};

// Rising zero crossings per second of a clip's first channel.
double Pitch(const engine::AudioClip& clip) {
    // The samples are interleaved, so the buffer needs frames times channels values, and stepping
    // by the channel count stays on the first channel.
    std::vector<float> samples(clip.Frames() * clip.Channels());
    clip.GetData(samples.data(), samples.size(), 0);
    int rising = 0;
    // Starts at 1 because each frame is compared with the one before it. Counting just the upward
    // crossings gives one count per cycle of the tone.
    for (std::size_t f = 1; f < clip.Frames(); ++f)
        if (samples[(f - 1) * clip.Channels()] < 0 && samples[f * clip.Channels()] >= 0) ++rising;
    // Four seconds of the 440 Hz tone have about 1760 rising crossings, and 1760 / 4 gives 440. A
    // crossing lost at either end shifts that by 0.25, well inside the tolerance of 2 used below.
    return rising / clip.Length();
}

TEST_F(RecordingManagerTest, StoppingSavesWhatWasCapturedUpToTheLastFrameAndStoresItsPath) {
    StartEvaluationAt(Sections::BW_Oral_Communication);
    ASSERT_EQ(ActiveScene().Name(), "OralCommunication");
    // Half a second passes before the first press, so a length counted from the opening of the
    // scene would show up as 4.5 seconds instead of 4.
    StepSeconds(0.5);
    Record(4.0);

    EXPECT_FALSE(Recorder().IsRecording());
    ASSERT_TRUE(Recorder().RecordedClip());
    EXPECT_EQ(Recorder().RecordedClip()->Name(), "ShortenedClip");
    // 4 * 45000 is 180000 frames, where the untrimmed 10-second clip would have 450000.
    EXPECT_EQ(Recorder().RecordedClip()->Frames(), 4u * k_Rate) << "not the whole 10-second clip";
    auto decoded = Decoded();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Frequency(), 45000);
    EXPECT_EQ(decoded->Channels(), 1);
    EXPECT_EQ(decoded->Frames(), 4u * k_Rate);
    EXPECT_NEAR(Pitch(*decoded), k_Tone, 2.0) << "the microphone's tone";
    EXPECT_EQ(GlobalData::CurrentEvaluation->Assessment.StoryAudioPath, RecordingPath());
    // The prefix also matches a leftover ".part" file, so a count of one shows that the temporary
    // name is gone.
    EXPECT_EQ(DataFiles("Audio_").size(), 1u) << "no partial file is left";
}

TEST_F(RecordingManagerTest, TheButtonAndTheReplayControlShowWhetherARecordingRuns) {
    OpenWithoutEvaluation("OralCommunication");
    StepSeconds(6);  // past the instruction
    // The parts of the screen that must switch together when recording starts or stops; one lambda
    // checks the whole set, so a part left behind in either direction is caught.
    struct State {
        const char* label;
        engine::Color labelColour;
        engine::Color buttonColour;
        bool replayShown;
        bool microphoneChoosable;
    };
    const State idle{"Comenzar a grabar", engine::Color::Black(), engine::Color::White(), true, true};
    const engine::Color red{0xE5 / 255.0f, 0x39 / 255.0f, 0x35 / 255.0f, 1};  // the scene's recording colour
    const State recording{"Detener grabación", engine::Color::White(), red, false, false};
    auto expect = [&](const State& state) {
        SCOPED_TRACE(state.label);
        EXPECT_EQ(Caption(), state.label);
        EXPECT_EQ(Find(k_Caption)->GetComponent<engine::Text>()->GetColor(), state.labelColour);
        const engine::Color button = Find(k_StartStop)->GetComponent<engine::Image>()->GetColor();
        // The colour is compared by channel with a tolerance, because its parts are bytes divided
        // by 255 and need not match to the last bit.
        EXPECT_NEAR(button.r, state.buttonColour.r, 1e-3);
        EXPECT_NEAR(button.g, state.buttonColour.g, 1e-3);
        EXPECT_NEAR(button.b, state.buttonColour.b, 1e-3);
        EXPECT_EQ(Shown(k_Replay), state.replayShown);
        EXPECT_EQ(Find(k_Dropdown)->GetComponent<engine::Dropdown>()->Interactable(), state.microphoneChoosable);
    };
    expect(idle);
    Press(k_StartStop);
    StepFrames(1);
    expect(recording);
    // The test steps no frame of its own after this press: stopping by hand must restore the idle
    // look by the time the press returns.
    Press(k_StartStop);
    expect(idle);
}

TEST_F(RecordingManagerTest, ARecordingLeftRunningStopsByItselfAtItsLengthAndIsSaved) {
    StartEvaluationAt(Sections::BW_Oral_Communication);
    // The length is shortened before the press, so the 2.5 seconds stepped below run half a second
    // past the end without a second press.
    core_testing::SetField(Recorder(), "_recordingLengthInSeconds", engine::Value(2));
    Press(k_StartStop);
    StepSeconds(2.5);

    EXPECT_FALSE(Recorder().IsRecording());
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "Recording stopped (auto-detected)."));
    EXPECT_TRUE(Shown(k_Replay));
    EXPECT_EQ(Caption(), "Comenzar a grabar");
    auto decoded = Decoded();
    ASSERT_NE(decoded, nullptr);
    // 2 * 45000 - 750 is 89250 frames, or 119 of the 120 steps. The length comes from the last
    // position seen while the microphone still ran, so the step in which it ends is not counted.
    EXPECT_EQ(decoded->Frames(), 2u * k_Rate - k_FramesPerStep) << "trimmed to the last frame seen before the end";
    EXPECT_EQ(GlobalData::CurrentEvaluation->Assessment.StoryAudioPath, RecordingPath());
}

TEST_F(RecordingManagerTest, RecordingAgainReplacesTheFileOfTheEvaluation) {
    StartEvaluationAt(Sections::BW_Oral_Communication);
    Record(2.0);
    const std::string first = GlobalData::CurrentEvaluation->Assessment.StoryAudioPath;
    // The second take is shorter than the first, so the frame count tells them apart: 45000 means
    // the file was replaced, 90000 that the first one stayed.
    Record(1.0);
    EXPECT_EQ(DataFiles("Audio_").size(), 1u);
    EXPECT_EQ(GlobalData::CurrentEvaluation->Assessment.StoryAudioPath, first);
    auto decoded = Decoded();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Frames(), 1u * k_Rate) << "the second recording";
}

TEST_F(RecordingManagerTest, WithoutAnEvaluationTheFileIsNamedAfterTheCurrentTimeAndNoPathIsStored) {
    OpenWithoutEvaluation("OralCommunication");
    // The name comes from the running clock here, so the exact stamp cannot be known beforehand.
    // Taking one stamp before and one after brackets it, even when the second changes in between.
    const std::string before = semilla::MediaFile::Timestamp(semilla::Evaluation::LocalNow());
    Record(1.0);
    const std::string after = semilla::MediaFile::Timestamp(semilla::Evaluation::LocalNow());
    const std::vector<std::string> files = DataFiles("Audio_");
    ASSERT_EQ(files.size(), 1u);
    // "Audio_" is 6 characters long and the stamp takes the next 15. The full comparison below
    // shows that no row id follows it, and the range checks rely on stamps that sort as text in
    // time order.
    const std::string stamp = files[0].substr(6, 15);
    EXPECT_EQ(files[0], "Audio_" + stamp + ".ogg");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST_F(RecordingManagerTest, WithoutAMicrophoneStartingSaysSoAndLooksForOneAgain) {
    // The list is emptied before the scene opens, so that opening it already finds no microphone
    // and shows the hint.
    Microphone().SetDevices({});
    OpenWithoutEvaluation("OralCommunication");
    EXPECT_TRUE(Shown(k_Hint)) << "the evaluator is told what to do";
    EXPECT_TRUE(Find(k_Dropdown)->GetComponent<engine::Dropdown>()->Options().empty());

    Press(k_StartStop);
    EXPECT_FALSE(Recorder().IsRecording());
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "No microphone selected or available."));
    EXPECT_EQ(Caption(), "Comenzar a grabar");

    Microphone().SetDevices({"Headset"});
    // Three presses take three different paths: the first finds nothing and warns, this one
    // refreshes the list and the hint without recording, and the next one records with the device
    // found.
    Press(k_StartStop);
    EXPECT_FALSE(Recorder().IsRecording()) << "this press finds the microphone";
    EXPECT_FALSE(Shown(k_Hint));
    EXPECT_EQ(Find(k_Dropdown)->GetComponent<engine::Dropdown>()->Options(), std::vector<std::string>{"Headset"});
    Press(k_StartStop);
    EXPECT_TRUE(Recorder().IsRecording());
    EXPECT_TRUE(engine::Microphone::IsRecording("Headset"));
}

TEST_F(RecordingManagerTest, TheMicrophoneChosenInTheListIsTheOneRecorded) {
    Microphone().SetDevices({"Built-in", "Headset"});
    OpenWithoutEvaluation("OralCommunication");
    EXPECT_EQ(Recorder().SelectedDevice(), "Built-in");
    // Option 1 is the second device. The first one is selected when the scene opens, so choosing
    // the second proves that the choice reaches the recorder.
    ASSERT_TRUE(engine::UiDriver::ChooseOption(k_Dropdown, 1));
    EXPECT_EQ(Recorder().SelectedDevice(), "Headset");
    Press(k_StartStop);
    StepFrames(1);
    EXPECT_TRUE(engine::Microphone::IsRecording("Headset"));
    EXPECT_FALSE(engine::Microphone::IsRecording("Built-in"));
    EXPECT_FALSE(engine::UiDriver::ChooseOption(k_Dropdown, 0)) << "no other microphone while recording";
}

TEST_F(RecordingManagerTest, StoppingWhileIdleChangesNothing) {
    OpenWithoutEvaluation("OralCommunication");
    // The refusal is told by the return value and a warning, and it must leave neither a clip nor
    // a file behind.
    EXPECT_FALSE(Recorder().StopRecording());
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "Recording is not active."));
    EXPECT_FALSE(Recorder().RecordedClip());
    EXPECT_TRUE(DataFiles("Audio_").empty());
}

TEST_F(RecordingManagerTest, AFileThatCannotBeWrittenKeepsTheSectionUntilTheNextEnd) {
    StartEvaluationAt(Sections::BW_Oral_Communication);
    // The recording's file cannot be made: its partial name is taken by a folder.
    std::filesystem::create_directory(RecordingPath() + ".part");
    Press(k_StartStop);
    StepSeconds(1.0);
    // The number of loads is kept because a section that goes on must not ask for a scene at all,
    // not even for the same one again.
    const std::size_t loads = Loads().size();
    Recorder().EndSection();
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The story recording could not be saved"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "error code"));
    EXPECT_TRUE(GlobalData::CurrentEvaluation->Assessment.StoryAudioPath.empty());
    EXPECT_EQ(Loads().size(), loads) << "the section goes on";
    EXPECT_EQ(GlobalData::CurrentSection, Sections::BW_Oral_Communication);

    // The folder still blocks the name, yet the second call moves on: a failed save holds the
    // section back once and does not trap the evaluator in it.
    Recorder().EndSection();
    EXPECT_EQ(GlobalData::CurrentSection, Sections::EndVerbalVideo);
    EXPECT_EQ(Loads().back(), "VideoScene");
}

TEST_F(RecordingManagerTest, EndingTheSectionWhileRecordingSavesTheStoryIntoTheStoredEvaluation) {
    StartEvaluationAt(Sections::BW_Oral_Communication);
    Press(k_StartStop);
    StepSeconds(1.5);
    // Nothing presses stop here. Ending the section has to finish the recording first and store
    // the evaluation afterwards, or the row would lack the path searched for below.
    Recorder().EndSection();
    EXPECT_FALSE(Recorder().IsRecording());
    EXPECT_EQ(Loads().back(), "VideoScene");
    auto row = StoredRow();
    ASSERT_TRUE(row);
    EXPECT_NE(row->assessment.find("\"StoryAudioPath\":\"" + RecordingPath() + "\""), std::string::npos)
        << row->assessment;
    auto decoded = Decoded();
    ASSERT_NE(decoded, nullptr);
    // 1.5 * 45000 is exactly 67500 in a double, so the cast drops no frame.
    EXPECT_EQ(decoded->Frames(), static_cast<std::size_t>(1.5 * k_Rate));
}

TEST_F(RecordingManagerTest, ListeningPlaysTheRecordingAndTheReplayButtonStillSaysTheInstruction) {
    OpenWithoutEvaluation("OralCommunication");
    // Keeps the scene's own clip for comparison, since the instruction and the recording take
    // turns on the same audio source.
    const std::shared_ptr<engine::AudioClip> instruction = Source().Clip();
    ASSERT_TRUE(instruction);
    EXPECT_TRUE(Source().IsPlaying());

    Press(k_StartStop);
    EXPECT_FALSE(Source().IsPlaying()) << "the instruction is not recorded";
    // Runs past the moment when the instruction would have ended. This has to stay within the
    // recording's length, because a recording that stopped by itself would show the replay button
    // again.
    StepSeconds(instruction->Length() + 0.5);
    EXPECT_FALSE(Shown(k_Replay)) << "the instruction's end does not bring its button back while recording";
    Press(k_Listen);
    EXPECT_EQ(Source().Clip(), instruction) << "nothing is played into the recording";
    Press(k_StartStop);

    Press(k_Listen);
    EXPECT_EQ(Source().Clip(), Recorder().RecordedClip());
    EXPECT_TRUE(Source().IsPlaying());
    Press(k_Replay);
    EXPECT_EQ(Source().Clip(), instruction);
    EXPECT_TRUE(Source().IsPlaying());
}

}  // namespace
