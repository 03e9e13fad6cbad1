#pragma once

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "engine/scene_data/template.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioSource;
class Camera;
class Canvas;
}  // namespace engine

namespace semilla {

class Line;

// The name-writing section ("WriteName", BW_WriteName): plays the narrated instruction,
// turns the first finger on the screen into strokes (none over the controls), erases them
// on request, and when the drawing is done captures the screen, without the user
// interface, into "Screenshot_<yyyyMMdd_HHmmss>.jpeg" in the persistent data folder, stores
// its path in the current evaluation and hands the section back to the flow.
class DrawManager : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<DrawManager>& type);

    // Minimum distance, in world units, between two consecutive points of a stroke.
    static constexpr float k_Resolution = 0.1f;
    static float K_Resolution() { return k_Resolution; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // The instruction, at the start and from the replay button: the routine still running
    // is stopped first.
    void PlayInstruction();
    void ReplayInstruction();
    // The erase button: every stroke goes.
    void ErraseAllLines();
    // The button that ends the drawing. Ignored while a capture runs and once the section
    // has been handed back, so that a second press cannot end the next section too.
    void TakeScreenShotAndGoToNextScene();
    // One frame of drawing with the first touch of the screen.
    void HandleTouch();

    // The strokes on the screen, in creation order.
    const std::vector<engine::Ref<Line>>& Lines() const { return _lines; }

private:
    engine::Routine ScreenShotRoutine();
    void BeginLine(engine::Vec2 position);
    void SetCanvasEnabled(bool enabled);

    engine::Template _lineTemplate;
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::GameObject> _replayButton;
    engine::Ref<Line> _currentLine;
    std::vector<engine::Ref<Line>> _lines;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::AudioSource> _audioSource;
    engine::RoutineHandle _instructionRoutine;
    bool _capturing = false;
    SectionHandBack _handBack{"The name writing"};
};

}  // namespace semilla
