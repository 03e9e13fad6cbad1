/*
 * A recording is a two-state machine on _isRecording. StartRecording sets it once the microphone
 * has returned a clip, Update follows the capture position each frame, and StopRecording clears
 * it, trims the clip to the position last seen and saves it. A stop can come from the button, the
 * end of the section, the disabling of the component, or Update when the microphone has stopped by
 * itself. The instruction and the recording share one audio source, so each puts its own clip
 * there before it plays.
 */
#include "media/recording_manager.hpp"

#include <algorithm>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "flow/game_manager.hpp"
#include "media/media_file.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {
namespace {

constexpr const char* k_AudioPrefix = "Audio_";
constexpr const char* k_AudioEnding = ".ogg";
constexpr const char* k_ShortenedClipName = "ShortenedClip";

// The first `frames` frames of a clip as a clip of their own; null when none can be made.
std::shared_ptr<engine::AudioClip> FirstFrames(const engine::AudioClip& clip, std::size_t frames) {
    auto shortened = engine::AudioClip::Create(k_ShortenedClipName, frames, clip.Channels(), clip.Frequency(), false);
    if (!shortened) return nullptr;
    // A frame holds one value per channel, so 45000 frames of a two-channel clip need 90000
    // floats.
    std::vector<float> samples(frames * static_cast<std::size_t>(clip.Channels()));
    if (!clip.GetData(samples.data(), samples.size(), 0) || !shortened->SetData(samples.data(), samples.size(), 0))
        return nullptr;
    return shortened;
}

}  // namespace

void RecordingManager::Describe(engine::TypeBuilder<RecordingManager>& type) {
    type.Field("_micDropdown", &RecordingManager::_micDropdown)
        .Field("_startStopButtonText", &RecordingManager::_startStopButtonText)
        .Field("_startStopButtonImage", &RecordingManager::_startStopButtonImage)
        .Field("_audioSource", &RecordingManager::_audioSource)
        .Field("_recordingLengthInSeconds", &RecordingManager::_recordingLengthInSeconds)
        .Field("_replayButton", &RecordingManager::_replayButton)
        .Field("_buttonRecordingColor", &RecordingManager::_buttonRecordingColor)
        .Field("_startRecordingMsg", &RecordingManager::_startRecordingMsg)
        .Field("_stopRecordingMsg", &RecordingManager::_stopRecordingMsg)
        .Field("_noMicrophoneHint", &RecordingManager::_noMicrophoneHint)
        .Operation("StartStopSwitch", &RecordingManager::StartStopSwitch)
        .Operation("PlayRecordedAudio", &RecordingManager::PlayRecordedAudio)
        .Operation("ReplayInstruction", &RecordingManager::ReplayInstruction)
        .Operation("EndSection", &RecordingManager::EndSection);
}

void RecordingManager::Awake() {
    // Kept now, before PlayRecordedAudio can replace the source's clip with the recording.
    if (_audioSource) _instructionClip = _audioSource->Clip();
}

void RecordingManager::Start() {
    SetRecordingButtonUI(false);
    GetDefaultDeviceMic();
    PlayInstruction();
}

void RecordingManager::Update() {
    if (!_isRecording) return;
    // Checked before the position is read, so that _actualSampleCount still holds the previous
    // frame's value when StopRecording trims the clip.
    if (!engine::Microphone::IsRecording(_selectedDevice)) {
        engine::Log::Info("Recording stopped (auto-detected).");
        StopRecording();
        return;
    }
    _actualSampleCount = engine::Microphone::GetPosition(_selectedDevice);
    // The position grows while a recording runs, so a smaller one means it has ended or begun
    // again. After a fall from 90000 to 0 the count is 0, and StopRecording then leaves the clip
    // untrimmed.
    if (_actualSampleCount < _recordingPosition) {
        engine::Log::Warning("Recording has stopped or looped automatically.");
        StopRecording();
    }
    _recordingPosition = _actualSampleCount;
}

void RecordingManager::OnDisable() {
    // A scene left while recording keeps the story: the stop saves it as any stop does.
    if (_isRecording) StopRecording();
}

void RecordingManager::OnDestroy() {
    // The token is 0 when nothing was subscribed, for example when no microphone was ever found.
    if (_micDropdown && _dropdownToken) _micDropdown->OnValueChanged.Unsubscribe(_dropdownToken);
    _dropdownToken = 0;
}

void RecordingManager::StartStopSwitch() {
    if (_isRecording)
        StopRecording();
    else
        StartRecording();
}

void RecordingManager::GetDefaultDeviceMic() {
    _micDevices = engine::Microphone::Devices();
    if (_micDropdown) _micDropdown->SetOptions(_micDevices);
    if (_noMicrophoneHint) _noMicrophoneHint->SetActive(_micDevices.empty());
    if (_micDevices.empty()) {
        _selectedDevice.clear();
        return;
    }
    if (_micDropdown) _micDropdown->SetValue(0);
    // Set directly as well as through the dropdown: on the first call no handler is subscribed
    // yet, and the scene may have no dropdown at all.
    _selectedDevice = _micDevices.front();
    // This method runs again after a failed start; the token check keeps it to one subscription.
    if (_micDropdown && !_dropdownToken) {
        engine::Ref<RecordingManager> self(this);
        _dropdownToken = _micDropdown->OnValueChanged.Subscribe([self](int index) {
            if (RecordingManager* manager = self.Get()) manager->SelectDevice(index);
        });
    }
}

void RecordingManager::SelectDevice(int index) {
    // An index outside the current list leaves the selection as it was.
    if (index >= 0 && static_cast<std::size_t>(index) < _micDevices.size()) _selectedDevice = _micDevices[index];
}

void RecordingManager::PlayInstruction() {
    // The source may hold the recording since it was listened to: the instruction goes back on.
    if (_audioSource && _instructionClip && _audioSource->Clip() != _instructionClip)
        _audioSource->SetClip(_instructionClip);
    StartInstructionPlayback(*this, _instructionRoutine, _audioSource.Get(), _replayButton.Get());
}

void RecordingManager::ReplayInstruction() { PlayInstruction(); }

void RecordingManager::StartRecording() {
    // The devices are asked for again here, because _micDevices may be out of date by the time the
    // button is pressed.
    if (_selectedDevice.empty() || engine::Microphone::Devices().empty()) {
        GetDefaultDeviceMic();
        engine::Log::Warning("No microphone selected or available.");
        return;
    }
    // With the default length of 10 seconds, 45000 Hz comes to 450000 frames.
    std::shared_ptr<engine::AudioClip> clip =
        engine::Microphone::Start(_selectedDevice, false, _recordingLengthInSeconds, k_SampleRate);
    if (!clip) {
        // The microphone said why (gone, refused, or a length it cannot record): stay idle.
        GetDefaultDeviceMic();
        engine::Log::Warning("The recording did not start; the microphones were looked for again.");
        return;
    }
    // The instruction stops, so that it is not recorded and its replay control stays hidden.
    if (_instructionRoutine) StopRoutine(_instructionRoutine);
    if (_audioSource) _audioSource->Stop();
    // Replaced only now that the microphone has started: a refused start has already returned, and
    // the earlier recording can still be played.
    _recordedClip = std::move(clip);
    if (_replayButton) _replayButton->SetActive(false);
    SetRecordingButtonUI(true);
    _isRecording = true;
    // Both counts restart together; with the old position left in place, Update would take the
    // new, smaller one for a stop.
    _recordingPosition = 0;
    _actualSampleCount = 0;
}

bool RecordingManager::StopRecording() {
    if (!_isRecording) {
        engine::Log::Warning("Recording is not active.");
        return false;
    }
    if (_replayButton) _replayButton->SetActive(true);
    SetRecordingButtonUI(false);
    // Cleared whether or not the save succeeds, so the next press of the button starts a new
    // recording.
    _isRecording = false;
    engine::Microphone::End(_selectedDevice);
    // The samples captured up to the last frame seen; a full recording stays whole.
    const auto captured = static_cast<std::size_t>(std::max(_actualSampleCount, 0));
    // Three seconds give 135000 frames, so a clip of 450000 is cut to those. A count of 0, a count
    // that reaches the clip's length, or a failed copy keeps the whole clip.
    if (_recordedClip && captured > 0 && captured < _recordedClip->Frames())
        if (auto shortened = FirstFrames(*_recordedClip, captured)) _recordedClip = std::move(shortened);
    return SaveRecording();
}

bool RecordingManager::SaveRecording() {
    if (!_recordedClip) {
        engine::Log::Error("No recorded audio to save.");
        return false;
    }
    const std::string path = MediaFile::PathFor(k_AudioPrefix, k_AudioEnding);
    const engine::OggVorbisWriteResult written =
        engine::WriteOggVorbis(path, _recordedClip, k_Quality, k_ReadBlockFrames);
    if (!written.ok) {
        engine::Log::Error("The story recording could not be saved as " + path + ": " + written.error);
        // Returns before the path is stored, so the evaluation keeps whatever path it had.
        return false;
    }
    engine::Log::Info("Story recording saved to " + written.path);
    if (GameManager* manager = GameManager::Instance())
        manager->SaveStoryAudioPath(MediaFile::StoredPath(written.path));
    return true;
}

void RecordingManager::SetRecordingButtonUI(bool isRecording) {
    if (_startStopButtonImage)
        _startStopButtonImage->SetColor(isRecording ? _buttonRecordingColor : engine::Color::White());
    if (engine::Text* label = _startStopButtonText.Get()) {
        label->SetText(isRecording ? _stopRecordingMsg : _startRecordingMsg);
        label->SetColor(isRecording ? engine::Color::White() : engine::Color::Black());
    }
    // The microphone cannot change under a running recording.
    if (_micDropdown) _micDropdown->SetInteractable(!isRecording);
}

void RecordingManager::PlayRecordedAudio() {
    // Played while recording, the story would go into itself.
    if (_isRecording || !_recordedClip || !_audioSource) return;
    _audioSource->SetClip(_recordedClip);
    _audioSource->Play();
}

void RecordingManager::EndSection() {
    // A failed save keeps the section open for another try. Recording is off by then, so pressing
    // again without a new recording hands the section back at once.
    if (_isRecording && !StopRecording()) return;
    _handBack.HandBack();
}

}  // namespace semilla
