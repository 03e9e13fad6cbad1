#pragma once

#include <functional>
#include <string>
#include <vector>

namespace semilla {

// The scene the app opens first.
inline constexpr const char* k_FirstScene = "Boot";

// Simulated insets of the screen's safe area, in pixels (a notch or rounded corners).
struct SafeAreaInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// What the command line asks for: the window (the default), a headless run or the
// content check.
struct AppOptions {
    bool help = false;
    bool checkContent = false;
    bool headless = false;
    int frames = 0;
    std::string script;     // a script to play instead of a number of frames
    bool realtime = false;  // play the script at the wall clock's pace
    bool offline = false;   // the headless device has no internet connection
    std::string microphoneInput;  // what the headless microphone hears; empty: silence
    int windowWidth = 0;    // 0: the window's default size
    int windowHeight = 0;
    bool fullscreen = false;
    SafeAreaInsets insets;
    std::string scene = k_FirstScene;
    std::string dataDir;  // empty: the per-user default
    std::string contentDir = SEMILLA_CONTENT_DIR;
    std::vector<std::string> overrides;  // "Component.field=value"
};

// The app's command-line options, one table row each: adding a flag is adding a row
// (and a member of AppOptions). Accepts "--name value" and "--name=value".
class OptionParser {
public:
    OptionParser();

    // Fills `options` (which holds the defaults); false, with the reason, on an unknown
    // option, a missing or bad value, or a combination that asks for nothing to run.
    bool Parse(const std::vector<std::string>& args, AppOptions& options, std::string& error) const;
    std::string Usage() const;

private:
    using Apply = std::function<bool(AppOptions& options, const std::string& value, std::string& error)>;
    struct Option {
        std::string name;       // "--frames"
        std::string valueName;  // "N"; empty for a flag
        std::string help;
        Apply apply;
    };

    const Option* Find(const std::string& name) const;
    static bool CheckCombination(const AppOptions& options, std::string& error);

    std::vector<Option> _options;
};

}  // namespace semilla
