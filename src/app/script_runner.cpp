#include "app/script_runner.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/routine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_driver.hpp"

namespace semilla {
namespace {

using Kind = ScriptStep::Kind;
using engine::Vec2;

// Script touches use the finger a mouse would.
constexpr int k_Finger = 0;

double Now() { return engine::RoutineClock::RealtimeNow(); }

// The end of a wait for something the app does: it has come once `seconds` have passed on
// the app's clock and on the wall clock both, so a run faster than real time still gives a
// server the time it takes to answer.
class Deadline {
public:
    explicit Deadline(double seconds)
        : _appEnd(Now() + seconds),
          _wallEnd(std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds))) {}
    bool Passed() const { return Now() >= _appEnd && std::chrono::steady_clock::now() >= _wallEnd; }

private:
    double _appEnd;
    std::chrono::steady_clock::time_point _wallEnd;
};

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The screen point a touch on an object aims at: the middle of a UI element's rectangle,
// else of its collider, else its position, through the main camera.
bool ScreenPointOf(const engine::GameObject& object, Vec2& point, std::string& error) {
    if (engine::Canvas::Of(object)) {
        point = engine::RectTransform::ScreenRectOf(object).Center();
        return true;
    }
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return (error = "there is no main camera to aim at it", false);
    const auto* collider = object.GetComponent<engine::Collider2D>();
    point = camera->WorldToScreen(collider ? collider->Bounds().Center() : object.Position());
    return true;
}

// Plays the steps from the persistent scene, so that scene loads leave it running. Each
// step is a routine; the first failure ends the play.
class ScriptPlayer : public engine::Behaviour {
public:
    explicit ScriptPlayer(std::vector<ScriptStep> steps) : _steps(std::move(steps)) {}

    bool Finished() const { return _finished; }
    bool Passed() const { return _finished && _failure.empty(); }
    const std::string& Failure() const { return _failure; }
    // The number (from 1) of the step being played.
    std::size_t CurrentStep() const { return _current + 1; }

    void Start() override { StartRoutine(PlayAll()); }

private:
    engine::Routine PlayAll() {
        for (_current = 0; _current < _steps.size(); ++_current) {
            const ScriptStep& step = _steps[_current];
            const std::string& shown = Shown(step);
            engine::Log::Info("Script step " + Numbered() + ": " + shown);
            _error.clear();
            co_await Play(step);
            if (!_error.empty()) {
                _failure = "Script step " + Numbered() + " failed: " + shown + ": " + _error;
                break;
            }
        }
        _finished = true;
    }

    // The step as the log shows it: what is typed into a password field stays out of it.
    static const std::string& Shown(const ScriptStep& step) {
        if (step.kind != Kind::Type) return step.source;
        const engine::GameObject* object = engine::Engine::Instance().Scenes().Find(step.path);
        const auto* field = object ? object->GetComponent<engine::InputField>() : nullptr;
        return field && field->ContentType() == engine::InputContentType::Password ? step.maskedSource : step.source;
    }

    std::string Numbered() const { return std::to_string(_current + 1) + " of " + std::to_string(_steps.size()); }

    engine::Routine Play(const ScriptStep& step) {
        switch (step.kind) {
        case Kind::Type: Act(engine::UiDriver::Type(step.path, step.text, false)); break;
        case Kind::EndEdit: Act(engine::UiDriver::EndEdit(step.path)); break;
        case Kind::Choose:
            Act(step.index >= 0 ? engine::UiDriver::ChooseOption(step.path, step.index)
                                : engine::UiDriver::ChooseOption(step.path, step.text));
            break;
        case Kind::Press: Act(engine::UiDriver::Press(step.path)); break;
        case Kind::Hold:
        case Kind::Tap: {
            Vec2 point{};
            if (AimAt(step, point)) co_await Touch(point, step.kind == Kind::Hold ? step.seconds : 0);
            break;
        }
        case Kind::Drag: {
            Vec2 from = step.at, to = step.to;
            if (ToScreen(step.world, from) && ToScreen(step.world, to)) co_await DragFrom(from, to, step.seconds);
            break;
        }
        case Kind::TapObject: {
            Vec2 point{};
            if (AimAtCollider(step.path, point)) co_await Touch(point, 0);
            break;
        }
        case Kind::DragObject: {
            Vec2 from{}, to = step.to;
            const bool aimed = AimAtObject(step.path, from) &&
                               (step.toPath.empty() ? ToScreen(step.world, to) : AimAtObject(step.toPath, to));
            if (aimed) co_await DragFrom(from, to, step.seconds);
            break;
        }
        case Kind::WaitForObject: co_await WaitForObject(step); break;
        case Kind::Wait: co_await engine::WaitForSecondsRealtime{static_cast<float>(step.seconds)}; break;
        case Kind::WaitForScene: co_await WaitForScene(step); break;
        case Kind::WaitForText: co_await WaitForText(step); break;
        case Kind::ExpectText: CheckText(step); break;
        case Kind::Screenshot:
            // Captured at the end of the frame, when everything of it has been drawn.
            co_await engine::EndOfFrame{};
            if (!engine::Platform::Get().CaptureScreen(step.text)) _error = "the screen could not be captured";
            else engine::Log::Info("Screenshot written to " + step.text);
            break;
        }
    }

    void Act(const engine::UiActionResult& result) {
        if (!result) _error = result.problem;
    }

    // The screen point of a hold or tap: the named object's, or the step's point.
    bool AimAt(const ScriptStep& step, Vec2& point) {
        if (step.path.empty()) {
            point = step.at;
            return ToScreen(step.world, point);
        }
        return AimAtObject(step.path, point);
    }

    // The shown object at `path`; null, with the reason as the step's error, when there is none.
    const engine::GameObject* ShownObject(const std::string& path) {
        const engine::GameObject* object = engine::Engine::Instance().Scenes().Find(path);
        if (!object) return (_error = "there is no object at " + Quoted(path), nullptr);
        if (!object->ActiveInHierarchy()) return (_error = Quoted(path) + " is hidden", nullptr);
        return object;
    }

    bool AimAtObject(const std::string& path, Vec2& point) {
        const engine::GameObject* object = ShownObject(path);
        return object && ScreenPointOf(*object, point, _error);
    }

    // The centre of the object's collider, where a finger would touch it; what the touch
    // hits there is for the physics query to decide, as for any finger.
    bool AimAtCollider(const std::string& path, Vec2& point) {
        const engine::GameObject* object = ShownObject(path);
        if (!object) return false;
        const auto* collider = object->GetComponent<engine::Collider2D>();
        if (!collider) return (_error = Quoted(path) + " has no collider to tap", false);
        const engine::Camera* camera = engine::Camera::Main();
        if (!camera) return (_error = "there is no main camera to aim at it", false);
        point = camera->WorldToScreen(collider->Bounds().Center());
        return true;
    }

    bool ToScreen(bool world, Vec2& point) {
        if (!world) return true;
        const engine::Camera* camera = engine::Camera::Main();
        if (!camera) return (_error = "a world point needs a main camera", false);
        point = camera->WorldToScreen(point);
        return true;
    }

    // A finger goes down, stays `seconds` and comes up; each change reaches the app at the
    // start of the next frame.
    engine::Routine Touch(Vec2 point, double seconds) {
        engine::Input& input = engine::Engine::Instance().GetInput();
        input.FingerDown(k_Finger, point);
        co_await engine::NextFrame{};
        if (seconds > 0) co_await engine::WaitForSecondsRealtime{static_cast<float>(seconds)};
        input.FingerUp(k_Finger, point);
        co_await engine::NextFrame{};
    }

    engine::Routine DragFrom(Vec2 from, Vec2 to, double seconds) {
        engine::Input& input = engine::Engine::Instance().GetInput();
        input.FingerDown(k_Finger, from);
        co_await engine::NextFrame{};
        const double start = Now();
        for (double done = 0; done < 1;) {
            co_await engine::NextFrame{};
            done = seconds > 0 ? std::min(1.0, (Now() - start) / seconds) : 1.0;
            input.FingerMove(k_Finger, Vec2::Lerp(from, to, static_cast<float>(done)));
        }
        co_await engine::NextFrame{};
        input.FingerUp(k_Finger, to);
        co_await engine::NextFrame{};
    }

    static bool ObjectIsShown(const std::string& path) {
        const engine::GameObject* object = engine::Engine::Instance().Scenes().Find(path);
        return object && object->ActiveInHierarchy();
    }

    engine::Routine WaitForObject(const ScriptStep& step) {
        const Deadline deadline(step.seconds);
        while (!ObjectIsShown(step.path) && !deadline.Passed()) co_await engine::NextFrame{};
        if (ObjectIsShown(step.path)) co_return;
        const engine::GameObject* object = engine::Engine::Instance().Scenes().Find(step.path);
        _error = "after " + Seconds(step.seconds) + ": " +
                 (object ? Quoted(step.path) + " is hidden" : "there is no object at " + Quoted(step.path));
    }

    static bool SceneIsActive(const std::string& name) {
        return engine::Engine::Instance().Scenes().ActiveScene().Name() == name;
    }

    engine::Routine WaitForScene(const ScriptStep& step) {
        const Deadline deadline(step.seconds);
        while (!SceneIsActive(step.text) && !deadline.Passed()) co_await engine::NextFrame{};
        if (!SceneIsActive(step.text))
            _error = "the scene " + Quoted(step.text) + " was not loaded within " + Seconds(step.seconds) +
                     "; the active scene is " + Quoted(engine::Engine::Instance().Scenes().ActiveScene().Name());
    }

    // What the object at the step's path shows, compared with the step's text.
    enum class Match { Shown, Different, Absent, Textless };
    static Match CompareText(const ScriptStep& step, std::string& problem) {
        const engine::GameObject* object = engine::Engine::Instance().Scenes().Find(step.path);
        if (!object) return (problem = "there is no object at " + Quoted(step.path), Match::Absent);
        if (!object->ActiveInHierarchy()) return (problem = Quoted(step.path) + " is hidden", Match::Different);
        std::optional<std::string> shown = engine::UiDriver::ReadText(step.path);
        if (!shown) return (problem = Quoted(step.path) + " shows no text", Match::Textless);
        const bool matches = step.contains ? shown->find(step.text) != std::string::npos : *shown == step.text;
        if (matches) return Match::Shown;
        problem = Quoted(step.path) + " shows " + Quoted(*shown) +
                  (step.contains ? ", which does not contain " : " instead of ") + Quoted(step.text);
        return Match::Different;
    }

    void CheckText(const ScriptStep& step) {
        if (std::string problem; CompareText(step, problem) != Match::Shown) _error = problem;
    }

    static bool TextSettled(const ScriptStep& step) {
        std::string problem;
        const Match match = CompareText(step, problem);
        return match == Match::Shown || match == Match::Textless;
    }

    // Waits while the object is missing, hidden or shows another text; an object that can
    // show no text fails at once.
    engine::Routine WaitForText(const ScriptStep& step) {
        const Deadline deadline(step.seconds);
        while (!TextSettled(step) && !deadline.Passed()) co_await engine::NextFrame{};
        std::string problem;
        const Match match = CompareText(step, problem);
        if (match == Match::Textless) _error = problem;
        else if (match != Match::Shown) _error = "after " + Seconds(step.seconds) + ": " + problem;
    }

    const std::vector<ScriptStep> _steps;
    std::size_t _current = 0;
    std::string _error;    // of the step being played
    std::string _failure;  // of the whole play
    bool _finished = false;
};

}  // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps) : _steps(std::move(steps)) {}

bool ScriptRunner::Run(engine::Engine& engine, const FramePacing& pacing) {
    engine::GameObject& holder = engine.Scenes().PersistentScene().CreateObject("ScriptRunner");
    engine::Ref<ScriptPlayer> player(holder.AddComponent<ScriptPlayer>(_steps));
    engine::Log::Info("Script of " + std::to_string(_steps.size()) + " steps started");

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::uint64_t frames = 0;
    while (player && !player->Finished()) {
        if (engine.QuitRequested()) {
            engine::Log::Error("The app was closed during script step " + std::to_string(player->CurrentStep()));
            return false;
        }
        engine.Step(pacing.step);
        if (pacing.afterFrame) pacing.afterFrame();
        ++frames;
        if (pacing.realtime)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(frames * pacing.step)));
    }
    if (!player) {
        engine::Log::Error("The script runner was destroyed before the script ended");
        return false;
    }
    if (!player->Passed()) {
        engine::Log::Error(player->Failure());
        return false;
    }
    // Without --realtime, frames run as fast as they can, also while a server is awaited on
    // the wall clock: the app's clock then runs far ahead of the real time the script took.
    const double realSeconds = std::round(std::chrono::duration<double>(Clock::now() - start).count() * 10) / 10;
    engine::Log::Info("Script passed: " + std::to_string(_steps.size()) + " steps in " + Seconds(realSeconds) +
                      " of real time (" + std::to_string(frames) + " frames, " +
                      Seconds(static_cast<double>(frames) * pacing.step) + " on the app's clock)");
    return true;
}

}  // namespace semilla
