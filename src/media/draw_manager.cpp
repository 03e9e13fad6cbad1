/*
 * Each frame, the first touch becomes a world position for the stroke in _currentLine, which the
 * Began phase creates from the template and the Ended phase lets go. _lines keeps a reference to
 * every stroke made since the last erase, so that they can be destroyed together. The capture is a
 * routine that spans the end of a frame: interface off, capture requested, path stored, interface
 * on, section handed back. _capturing covers that span and tells OnDisable whether there is an
 * interface to restore.
 */
#include "media/draw_manager.hpp"

#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "flow/game_manager.hpp"
#include "media/line.hpp"
#include "media/media_file.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {
namespace {

constexpr const char* k_ImagePrefix = "Screenshot_";
constexpr const char* k_ImageEnding = ".jpeg";

}  // namespace

void DrawManager::Describe(engine::TypeBuilder<DrawManager>& type) {
    type.Field("_lineTemplate", &DrawManager::_lineTemplate)
        .Field("_canvas", &DrawManager::_canvas)
        .Field("_replayButton", &DrawManager::_replayButton)
        .Operation("PlayInstruction", &DrawManager::PlayInstruction)
        .Operation("ReplayInstruction", &DrawManager::ReplayInstruction)
        .Operation("ErraseAllLines", &DrawManager::ErraseAllLines)
        .Operation("TakeScreenShotAndGoToNextScene", &DrawManager::TakeScreenShotAndGoToNextScene);
}

void DrawManager::Awake() {
    _camera = engine::Ref<engine::Camera>(engine::Camera::Main());
    _audioSource = engine::Ref<engine::AudioSource>(GetGameObject().GetComponent<engine::AudioSource>());
    if (!_camera) engine::Log::Error("DrawManager finds no main camera: no stroke can be drawn");
}

void DrawManager::Start() { PlayInstruction(); }

void DrawManager::Update() { HandleTouch(); }

void DrawManager::OnDisable() {
    // Its routines stop with it: a capture cut short gives the interface back.
    if (_capturing) SetCanvasEnabled(true);
    _capturing = false;
}

void DrawManager::PlayInstruction() {
    StartInstructionPlayback(*this, _instructionRoutine, _audioSource.Get(), _replayButton.Get());
}

void DrawManager::ReplayInstruction() { PlayInstruction(); }

void DrawManager::HandleTouch() {
    if (engine::Input::TouchCount() == 0 || !_camera) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    // A lifted finger ends its stroke wherever it leaves the screen, and a touch that
    // begins on a control draws nothing, not even once it has moved off the control.
    const bool overControl = engine::Input::IsPointerOverUI(touch.fingerId);
    // This reset has to stay ahead of the return below: a finger lifted over a button would
    // otherwise leave its stroke current.
    if (touch.phase == engine::TouchPhase::Ended || (overControl && touch.phase == engine::TouchPhase::Began))
        _currentLine.Reset();
    // A finger that slides across a control only pauses its stroke. _currentLine stays set, so the
    // next move outside the control joins the last point with a straight segment.
    if (overControl) return;
    const engine::Vec2 position = _camera->ScreenToWorld(touch.position);
    if (touch.phase == engine::TouchPhase::Began) {
        BeginLine(position);
    } else if (touch.phase == engine::TouchPhase::Moved) {
        // There is no current line after ErraseAllLines, so a finger still down draws nothing more
        // until it is lifted and touches again.
        if (Line* line = _currentLine.Get()) line->SetPosition(position);
    }
}

void DrawManager::BeginLine(engine::Vec2 position) {
    engine::GameObject& copy = _lineTemplate.Instantiate(position);
    Line* line = copy.GetComponent<Line>();
    if (!line) {
        engine::Log::Error("The stroke template \"" + _lineTemplate.Name() + "\" has no Line component");
        // The copy is already in the scene, so it is destroyed here, before _lines or _currentLine
        // refers to it.
        engine::Destroy(copy);
        return;
    }
    _lines.emplace_back(line);
    _currentLine = engine::Ref<Line>(line);
    // Two equal points: a tap leaves a dot.
    line->SetPosition(position);
    // CanAppend lets this repeat through because the stroke holds only one point so far; a third
    // equal point would be at distance 0 and be dropped.
    line->SetPosition(position);
}

void DrawManager::ErraseAllLines() {
    for (const engine::Ref<Line>& line : _lines)
        if (line) engine::Destroy(line->GetGameObject());
    _lines.clear();
    _currentLine.Reset();
}

void DrawManager::TakeScreenShotAndGoToNextScene() {
    if (_capturing || _handBack.HasHandedBack()) return;
    _capturing = true;
    StartRoutine(ScreenShotRoutine());
}

engine::Routine DrawManager::ScreenShotRoutine() {
    // Built once and used for both the capture and the evaluation: without a current evaluation
    // the name follows the clock, and a second call could give another name.
    const std::string path = MediaFile::PathFor(k_ImagePrefix, k_ImageEnding);
    // The frame captured is this one as it is drawn: without buttons or labels.
    SetCanvasEnabled(false);
    engine::Platform::Get().CaptureScreen(path);
    // The canvas must stay off until the frame has been drawn; enabled before this wait, it would
    // be in the picture.
    co_await engine::EndOfFrame{};
    if (GameManager* manager = GameManager::Instance()) manager->SaveWriteNamePath(MediaFile::StoredPath(path));
    SetCanvasEnabled(true);
    _capturing = false;
    _handBack.HandBack();
}

void DrawManager::SetCanvasEnabled(bool enabled) {
    if (_canvas) _canvas->SetEnabled(enabled);
}

}  // namespace semilla
