// The cost of one frame of the question worlds at their busiest, logic only, headless:
// three background layers scrolling, a question passing across the screen with five
// animated options open and watching the touch of a finger that rests on the screen, the
// avatar animating, the music playing and the spawner watching the question. Beside it,
// in the same run, the frame of an empty scene on the same engine, the floor every frame
// pays.
//
// The scene is built from scene data, as the app builds it: a scratch content folder with
// the worlds' components and the app's own sample sprite. The question is put back into
// the middle of the screen whenever it reaches the left half, so every measured frame is
// one of the busiest kind (no question is destroyed or created while measuring).
//
// Usage: bench_worlds_frame [--benchmark_repetitions=N]
// The last two lines printed are "FRAME_US worlds: <µs>", the median time of one worlds
// frame, and "RATIO worlds_frame_vs_empty_frame: <ratio>", that time over the empty
// frame's (medians over repetitions when there are several).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/components.hpp"
#include "ratio_report.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "model/global_data.hpp"
#include "worlds/question.hpp"
#include "worlds/question_spawner.hpp"

namespace {

constexpr double k_Step = 1.0 / 60.0;

// Five animated options, each with the animator and handler of an option that can wiggle.
std::string AnimatedOptions() {
    std::string options;
    for (int number = 1; number <= 5; ++number) {
        if (number > 1) options += ",";
        options += R"({"name": "Option)" + std::to_string(number) + R"(", "position": [)" +
                   std::to_string((number - 3) * 3) + R"(, -1], "components": [
            {"type": "SpriteRenderer", "_sprite": "sprites/card.png", "_sortingOrder": 2},
            {"type": "BoxCollider2D", "_size": [2, 2]},
            {"type": "QuestionOptionWithAnimation", "OptionNumber": )" +
                   std::to_string(number) + R"(},
            {"type": "Animator", "_initialState": "Idle", "_states": [
                {"name": "Idle", "frames": ["sprites/card.png"], "loop": true,
                 "scaleKeys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [0.05, 0.05]},
                               {"time": 2, "value": [0, 0]}]},
                {"name": "Move", "frames": ["sprites/card.png"], "loop": true}]},
            {"type": "AnimationHandler"}]})";
    }
    return options;
}

std::string Layer(const std::string& name, float speed, float width) {
    std::string parts, paths;
    for (int i = 0; i < 3; ++i) {
        const std::string part = "Part" + std::to_string(i);
        if (i > 0) parts += ",", paths += ",";
        parts += R"({"name": ")" + part + R"(", "position": [)" + std::to_string(width * static_cast<float>(i)) +
                 R"(, 2], "components": [{"type": "SpriteRenderer", "_sprite": "sprites/card.png"}]})";
        paths += "\"" + name + "/" + part + "\"";
    }
    return R"({"name": ")" + name + R"(", "components": [{"type": "ParallaxLayer", "scrollSpeed": )" +
           std::to_string(speed) + R"(, "layerWidth": )" + std::to_string(width) + R"(, "layerParts": [)" + paths +
           R"(]}], "children": [)" + parts + "]}";
}

std::string WorldsScene() {
    return R"({
  "objects": [
    {"name": "MainCamera", "components": [{"type": "Camera", "_orthographicSize": 5}]},
    {"name": "Background", "components": [{"type": "BackgroundCreator", "_marketBackgroundTemplate": "Market"}]},
    {"name": "Avatar", "components": [{"type": "BoxAvatarSpawner", "_marketAvatar": "Avatar"}]},
    {"name": "Music", "components": [
      {"type": "AudioSource", "_playOnAwake": false, "_loop": true},
      {"type": "WorldsMusicController", "_marketLoopClip": "audio/music.wav"}]},
    {"name": "Spawner", "components": [{"type": "QuestionSpawner", "_backgroundCreator": "Background",
      "_avatarSpawner": "Avatar", "_verbalMarketQuestions": ["Question", "Question", "Question", "Question",
      "Question", "Question", "Question", "Question"]}]}
  ],
  "templates": [
    {"name": "Market", "components": [{"type": "ParallaxController", "layers": ["Sky", "Hills", "Stalls"]}],
     "children": [)" +
           Layer("Sky", 0.3f, 20) + "," + Layer("Hills", 0.8f, 18) + "," + Layer("Stalls", 1.6f, 16) + R"(]},
    {"name": "Avatar", "children": [{"name": "Body", "position": [2, 2], "components": [
      {"type": "SpriteRenderer", "_sprite": "sprites/card.png"},
      {"type": "Animator", "_initialState": "Move", "_states": [
        {"name": "Move", "frames": ["sprites/card.png", "sprites/card.png"], "frameRate": 8, "loop": true,
         "positionKeys": [{"time": 0, "value": [0, 0]}, {"time": 0.25, "value": [0, 0.2]},
                          {"time": 0.5, "value": [0, 0]}]},
        {"name": "Idle", "frames": ["sprites/card.png"], "loop": true}]},
      {"type": "AnimationHandler"}]}]},
    {"name": "Question", "components": [
      {"type": "Question", "_mySection": "Verbal_Market", "_questionNumber": 1,
       "_myOptions": ["Option1", "Option2", "Option3", "Option4", "Option5"], "_correctAnswers": [1, 3, 5],
       "_shouldWaitForAnswer": false, "_hasMultipleAnswers": true, "_visualBounds": "Board", "_audioSource": "."},
      {"type": "AudioSource", "_playOnAwake": false, "_clip": "audio/music.wav"}],
     "children": [{"name": "Board", "position": [0, 1.5], "scale": [7, 1.5],
                   "components": [{"type": "SpriteRenderer", "_sprite": "sprites/card.png"}]},
                  )" +
           AnimatedOptions() + R"(]}
  ]
})";
}

// A mono 16-bit WAV of two seconds of silence.
void WriteWav(const std::filesystem::path& path) {
    constexpr std::uint32_t k_Rate = 8000, k_Frames = 2 * k_Rate;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + 2 * k_Frames);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(k_Rate);
    u32(2 * k_Rate);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(2 * k_Frames);
    for (std::uint32_t i = 0; i < k_Frames; ++i) u16(0);
}

// The scratch content folder, written once per run.
class ScratchContent {
public:
    ScratchContent()
        : _dir(std::filesystem::temp_directory_path() / ("semilla-bench-worlds-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(_dir / "scenes");
        std::filesystem::create_directories(_dir / "sprites");
        std::filesystem::create_directories(_dir / "audio");
        std::filesystem::copy_file(std::filesystem::path(SEMILLA_CONTENT_DIR) / "sprites/sample_star.png",
                                   _dir / "sprites/card.png", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(_dir / "sprites/card.png.json") << R"({"pixelsPerUnit": 64})";
        WriteWav(_dir / "audio/music.wav");
        std::ofstream(_dir / "scenes/Worlds.json") << WorldsScene();
        std::ofstream(_dir / "scenes/Empty.json") << R"({"objects": []})";
    }
    ~ScratchContent() { std::filesystem::remove_all(_dir); }
    std::string Dir() const { return _dir.string(); }

private:
    std::filesystem::path _dir;
};

ScratchContent* g_content = nullptr;

// A headless engine with one scene of the scratch folder open and started.
class Rig {
public:
    explicit Rig(const std::string& scene)
        : _platform(g_content->Dir()), _engine(_platform), _loader(g_content->Dir()) {
        _platform.SetScreenSize({1600, 1000});
        _engine.Scenes().SetSource(_loader.Source());
        _engine.Scenes().LoadScene(scene);
        Step();
        Step();
    }
    void Step() { _engine.Step(k_Step); }
    engine::Engine& Engine() { return _engine; }

private:
    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    engine::SceneLoader _loader;
};

// The busiest moment: the question well into the screen, a finger resting away from it.
class WorldsRig : public Rig {
public:
    WorldsRig() : Rig(Prepare()) {
        auto& spawner = *Engine().Scenes().Find("Spawner")->GetComponent<semilla::QuestionSpawner>();
        while (!spawner.CurrentQuestion()) Step();
        _question = &spawner.CurrentQuestion()->GetGameObject();
        _question->SetPosition({3, 0});
        Engine().GetInput().FingerDown(1, {40, 40});
        Step();
    }
    ~WorldsRig() { semilla::GlobalData::ClearEvaluation(); }

    // One frame; the question goes back to the middle before it leaves.
    void Frame() {
        if (_question->Position().x < -3) _question->SetPosition({3, 0});
        Step();
    }

private:
    static std::string Prepare() {
        semilla::GlobalData::CurrentEvaluation = std::make_shared<semilla::Evaluation>(
            "BENCH", semilla::Evaluation::LocalNow(), "2019-1-1", "Niña Banco", "Escuela", "Femenino", "Kinder", 1,
            semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
        semilla::GlobalData::CurrentSection = semilla::Sections::Verbal_Market;
        return "Worlds";
    }

    engine::GameObject* _question = nullptr;
};

void BM_EmptyFrame(benchmark::State& state) {
    Rig rig("Empty");
    for (auto _ : state) rig.Step();
}

void BM_WorldsFrame(benchmark::State& state) {
    WorldsRig rig;
    for (auto _ : state) rig.Frame();
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WorldsFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Prints as usual and keeps the time per iteration of each run, by benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes, so the last lines start with their keys for whoever reads them.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                microseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    semilla::RegisterAppComponents();
    engine::Log::AddSink([](engine::LogLevel level, std::string_view message) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                         message.data());
    });
    ScratchContent content;
    g_content = &content;
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double worlds = bench::Median(reporter.microseconds["BM_WorldsFrame"]);
    const double empty = bench::Median(reporter.microseconds["BM_EmptyFrame"]);
    std::printf("FRAME_US worlds: %.3f\n", worlds);
    std::printf("RATIO worlds_frame_vs_empty_frame: %.3f\n", empty > 0 ? worlds / empty : 0.0);
    return 0;
}
