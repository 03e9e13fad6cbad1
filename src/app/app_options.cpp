/*
 * Turns the command line into AppOptions by way of a table. The constructor fills one row per
 * option, each with a function that stores the value; Parse finds the row for an argument, hands
 * it the value and, once all arguments are in, checks how they combine, so their order on the
 * command line does not matter for that check. Failures come back as false with a message in
 * `error`. Usage prints the same rows, which keeps the help text in step with what is accepted.
 */
#include "app/app_options.hpp"

#include <cstdio>
#include <cstdlib>

namespace semilla {
namespace {

// Takes digits only, so signs, spaces and fractions are refused. The limit of nine digits keeps
// the largest value, 999999999, within a 32-bit int, which atoi would not check. `out` is left
// alone on failure.
bool ParseCount(const std::string& text, int& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    out = std::atoi(text.c_str());
    return true;
}

// "WxH", each side 1 to 16384 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
    // "1280x800" splits into "1280" and "800". With a second x, as in "1x2x3", the rest "2x3" is
    // not all digits and is refused. The sides are written before their range is checked, so they
    // mean nothing when this returns false.
    auto x = text.find('x');
    return x != std::string::npos && ParseCount(text.substr(0, x), width) && ParseCount(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= 16384 && height <= 16384;
}

// "L,R,T,B", whole pixels.
bool ParseInsets(const std::string& text, SafeAreaInsets& insets) {
    int values[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text: "0,0,80,0,5" leaves "0,5" as the fourth,
        // which ParseCount refuses. With too few parts the search for a comma fails instead.
        std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !ParseCount(text.substr(start, comma - start), values[i])) return false;
        start = comma + 1;
    }
    // Written only after all four parts were read, so a bad text leaves the old insets in place.
    // The order must match the members of SafeAreaInsets: left, right, top, bottom.
    insets = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
              static_cast<float>(values[3])};
    return true;
}

}  // namespace

OptionParser::OptionParser() {
    // An empty value name marks a flag, and Parse goes by that to decide whether an argument
    // follows. In the flag rows the assignment itself yields the true that reports success.
    _options = {
        {"--help", "", "show this text and exit",
         [](AppOptions& o, const std::string&, std::string&) { return (o.help = true); }},
        {"--check-content", "", "load every scene and template of the content folder, report problems, exit",
         [](AppOptions& o, const std::string&, std::string&) { return (o.checkContent = true); }},
        {"--headless", "", "run without a window on a fixed 1/60 s clock",
         [](AppOptions& o, const std::string&, std::string&) { return (o.headless = true); }},
        {"--window", "WxH", "size of the window in pixels (default 1280x800)",
         [](AppOptions& o, const std::string& v, std::string& error) {
             if (ParseSize(v, o.windowWidth, o.windowHeight)) return true;
             // The comma operator sets the message and then yields false as the result.
             return (error = "--window needs a size such as 1280x800, got \"" + v + "\"", false);
         }},
        {"--fullscreen", "", "fill the screen with the window",
         [](AppOptions& o, const std::string&, std::string&) { return (o.fullscreen = true); }},
        {"--safe-area-insets", "L,R,T,B",
         "simulate a screen whose safe area leaves out these many pixels at the left, right, top and bottom",
         [](AppOptions& o, const std::string& v, std::string& error) {
             if (ParseInsets(v, o.insets)) return true;
             return (error = "--safe-area-insets needs four whole numbers of pixels such as 0,0,80,0, got \"" + v +
                             "\"",
                     false);
         }},
        {"--frames", "N", "run N frames, then exit (a window runs until it is closed without it)",
         [](AppOptions& o, const std::string& v, std::string& error) {
             // Zero is refused because CheckCombination reads 0 frames as "--frames was not
             // given".
             if (ParseCount(v, o.frames) && o.frames > 0) return true;
             return (error = "--frames needs a positive whole number, got \"" + v + "\"", false);
         }},
        {"--script", "FILE",
         "play the steps of a JSON script in the app, then exit: 0 when every step passed, 1 when one failed",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.script = v, true); }},
        {"--realtime", "", "with --script: play at the pace of the wall clock, not as fast as possible",
         [](AppOptions& o, const std::string&, std::string&) { return (o.realtime = true); }},
        {"--offline", "", "with --headless: the device reports no internet connection",
         [](AppOptions& o, const std::string&, std::string&) { return (o.offline = true); }},
        {"--microphone", "FILE",
         "with --headless: the microphone hears this Ogg Vorbis or WAV recording over and over (else silence)",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.microphoneInput = v, true); }},
        {"--scene", "NAME", std::string("first scene to open (default ") + k_FirstScene + ")",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.scene = v, true); }},
        {"--data-dir", "DIR", "persistent data folder (default $XDG_DATA_HOME/semilla or ~/.local/share/semilla)",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.dataDir = v, true); }},
        {"--content", "DIR", "scene data folder (default: the repository's content/)",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.contentDir = v, true); }},
        {"--set", "C.f=VALUE",
         "set field f of every component of type C in every scene (VALUE is read as JSON, else as text); "
         "may be repeated",
         [](AppOptions& o, const std::string& v, std::string&) { return (o.overrides.push_back(v), true); }},
    };
}

// Stops at the first bad argument; `options` then keeps what the earlier ones set. When an option
// is repeated the last value wins, except for --set, which adds to a list.
bool OptionParser::Parse(const std::vector<std::string>& args, AppOptions& options, std::string& error) const {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first '=' only, so "--set=C.f=1" gives the name "--set" and the value
        // "C.f=1".
        if (auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        const Option* option = Find(name);
        if (!option) return (error = "unknown option \"" + args[i] + "\"", false);
        // Tested by `inlineValue` rather than by an empty value, so that "--headless=" is refused
        // too.
        if (option->valueName.empty() && inlineValue) return (error = name + " takes no value", false);
        if (!option->valueName.empty() && !inlineValue) {
            if (i + 1 >= args.size()) return (error = name + " needs a value " + option->valueName, false);
            // Moves `i` on as well, so the value is not read as an option in the next round.
            value = args[++i];
        }
        if (!option->apply(options, value, error)) return false;
    }
    // A request for help needs no valid combination, but every argument must still have parsed.
    return options.help || CheckCombination(options, error);
}

// Tells what was given by comparing with the defaults of AppOptions, so 0 and the empty string
// have to keep meaning "not given". The content check returns first, and the options for a run are
// then not compared.
bool OptionParser::CheckCombination(const AppOptions& options, std::string& error) {
    if (options.checkContent) return true;
    const bool scripted = !options.script.empty();
    if (options.frames != 0 && scripted) return (error = "--frames and --script exclude each other", false);
    // A width other than 0 means --window was given, since ParseSize accepts no side below 1.
    if (options.headless && (options.windowWidth != 0 || options.fullscreen))
        return (error = "--window and --fullscreen need the window: leave out --headless", false);
    // Without a window there is nothing for the user to close, so a headless run must be told
    // where it ends.
    if (options.headless && options.frames == 0 && !scripted)
        return (error = "--headless needs --frames N or --script FILE", false);
    if (options.realtime && !scripted) return (error = "--realtime needs --script FILE", false);
    if (options.offline && !options.headless) return (error = "--offline needs --headless", false);
    if (!options.microphoneInput.empty() && !options.headless)
        return (error = "--microphone needs --headless", false);
    return true;
}

std::string OptionParser::Usage() const {
    std::string text =
        "Usage: semilla [--window WxH | --fullscreen] [--frames N | --script FILE] [options]\n"
        "       semilla --headless (--frames N | --script FILE) [options]\n"
        "       semilla --check-content [--content DIR]\n\n";
    for (const auto& option : _options) {
        std::string left = "  " + option.name + (option.valueName.empty() ? "" : " " + option.valueName);
        char line[512];
        // Pads the option to 22 columns; a longer one, such as --safe-area-insets with its value
        // name at 28, pushes its help text to the right. Text beyond the buffer is cut off, not
        // written past its end.
        std::snprintf(line, sizeof line, "%-22s %s\n", left.c_str(), option.help.c_str());
        text += line;
    }
    return text;
}

// The pointer leads into `_options`, so it holds only while the parser lives and its table stays
// unchanged.
const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    for (const auto& option : _options)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace semilla
