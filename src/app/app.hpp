#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_options.hpp"
#include "app/script.hpp"

namespace engine {
class Engine;
class SceneLoader;
}  // namespace engine

namespace semilla {

// The `semilla` executable: reads the command line and runs the content check or the
// engine, returning the process's exit code.
class App {
public:
    static constexpr int k_ExitOk = 0;
    static constexpr int k_ExitFailure = 1;
    static constexpr int k_ExitUsage = 2;

    static int Main(const std::vector<std::string>& args);

    // $XDG_DATA_HOME/semilla, else ~/.local/share/semilla.
    static std::string DefaultDataDir();

private:
    static int CheckContent(const AppOptions& options);
    // Sets up the log, the data folder, the overrides and the script, then runs headless or
    // in the window.
    static int Run(const AppOptions& options);
    static int RunHeadless(const AppOptions& options, const std::string& dataDir, engine::SceneLoader& loader,
                           std::optional<std::vector<ScriptStep>> script);
    static int RunWindow(const AppOptions& options, const std::string& dataDir, engine::SceneLoader& loader,
                         std::optional<std::vector<ScriptStep>> script);
    // False (logged) when the first frame did not open the first scene.
    static bool FirstSceneOpened(engine::Engine& engine, const AppOptions& options);
};

}  // namespace semilla
