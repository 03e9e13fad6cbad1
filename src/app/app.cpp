#include "app/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/app_log.hpp"
#include "app/script_runner.hpp"
#include "engine/engine.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/log.hpp"
#include "engine/scene_data/content_check.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"

namespace semilla {
namespace {

constexpr double k_HeadlessStep = 1.0 / 60.0;

}  // namespace

int App::Main(const std::vector<std::string>& args) {
    OptionParser parser;
    AppOptions options;
    std::string error;
    if (!parser.Parse(args, options, error)) {
        std::fprintf(stderr, "semilla: %s\n\n%s", error.c_str(), parser.Usage().c_str());
        return k_ExitUsage;
    }
    if (options.help) {
        std::fputs(parser.Usage().c_str(), stdout);
        return k_ExitOk;
    }
    if (options.checkContent) return CheckContent(options);
    return RunHeadless(options);
}

std::string App::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return (std::filesystem::path(xdg) / "semilla").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (std::filesystem::path(home) / ".local" / "share" / "semilla").string();
    return "semilla-data";
}

int App::CheckContent(const AppOptions& options) {
    AppLog log;
    engine::ContentIssues issues = engine::ContentCheck(options.contentDir).Run();
    for (const auto& issue : issues) std::printf("%s\n", issue.ToString().c_str());
    if (issues.empty()) {
        std::printf("Content check passed: %s\n", options.contentDir.c_str());
        return k_ExitOk;
    }
    std::printf("Content check found %zu problem(s) in %s\n", issues.size(), options.contentDir.c_str());
    return k_ExitFailure;
}

int App::RunHeadless(const AppOptions& options) {
    AppLog log;
    engine::FieldOverrides overrides;
    std::string error;
    for (const auto& assignment : options.overrides) {
        if (!overrides.Add(assignment, error)) {
            engine::Log::Error("--set " + assignment + ": " + error);
            return k_ExitUsage;
        }
    }
    const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (!std::filesystem::is_directory(dataDir, ec)) {
        engine::Log::Error("Cannot create the data folder " + dataDir);
        return k_ExitFailure;
    }
    log.OpenFile(dataDir);
    engine::Log::Info("Semilla " SEMILLA_VERSION " headless: data folder " + dataDir + ", content " + options.contentDir);

    std::optional<std::vector<ScriptStep>> script;
    if (!options.script.empty() && !(script = Script::Load(options.script, error))) {
        engine::Log::Error("--script: " + error);
        return k_ExitUsage;
    }

    engine::SceneLoader loader(options.contentDir, std::move(overrides));
    engine::HeadlessPlatform platform(dataDir);
    platform.SetInternetReachable(!options.offline);
    engine::Engine engine(platform);
    engine::SoftwareRenderer renderer(platform);
    engine.Scenes().SetSource(loader.Source());
    engine.Scenes().LoadScene(options.scene);
    if (script) {
        FramePacing pacing;
        pacing.realtime = options.realtime;
        return ScriptRunner(std::move(*script)).Run(engine, pacing) ? k_ExitOk : k_ExitFailure;
    }

    int frame = 0;
    for (; frame < options.frames && !engine.QuitRequested(); ++frame) {
        engine.Step(k_HeadlessStep);
        if (frame == 0 && engine.Scenes().ActiveScene().Name() != options.scene) {
            engine::Log::Error("The first scene \"" + options.scene + "\" could not be opened");
            return k_ExitFailure;
        }
    }
    engine::Log::Info("Headless run ended after " + std::to_string(frame) + " frames");
    return k_ExitOk;
}

}  // namespace semilla
