#pragma once

#include <string>
#include <vector>

#include "app/app_options.hpp"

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
    static int RunHeadless(const AppOptions& options);
};

}  // namespace semilla
