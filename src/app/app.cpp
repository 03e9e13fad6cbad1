#include "app/app.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/app_log.hpp"
#include "app/components.hpp"
#include "app/script_runner.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/scene_data/content_check.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "engine/sdl/sdl_desktop.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/sdl_window_renderer.hpp"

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
    RegisterAppComponents();
    engine::SdlRenderTarget::SetFontFolder(options.contentDir + "/fonts");
    if (options.checkContent) return CheckContent(options);
    return Run(options);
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

int App::Run(const AppOptions& options) {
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
    engine::Log::Info(std::string("Semilla " SEMILLA_VERSION " ") + (options.headless ? "headless" : "in a window") +
                      ": data folder " + dataDir + ", content " + options.contentDir);

    std::optional<std::vector<ScriptStep>> script;
    if (!options.script.empty() && !(script = Script::Load(options.script, error))) {
        engine::Log::Error("--script: " + error);
        return k_ExitUsage;
    }
    engine::SceneLoader loader(options.contentDir, std::move(overrides));
    return options.headless ? RunHeadless(options, dataDir, loader, std::move(script))
                            : RunWindow(options, dataDir, loader, std::move(script));
}

bool App::FirstSceneOpened(engine::Engine& engine, const AppOptions& options) {
    if (engine.Scenes().ActiveScene().Name() == options.scene) return true;
    engine::Log::Error("The first scene \"" + options.scene + "\" could not be opened");
    return false;
}

int App::RunHeadless(const AppOptions& options, const std::string& dataDir, engine::SceneLoader& loader,
                     std::optional<std::vector<ScriptStep>> script) {
    engine::HeadlessPlatform platform(dataDir);
    platform.SetApplicationVersion(SEMILLA_VERSION);
    platform.SetInternetReachable(!options.offline);
    const engine::Vec2 screen = platform.ScreenSize();
    const SafeAreaInsets& insets = options.insets;
    platform.SetSafeArea({insets.left, insets.bottom, std::max(screen.x - insets.left - insets.right, 0.0f),
                          std::max(screen.y - insets.top - insets.bottom, 0.0f)});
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
        if (frame == 0 && !FirstSceneOpened(engine, options)) return k_ExitFailure;
    }
    engine::Log::Info("Headless run ended after " + std::to_string(frame) + " frames");
    return k_ExitOk;
}

int App::RunWindow(const AppOptions& options, const std::string& dataDir, engine::SceneLoader& loader,
                   std::optional<std::vector<ScriptStep>> script) {
    engine::SdlOptions window;
    if (options.windowWidth > 0) {
        window.width = options.windowWidth;
        window.height = options.windowHeight;
    }
    window.fullscreen = options.fullscreen;
    window.dataPath = dataDir;
    window.insetLeft = options.insets.left;
    window.insetRight = options.insets.right;
    window.insetTop = options.insets.top;
    window.insetBottom = options.insets.bottom;
    std::unique_ptr<engine::SdlPlatform> platform = engine::SdlPlatform::Create(window);
    if (!platform) {
        engine::Log::Error("No window could be opened; --headless runs without one");
        return k_ExitFailure;
    }
    platform->SetApplicationVersion(SEMILLA_VERSION);
    engine::Engine engine(*platform);
    engine::SdlDesktop desktop(engine, *platform);
    engine.Scenes().SetSource(loader.Source());
    engine.Scenes().LoadScene(options.scene);
    if (script) {
        FramePacing pacing;
        pacing.realtime = options.realtime;
        pacing.afterFrame = [&desktop] { desktop.Renderer().Present(); };
        return ScriptRunner(std::move(*script)).Run(engine, pacing) ? k_ExitOk : k_ExitFailure;
    }

    desktop.StepFrame();
    if (!FirstSceneOpened(engine, options)) return k_ExitFailure;
    const std::uint64_t frames =
        options.frames > 0 ? static_cast<std::uint64_t>(options.frames) - 1 : engine::SdlDesktop::k_UntilClosed;
    desktop.Run(frames);
    engine::Log::Info("Window run ended after " + std::to_string(engine.FrameCount()) + " frames" +
                      (engine.QuitRequested() ? " (the window was closed)" : ""));
    return k_ExitOk;
}

}  // namespace semilla
