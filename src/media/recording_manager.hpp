#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioClip;
class AudioSource;
class Dropdown;
class Image;
class Text;
}  // namespace engine

namespace semilla {

// The story-recording section ("OralCommunication", BW_Oral_Communication): lists the
// microphones, plays the narrated instruction, and records the story at 45000 Hz with one
// start/stop button, for at most `_recordingLengthInSeconds`. Every stop trims the
// recording to what was captured, encodes it as Ogg Vorbis into
// "Audio_<yyyyMMdd_HHmmss>.ogg" in the persistent data folder (the same file for every
// recording of an evaluation) and stores its path in the current evaluation. The
// recording can be listened to, and the section ended from either state.
class RecordingManager : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<RecordingManager>& type);

    static constexpr int k_SampleRate = 45000;
    static constexpr float k_Quality = 0.6f;
    static constexpr int k_ReadBlockFrames = 1024;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Bound to the scene's controls.
    void StartStopSwitch();
    void PlayRecordedAudio();
    void ReplayInstruction();
    void EndSection();

    // Lists the microphones in the dropdown and selects the first; with none, shows the
    // hint that says so.
    void GetDefaultDeviceMic();
    void PlayInstruction();
    void StartRecording();
    // True when the recording was stopped and saved.
    bool StopRecording();
    void SetRecordingButtonUI(bool isRecording);
    // True when the recording was written and its path stored.
    bool SaveRecording();

    bool IsRecording() const { return _isRecording; }
    const std::shared_ptr<engine::AudioClip>& RecordedClip() const { return _recordedClip; }
    const std::string& SelectedDevice() const { return _selectedDevice; }

private:
    engine::Routine PlayInstructionsRoutine();
    void SelectDevice(int index);

    engine::Ref<engine::Dropdown> _micDropdown;
    std::vector<std::string> _micDevices;
    std::string _selectedDevice;
    std::shared_ptr<engine::AudioClip> _recordedClip;
    engine::Ref<engine::Text> _startStopButtonText;
    engine::Ref<engine::Image> _startStopButtonImage;
    engine::Ref<engine::AudioSource> _audioSource;
    int _recordingLengthInSeconds = 10;
    engine::Ref<engine::GameObject> _replayButton;
    engine::Color _buttonRecordingColor{0.9f, 0.22f, 0.21f, 1.0f};
    int _recordingPosition = 0;
    int _actualSampleCount = 0;
    bool _isRecording = false;
    std::string _startRecordingMsg = "Comenzar a grabar";
    std::string _stopRecordingMsg = "Detener grabación";
    engine::RoutineHandle _instructionRoutine;

    // Shown while no microphone is found: what the evaluator can do about it.
    engine::Ref<engine::GameObject> _noMicrophoneHint;
    // The instruction the scene put on the source, played again by the replay button even
    // after the source has played the recording.
    std::shared_ptr<engine::AudioClip> _instructionClip;
    engine::Event<int>::Token _dropdownToken = 0;
    SectionHandBack _handBack{"The story recording"};
};

}  // namespace semilla
