/*
 * Turns the command line into one run and its exit code. Main parses the options and either prints
 * the usage, checks the content or calls Run, which prepares what both kinds of run share: field
 * overrides, data folder, log file, script and scene loader. RunHeadless and RunWindow then each
 * build a platform and an engine on it, ask for the first scene, and either hand the engine to a
 * script or step it themselves. The parts are locals that refer to each other, so their order of
 * declaration also decides which of them outlives which.
 */
#include "app/app.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "app/app_log.hpp"
#include "app/components.hpp"
#include "app/script_runner.hpp"
#include "engine/core/engine.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/io/files.hpp"
#include "engine/io/process.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/scene_data/content_check.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "engine/sdl/sdl_desktop.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/sdl_window_renderer.hpp"

namespace semilla {
namespace {

// Game time of a frame in an unscripted headless run, however long it really takes: 600 frames
// make 10 seconds.
constexpr double k_HeadlessStep = 1.0 / 60.0;

// Before the app creates a file or holds a secret: what it writes is its user's only, no
// core dump can carry the session token out of its memory, and a stop signal ends the
// run between two frames, so that it can say so.
void ProtectProcess() {
    engine::Process::KeepNewFilesPrivate();
    engine::Process::CatchStopSignals();
    // A failure is only reported; the run goes on.
    if (std::string error; !engine::Process::DisableCoreDumps(error))
        engine::Log::Warning("Core dumps stay possible, and one could hold the session token: " + error);
}

// A stop signal ends the run at the next frame, as closing the window does.
void QuitOnStopSignal(engine::Engine& engine) {
    engine.AddSystem(engine::FrameStage::PlatformEvents, [&engine] {
        if (!engine::Process::StopSignal().empty()) engine.RequestQuit();
    });
}

// " (stopped by SIGINT)" when a stop signal ended the run, else empty.
std::string StopSignalNote() {
    const std::string signal = engine::Process::StopSignal();
    return signal.empty() ? "" : " (stopped by " + signal + ")";
}

// What a run is going to do, for its first log line.
std::string RunDescription(const AppOptions& options) {
    std::string mode = options.headless ? "headless" : "in a window";
    if (!options.script.empty()) return mode + ", playing the script " + options.script;
    if (options.frames > 0) return mode + " for " + std::to_string(options.frames) + " frames";
    return mode + " until it is closed";
}

// The headless microphone for the length of a run: one device that hears the recording
// the options name, over and over, or silence.
class HeadlessMicrophone {
public:
    // False (logged) when the recording cannot be played.
    bool Install(const std::string& recording) {
        auto microphone = std::make_unique<engine::FakeMicrophone>();
        if (!recording.empty()) {
            std::shared_ptr<engine::AudioClip> heard = engine::LoadAudioClip(recording);
            if (!heard) {
                engine::Log::Error("--microphone: the recording " + recording + " cannot be played");
                return false;
            }
            microphone->SetSignal(engine::FakeMicrophone::Recording(std::move(heard)));
        }
        // Reached only with a playable recording or none, so a failed Install leaves the backend
        // as it was.
        engine::Microphone::SetBackend(std::move(microphone));
        return true;
    }
    // The backend is set for the whole process, so it is taken out again when the run ends, also
    // after a failed Install.
    ~HeadlessMicrophone() { engine::Microphone::SetBackend(nullptr); }
};

int PlayScript(engine::Engine& engine, std::vector<ScriptStep> steps, const FramePacing& pacing) {
    // The exit code follows the script's result alone; a stop signal only adds a line to the log
    // here.
    const bool passed = ScriptRunner(std::move(steps)).Run(engine, pacing);
    if (const std::string note = StopSignalNote(); !note.empty()) engine::Log::Info("Scripted run ended" + note);
    return passed ? App::k_ExitOk : App::k_ExitFailure;
}

}  // namespace

int App::Main(const std::vector<std::string>& args) {
    OptionParser parser;
    AppOptions options;
    std::string error;
    if (!parser.Parse(args, options, error)) {
        // A wrong command line is reported on the error stream, while requested help goes to
        // standard output.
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

// An XDG_DATA_HOME of /srv/data gives /srv/data/semilla. An unset, empty or relative one is passed
// over for .local/share/semilla under HOME, and without HOME the folder is semilla-data in the
// working directory.
std::string App::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return (std::filesystem::path(xdg) / "semilla").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (std::filesystem::path(home) / ".local" / "share" / "semilla").string();
    return "semilla-data";
}

int App::CheckContent(const AppOptions& options) {
    // Works without the data folder, which only Run creates; the findings go to standard output.
    AppLog log;
    engine::ContentIssues issues = engine::ContentCheck(options.contentDir, {options.scene}).Run();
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
    ProtectProcess();
    engine::FieldOverrides overrides;
    std::string error;
    // Tested before the data folder is touched, so a bad assignment ends the run without creating
    // that folder.
    for (const auto& assignment : options.overrides) {
        if (!overrides.Add(assignment, error)) {
            engine::Log::Error("--set " + assignment + ": " + error);
            return k_ExitUsage;
        }
    }
    const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    const engine::Files::FolderResult folder = engine::Files::CreatePrivateFolder(dataDir, error);
    if (folder == engine::Files::FolderResult::Failed) {
        engine::Log::Error("The data folder cannot be used: " + error);
        return k_ExitFailure;
    }
    log.OpenFile(dataDir);
    engine::Log::Info("Semilla " SEMILLA_VERSION " " + RunDescription(options) + ": data folder " + dataDir +
                      ", content " + options.contentDir);
    if (folder == engine::Files::FolderResult::Tightened)
        engine::Log::Warning("The data folder " + dataDir +
                             " could be read by other users; it is now its owner's only");

    // Stays empty when no script is named, and that is how the two run methods tell a scripted run
    // from a plain one. The file is loaded here so that an error in it ends the run before an
    // engine or a window exists.
    std::optional<std::vector<ScriptStep>> script;
    if (!options.script.empty() && !(script = Script::Load(options.script, error))) {
        engine::Log::Error("--script: " + error);
        return k_ExitUsage;
    }
    // Lives in this frame so that it outlasts the engine, which is given its source in both run
    // methods.
    engine::SceneLoader loader(options.contentDir, std::move(overrides));
    return options.headless ? RunHeadless(options, dataDir, loader, std::move(script))
                            : RunWindow(options, dataDir, loader, std::move(script));
}

bool App::FirstSceneOpened(engine::Engine& engine, const AppOptions& options) {
    // Meaningful only after a first step, which both callers make before asking.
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
    // The rectangle is left, bottom, width, height. On a screen 1000 wide, insets of 40 and 60
    // leave a width of 900; insets wider than the screen give 0, not a negative size.
    platform.SetSafeArea({insets.left, insets.bottom, std::max(screen.x - insets.left - insets.right, 0.0f),
                          std::max(screen.y - insets.top - insets.bottom, 0.0f)});
    // Declared before the engine, so it is destroyed after it and the microphone backend stays in
    // place for the engine's whole life.
    HeadlessMicrophone microphone;
    if (!microphone.Install(options.microphoneInput)) return k_ExitUsage;
    engine::Engine engine(platform);
    QuitOnStopSignal(engine);
    engine::SoftwareRenderer renderer(platform);
    engine.Scenes().SetSource(loader.Source());
    engine.Scenes().LoadScene(options.scene);
    if (script) {
        FramePacing pacing;
        pacing.realtime = options.realtime;
        return PlayScript(engine, std::move(*script), pacing);
    }

    int frame = 0;
    // The counter holds the finished steps, so the log line below is right also when a quit
    // request ends the loop early.
    for (; frame < options.frames && !engine.QuitRequested(); ++frame) {
        engine.Step(k_HeadlessStep);
        if (frame == 0 && !FirstSceneOpened(engine, options)) return k_ExitFailure;
    }
    engine::Log::Info("Headless run ended after " + std::to_string(frame) + " frames" + StopSignalNote());
    return k_ExitOk;
}

int App::RunWindow(const AppOptions& options, const std::string& dataDir, engine::SceneLoader& loader,
                   std::optional<std::vector<ScriptStep>> script) {
    engine::SdlOptions window;
    // Without a width the window keeps the default size of SdlOptions; the height is read only
    // along with a width.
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
    QuitOnStopSignal(engine);
    engine::SdlDesktop desktop(engine, *platform);
    engine.Scenes().SetSource(loader.Source());
    engine.Scenes().LoadScene(options.scene);
    if (script) {
        FramePacing pacing;
        pacing.realtime = options.realtime;
        // The script runner takes over the stepping of the engine, so the window is presented from
        // this hook after each frame; the headless run sets none.
        pacing.afterFrame = [&desktop] { desktop.Renderer().Present(); };
        return PlayScript(engine, std::move(*script), pacing);
    }

    desktop.StepFrame();
    if (!FirstSceneOpened(engine, options)) return k_ExitFailure;
    // One frame has already been stepped above for the scene test, so 100 requested frames leave
    // 99.
    const std::uint64_t frames =
        options.frames > 0 ? static_cast<std::uint64_t>(options.frames) - 1 : engine::SdlDesktop::k_UntilClosed;
    desktop.Run(frames);
    const std::string signalNote = StopSignalNote();
    // A stop signal also requests a quit, so both notes can apply; the signal's note wins below,
    // as it names the real cause.
    const char* closedNote = engine.QuitRequested() ? " (the window was closed)" : "";
    engine::Log::Info("Window run ended after " + std::to_string(engine.FrameCount()) + " frames" +
                      (signalNote.empty() ? closedNote : signalNote));
    return k_ExitOk;
}

}  // namespace semilla
