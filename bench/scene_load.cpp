// The time an evaluator waits for each scene of the app: from the request to load it to
// the end of its first frame, headless. Each load is the first one of that scene in a fresh
// engine with a fresh asset cache, as in a process that has just started (the files
// themselves are in the operating system's cache after the first run). Beside it, in the
// same run, the floor: plain reads of every byte of the files the scene names (its scene
// file, the assets and their sidecars).
//
// A load is timed over the frame that applies the request and the scene's first frame (its
// Awakes, Starts and Updates), as a headless run steps them, which draws nothing. Then, timed
// apart, the software renderer draws that first frame, as a window would: that is where the
// pictures it shows are decoded. The engine, renderer and data folder are made (and an empty
// frame drawn) before the clock starts. Scenes that belong to a section are opened as the
// flow opens them, with an evaluation and its section set.
//
// Usage: bench_scene_load [--runs=N] [--scene=NAME]   (NAME as printed, e.g. Worlds/Verbal_Space)
// Prints per scene "LOAD_MS <scene>: <median ms>", "DRAW_MS <scene>: <median ms>" and
// "READ_MS <scene>: <median ms> (<n> files)", then "RATIO scene_load_vs_file_read: <worst>",
// the largest median load over the median read of the same scene's files.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/components.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/io/json_value.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "model/global_data.hpp"
#include "ratio_report.hpp"
#include "tool_comparison.hpp"

namespace {

using semilla::Sections;

constexpr double k_Step = 1.0 / 60.0;

struct SceneCase {
    std::string label;
    std::string scene;
    Sections section;  // None: a scene outside the evaluation
};

const std::vector<SceneCase>& Cases() {
    static const std::vector<SceneCase> cases = {
        {"Boot", "Boot", Sections::None},
        {"Login", "Login", Sections::None},
        {"MainMenu", "MainMenu", Sections::None},
        {"VideoScene", "VideoScene", Sections::StartVideo},
        {"Worlds/Verbal_Market", "Worlds", Sections::Verbal_Market},
        {"Worlds/Verbal_UnderSea", "Worlds", Sections::Verbal_UnderSea},
        {"Worlds/Verbal_Space", "Worlds", Sections::Verbal_Space},
        {"WriteName", "WriteName", Sections::BW_WriteName},
        {"OralCommunication", "OralCommunication", Sections::BW_Oral_Communication},
        {"SyllableSegmentation", "SyllableSegmentation", Sections::BW_Syllable_Segmentation},
        {"Patterns", "Patterns", Sections::BW_Patterns},
        {"Seriation", "Seriation", Sections::BW_Seriation},
        {"Arithmetic", "Arithmetic", Sections::BW_Arithmetic},
    };
    return cases;
}

const std::string k_Content = SEMILLA_CONTENT_DIR;

// Every file of the content folder a scene file names (a text value that is a file's
// content path), with the sidecars its loaders read, and the scene file itself.
std::vector<std::string> FilesNamedBy(const std::string& scene) {
    const std::string sceneFile = k_Content + "/scenes/" + scene + ".json";
    std::ifstream in(sceneFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<engine::Value> data = engine::ParseJson(text.str(), error);
    std::set<std::string> files{sceneFile};
    auto isFile = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    };
    auto walk = [&](const engine::Value& value, auto& self) -> void {
        if (value.IsString() && !value.AsString().empty()) {
            const std::string path = k_Content + "/" + value.AsString();
            if (isFile(path)) files.insert(path);
            if (isFile(path + ".json")) files.insert(path + ".json");
        } else if (value.IsArray()) {
            for (const auto& item : value.AsArray()) self(item, self);
        } else if (value.IsObject()) {
            for (const auto& [key, member] : value.AsObject()) self(member, self);
        }
    };
    if (data) walk(*data, walk);
    return {files.begin(), files.end()};
}

// Reads every byte of the files, as the floor any load of them pays.
bool ReadAll(const std::vector<std::string>& files, std::vector<char>& buffer) {
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) return false;
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
        if (buffer.size() < size) buffer.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, buffer.data() + done, size - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        if (done != size) return false;
    }
    return true;
}

// A fresh headless app around one load: engine, renderer, data folder and an asset cache
// that has loaded nothing yet.
class Rig {
public:
    Rig(const std::filesystem::path& data, const SceneCase& c)
        : _platform(data.string()), _engine(_platform), _renderer(_platform), _loader(k_Content) {
        semilla::GlobalData::ClearEvaluation();
        semilla::GlobalData::Session.reset();
        if (c.section != Sections::None) {
            semilla::GlobalData::CurrentEvaluation = std::make_shared<semilla::Evaluation>(
                "BENCH", semilla::Evaluation::LocalNow(), "2019-1-1", "Niña Banco", "Escuela", "Femenino", "Kinder",
                1, semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
            semilla::GlobalData::CurrentEvaluation->EvaluationType = semilla::EvaluationType::Complete;
            semilla::GlobalData::CurrentSection = c.section;
        }
        _engine.Scenes().SetSource(_loader.Source());
        _renderer.RenderFrame();  // the screen exists before any scene, as a window does
    }
    ~Rig() { semilla::GlobalData::ClearEvaluation(); }

    // Milliseconds from the request to the end of the scene's first frame.
    double Load(const std::string& scene, bool& opened) {
        return bench::MillisecondsOf([&] {
            _engine.Scenes().LoadScene(scene);
            _engine.Step(k_Step);  // applies the request at its end
            opened = _engine.Scenes().ActiveScene().Name() == scene;
            _engine.Step(k_Step);  // the scene's first frame
        });
    }
    // Milliseconds to draw the frame stepped last.
    double Draw() {
        return bench::MillisecondsOf([&] { _renderer.RenderFrame(); });
    }

private:
    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    engine::SoftwareRenderer _renderer;
    engine::SceneLoader _loader;
};

struct Options {
    int runs = 15;
    std::string only;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) options.runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--scene=", 8) == 0) options.only = argv[i] + 8;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const std::filesystem::path work = bench::WorkFolder(argc, argv, "semilla-bench-scene-load");
    semilla::RegisterAppComponents();
    engine::SdlRenderTarget::SetFontFolder(k_Content + "/fonts");
    engine::Microphone::SetBackend(std::make_unique<engine::FakeMicrophone>());
    // Each problem once: the same scene is loaded many times.
    std::set<std::string> reported;
    engine::Log::AddSink([&reported](engine::LogLevel level, std::string_view message) {
        if (level != engine::LogLevel::Info && reported.emplace(message).second)
            std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                         message.data());
    });

    double worst = 0;
    std::vector<char> buffer;
    for (const SceneCase& c : Cases()) {
        if (!options.only.empty() && options.only != c.label) continue;
        const std::vector<std::string> files = FilesNamedBy(c.scene);
        std::vector<double> loads, draws, reads;
        // One data folder for all runs: the first start makes the database, the others open it.
        const std::filesystem::path data = work / c.scene;
        std::filesystem::create_directories(data);
        for (int run = 0; run < options.runs; ++run) {
            bool opened = false;
            {
                Rig rig(data, c);
                loads.push_back(rig.Load(c.scene, opened));
                draws.push_back(rig.Draw());
            }
            if (!opened) {
                std::fprintf(stderr, "%s: the scene did not open\n", c.label.c_str());
                return 1;
            }
            bool read = true;
            reads.push_back(bench::MillisecondsOf([&] { read = ReadAll(files, buffer); }));
            if (!read) {
                std::fprintf(stderr, "%s: its files cannot be read\n", c.label.c_str());
                return 1;
            }
        }
        const double load = bench::Median(loads), readMs = bench::Median(reads);
        std::printf("LOAD_MS %s: %.2f\n", c.label.c_str(), load);
        std::printf("DRAW_MS %s: %.2f\n", c.label.c_str(), bench::Median(draws));
        std::printf("READ_MS %s: %.3f (%zu files)\n", c.label.c_str(), readMs, files.size());
        std::fflush(stdout);
        worst = std::max(worst, load / readMs);
    }
    engine::Microphone::SetBackend(nullptr);
    std::filesystem::remove_all(work);
    std::printf("RATIO scene_load_vs_file_read: %.3f\n", worst);
    return 0;
}
