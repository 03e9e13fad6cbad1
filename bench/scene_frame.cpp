// The cost of one frame of every scene the child plays, logic only, headless (nothing is
// drawn), each in a steady state of its usual work:
//  - the question worlds, each of the six sections: the first question of the section whose
//    options animate (the questions before it answered by the child), waiting in the centre
//    with its options open, or crawling across the middle for a question that does not
//    wait (put back in the middle before it leaves); the background, the avatar and the
//    music going on, and a finger resting on the screen away from the question;
//  - WriteName: a name being written, a stroke a second and a half long after another;
//  - OralCommunication: the story being recorded from the headless microphone, which hears
//    a narration clip;
//  - SyllableSegmentation: the drum struck twice a second while the word plays;
//  - Patterns and Seriation: a piece held by a finger that moves it round over the scene;
//  - Arithmetic: the sum waiting for a touch;
//  - VideoScene: the opening video playing.
// Beside them, the frame of an empty scene on the same engine, the floor every frame pays.
//
// Each scene is played inside a real evaluation, as the app plays it: the first scene of
// the app's content with its persistent managers and database (in a scratch data folder),
// a complete evaluation created and its flow walked to the section. Whatever keeps a state
// steady without being the child's usual work (the recording started again before its
// time runs out, the name erased, the video put back to its start) happens with the clock
// stopped.
//
// Usage: bench_scene_frame [--benchmark_repetitions=N] [--data-dir=FOLDER]
// The last lines printed are "FRAME_US <scene>: <µs>", the median time of one frame of each
// (the median over repetitions when there are several).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "activities/arithmetic_answer.hpp"
#include "activities/drum_touch_detector.hpp"
#include "activities/patterns_draggable_component.hpp"
#include "activities/seriation_draggable_component.hpp"
#include "app/components.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "engine/video/video_clip.hpp"
#include "engine/video/video_player.hpp"
#include "flow/game_manager.hpp"
#include "flow/section_order.hpp"
#include "media/draw_manager.hpp"
#include "media/recording_manager.hpp"
#include "model/global_data.hpp"
#include "tool_comparison.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_option_with_animation.hpp"
#include "worlds/question_spawner.hpp"

namespace {

namespace fs = std::filesystem;
using semilla::Sections;

constexpr double k_Step = 1.0 / 60.0;

fs::path g_folder;
// One loader for every run, so that the content's assets are read once.
engine::SceneLoader* g_loader = nullptr;

// The process-wide hand-over values, cleared once the engine and its scenes are gone (a
// recording saved as its scene closes still finds the evaluation).
struct ClearedGlobals {
    ~ClearedGlobals() {
        semilla::GlobalData::Session.reset();
        semilla::GlobalData::ClearEvaluation();
    }
};

// A headless engine on the app's content with a complete evaluation under way, its flow
// walked to one section, whose scene is open and started.
class EvaluationRig : private ClearedGlobals {
public:
    explicit EvaluationRig(Sections section)
        : _platform(DataFolder(section)), _engine(_platform) {
        _engine.Scenes().SetSource(g_loader->Source());
        _engine.Scenes().LoadScene("Boot");
        StepFrames(2);  // loaded, then started: it asks for the sign-in screen
        semilla::GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
        auto& manager = *semilla::GameManager::Instance();
        manager.CreateNewEvaluation("BANCO-1", "2019-5-1", "Luz", "Escuela", "Femenino", "Kinder");
        manager.AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(semilla::EvaluationType::Complete);
        for (int guard = 0; semilla::GlobalData::CurrentSection != section && guard < 20; ++guard) {
            if (semilla::IsVideoStep(semilla::GlobalData::CurrentSection))
                manager.VideoHasEnded();
            else
                manager.CurrentSectionHasEnded();
        }
        // A world that a video introduces opens once the video is over.
        if (!semilla::IsVideoStep(section) && _engine.Scenes().PendingLoad() == "VideoScene") manager.VideoHasEnded();
        StepFrames(2);  // the section's scene loads, then starts
    }

    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) _engine.Step(k_Step);
    }
    // Steps until `done` holds, for at most `seconds` of the app's clock.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (double waited = 0; !done(); waited += k_Step) {
            if (waited > seconds) return false;
            _engine.Step(k_Step);
        }
        return true;
    }

    engine::Input& GetInput() { return _engine.GetInput(); }
    // The first component of the type in the active scene's shown objects.
    template <class T>
    T* First() {
        for (const auto& root : _engine.Scenes().ActiveScene().Roots())
            if (T* found = root->GetComponentInChildren<T>()) return found;
        return nullptr;
    }
    engine::Vec2 ScreenOf(engine::Vec2 world) const { return engine::Camera::Main()->WorldToScreen(world); }

private:
    static std::string DataFolder(Sections section) {
        const fs::path folder = g_folder / engine::EnumName(section);
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder.string();
    }

    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
};

// One scene at its usual work: brought there once, then one frame per call. Frame() may
// stop the clock of `state` around what only keeps the state steady.
class SceneAtWork {
public:
    explicit SceneAtWork(Sections section) : rig(section) {}
    virtual ~SceneAtWork() = default;
    // False, with the reason, when the scene cannot be brought to its usual work.
    virtual bool Prepare(std::string& error) = 0;
    virtual void Frame(benchmark::State& state) = 0;

protected:
    EvaluationRig rig;
};

// A finger path round the middle of the screen: the point at frame `frame` of a loop of
// `period` frames.
engine::Vec2 RoundThe(engine::Vec2 centre, float radius, long frame, int period) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(frame % period) / period;
    return {centre.x + radius * static_cast<float>(std::cos(angle)),
            centre.y + radius * static_cast<float>(0.6 * std::sin(angle))};
}

class WorldQuestion : public SceneAtWork {
public:
    using SceneAtWork::SceneAtWork;

    bool Prepare(std::string& error) override {
        _spawner = rig.First<semilla::QuestionSpawner>();
        if (!_spawner) return (error = "no question spawner", false);
        // The child answers option 1 of each question until one whose options animate.
        for (int asked = 0; asked < 20; ++asked) {
            if (!rig.StepUntil([this] { return Open(); }, 30)) break;
            semilla::Question* question = _spawner->CurrentQuestion();
            if (Animated(*question)) return Hold(*question);
            const engine::Vec2 option = question->Options().front()->GetGameObject().Position();
            Tap(rig.ScreenOf(option));
            if (!rig.StepUntil([&] { return _spawner->CurrentQuestion() != question; }, 30)) break;
        }
        return (error = "no question of the section with animated options opened them", false);
    }

    void Frame(benchmark::State&) override {
        if (_question->Position().x < -3) _question->SetPosition({3, 0});
        rig.StepFrames(1);
    }

private:
    bool Open() const {
        semilla::Question* question = _spawner->CurrentQuestion();
        if (!question) return false;
        for (const auto& option : question->Options())
            if (!option || !option->IsInteractable()) return false;
        return true;
    }
    static bool Animated(const semilla::Question& question) {
        for (const auto& option : question.Options())
            if (!dynamic_cast<semilla::QuestionOptionWithAnimation*>(option.Get())) return false;
        return true;
    }
    void Tap(engine::Vec2 screen) {
        rig.GetInput().FingerDown(0, screen);
        rig.StepFrames(1);
        rig.GetInput().FingerUp(0, screen);
        rig.StepFrames(1);
    }
    // Once the question is in the middle (a question that does not wait opens as it comes
    // in), a finger rests on the screen, at its top, away from the question.
    bool Hold(semilla::Question& question) {
        _question = &question.GetGameObject();
        rig.StepUntil([this] { return _question->Position().x <= 3; }, 30);
        rig.GetInput().FingerDown(1, {960, 1060});
        rig.StepFrames(1);
        return true;
    }

    semilla::QuestionSpawner* _spawner = nullptr;
    engine::GameObject* _question = nullptr;
};

class NameBeingWritten : public SceneAtWork {
public:
    NameBeingWritten() : SceneAtWork(Sections::BW_WriteName) {}

    bool Prepare(std::string& error) override {
        _drawing = rig.First<semilla::DrawManager>();
        if (!_drawing) return (error = "no drawing manager", false);
        rig.StepFrames(60);
        return true;
    }

    // Strokes of 90 frames across the board, one after another; a name of eight strokes is
    // erased before the next one begins.
    void Frame(benchmark::State& state) override {
        const long inStroke = _frame % k_StrokeFrames;
        const long stroke = _frame / k_StrokeFrames;
        if (inStroke == 0 && stroke % k_StrokesPerName == 0 && _frame > 0) {
            state.PauseTiming();
            _drawing->ErraseAllLines();
            rig.StepFrames(1);
            state.ResumeTiming();
        }
        const engine::Vec2 at{500 + 110 * static_cast<float>(stroke % k_StrokesPerName) +
                                  60 * static_cast<float>(std::sin(inStroke * 0.2)),
                              300 + 4 * static_cast<float>(inStroke)};
        engine::Input& input = rig.GetInput();
        if (inStroke == 0)
            input.FingerDown(0, at);
        else if (inStroke == k_StrokeFrames - 1)
            input.FingerUp(0, at);
        else
            input.FingerMove(0, at);
        rig.StepFrames(1);
        ++_frame;
    }

private:
    static constexpr long k_StrokeFrames = 90;
    static constexpr long k_StrokesPerName = 8;
    semilla::DrawManager* _drawing = nullptr;
    long _frame = 0;
};

class StoryBeingRecorded : public SceneAtWork {
public:
    StoryBeingRecorded() : SceneAtWork(Sections::BW_Oral_Communication) {}

    bool Prepare(std::string& error) override {
        _recorder = rig.First<semilla::RecordingManager>();
        if (!_recorder) return (error = "no recording manager", false);
        _recorder->StartRecording();
        if (!_recorder->IsRecording()) return (error = "the recording did not start", false);
        return true;
    }

    // Started again, without being saved, a second before the recording's time runs out.
    void Frame(benchmark::State& state) override {
        if (++_frame % k_RestartFrames == 0) {
            state.PauseTiming();
            _recorder->StartRecording();
            state.ResumeTiming();
        }
        rig.StepFrames(1);
    }

private:
    static constexpr long k_RestartFrames = 9 * 60;
    semilla::RecordingManager* _recorder = nullptr;
    long _frame = 0;
};

class DrumBeingStruck : public SceneAtWork {
public:
    DrumBeingStruck() : SceneAtWork(Sections::BW_Syllable_Segmentation) {}

    bool Prepare(std::string& error) override {
        auto* drum = rig.First<semilla::DrumTouchDetector>();
        if (!drum) return (error = "no drum", false);
        _drum = rig.ScreenOf(drum->GetGameObject().Position());
        return true;
    }

    void Frame(benchmark::State&) override {
        const long beat = _frame++ % 30;
        if (beat == 0) rig.GetInput().FingerDown(0, _drum);
        if (beat == 1) rig.GetInput().FingerUp(0, _drum);
        rig.StepFrames(1);
    }

private:
    engine::Vec2 _drum{};
    long _frame = 0;
};

// A piece taken by a finger, then carried round and round over the scene.
template <class Piece>
class PieceBeingDragged : public SceneAtWork {
public:
    using SceneAtWork::SceneAtWork;

    bool Prepare(std::string& error) override {
        Piece* piece = nullptr;
        rig.StepUntil([&] { return (piece = rig.First<Piece>()) != nullptr; }, 10);
        if (!piece) return (error = "no piece to drag", false);
        rig.StepFrames(30);
        const engine::Vec2 from = rig.ScreenOf(piece->GetGameObject().Position());
        rig.GetInput().FingerDown(0, from);
        rig.StepFrames(1);
        for (int i = 1; i <= 10; ++i) {
            rig.GetInput().FingerMove(0, engine::Vec2::Lerp(from, RoundThe(k_Centre, k_Radius, 0, k_Period), i / 10.0f));
            rig.StepFrames(1);
        }
        if (!piece->IsDragging()) return (error = "the finger did not take the piece", false);
        return true;
    }

    void Frame(benchmark::State&) override {
        rig.GetInput().FingerMove(0, RoundThe(k_Centre, k_Radius, ++_frame, k_Period));
        rig.StepFrames(1);
    }

private:
    static constexpr engine::Vec2 k_Centre{960, 560};
    static constexpr float k_Radius = 400;
    static constexpr int k_Period = 240;
    long _frame = 0;
};

class SumWaiting : public SceneAtWork {
public:
    SumWaiting() : SceneAtWork(Sections::BW_Arithmetic) {}

    bool Prepare(std::string& error) override {
        if (!rig.First<semilla::ArithmeticAnswer>()) return (error = "no answer to choose", false);
        rig.StepFrames(60);
        return true;
    }
    void Frame(benchmark::State&) override { rig.StepFrames(1); }
};

class VideoPlaying : public SceneAtWork {
public:
    VideoPlaying() : SceneAtWork(Sections::StartVideo) {}

    bool Prepare(std::string& error) override {
        _player = rig.First<engine::VideoPlayer>();
        if (!_player || !_player->IsPlaying()) return (error = "no video is playing", false);
        return true;
    }

    // Put back to its start half a second before it ends, when it would hand back.
    void Frame(benchmark::State& state) override {
        if (_player->Time() > _player->Clip()->Duration() - 0.5) {
            state.PauseTiming();
            _player->Play();
            state.ResumeTiming();
        }
        rig.StepFrames(1);
    }

private:
    engine::VideoPlayer* _player = nullptr;
};

template <class Scene, class... Arguments>
void BM_SceneFrame(benchmark::State& state, const char* sceneName, Arguments... arguments) {
    Scene scene(arguments...);
    std::string error;
    if (!scene.Prepare(error)) return state.SkipWithError((std::string(sceneName) + ": " + error).c_str());
    for (auto _ : state) scene.Frame(state);
}

// An engine running an empty scene.
void BM_EmptyFrame(benchmark::State& state) {
    engine::HeadlessPlatform platform(g_folder.string());
    engine::Engine engine(platform);
    for (auto _ : state) engine.Step(k_Step);
}

// Registered in main, where each name is given its figure's name.
struct Measured {
    const char* figure;
    std::function<void(benchmark::State&)> run;
};

std::vector<Measured> Scenes() {
    auto world = [](const char* figure, Sections section) {
        return Measured{figure, [figure, section](benchmark::State& state) {
                            BM_SceneFrame<WorldQuestion>(state, figure, section);
                        }};
    };
    return {
        world("worlds_verbal_market", Sections::Verbal_Market),
        world("worlds_verbal_undersea", Sections::Verbal_UnderSea),
        world("worlds_verbal_space", Sections::Verbal_Space),
        world("worlds_math_market", Sections::Math_Market),
        world("worlds_math_undersea", Sections::Math_UnderSea),
        world("worlds_math_space", Sections::Math_Space),
        {"WriteName", [](benchmark::State& state) { BM_SceneFrame<NameBeingWritten>(state, "WriteName"); }},
        {"OralCommunication",
         [](benchmark::State& state) { BM_SceneFrame<StoryBeingRecorded>(state, "OralCommunication"); }},
        {"SyllableSegmentation",
         [](benchmark::State& state) { BM_SceneFrame<DrumBeingStruck>(state, "SyllableSegmentation"); }},
        {"Patterns",
         [](benchmark::State& state) {
             BM_SceneFrame<PieceBeingDragged<semilla::PatternsDraggableComponent>>(state, "Patterns", Sections::BW_Patterns);
         }},
        {"Seriation",
         [](benchmark::State& state) {
             BM_SceneFrame<PieceBeingDragged<semilla::SeriationDraggableComponent>>(state, "Seriation",
                                                                            Sections::BW_Seriation);
         }},
        {"Arithmetic", [](benchmark::State& state) { BM_SceneFrame<SumWaiting>(state, "Arithmetic"); }},
        {"VideoScene", [](benchmark::State& state) { BM_SceneFrame<VideoPlaying>(state, "VideoScene"); }},
        {"empty", BM_EmptyFrame},
    };
}

// Prints as usual and keeps the time per iteration of each run, by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes, so the last lines start with their keys for whoever reads them.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                microseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    g_folder = bench::WorkFolder(argc, argv, "semilla-bench-frames");
    semilla::RegisterAppComponents();
    engine::Log::AddSink([](engine::LogLevel level, std::string_view message) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                         message.data());
    });
    // The headless microphone hears a narration clip over and over.
    auto microphone = std::make_unique<engine::FakeMicrophone>();
    microphone->SetSignal(engine::FakeMicrophone::Recording(
        engine::LoadAudioClip(SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg")));
    engine::Microphone::SetBackend(std::move(microphone));

    engine::SceneLoader loader(SEMILLA_CONTENT_DIR);
    g_loader = &loader;
    const std::vector<Measured> scenes = Scenes();
    for (const Measured& scene : scenes)
        benchmark::RegisterBenchmark(scene.figure, scene.run)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    engine::Microphone::SetBackend(nullptr);
    fs::remove_all(g_folder);
    for (const Measured& scene : scenes)
        if (auto found = reporter.microseconds.find(scene.figure); found != reporter.microseconds.end())
            std::printf("FRAME_US %s: %.3f\n", scene.figure, bench::Median(found->second));
    return 0;
}
