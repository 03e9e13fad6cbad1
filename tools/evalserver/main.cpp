// evalserver: runs the reference evaluation server until SIGINT or SIGTERM, or turns a
// password read from standard input into the hash the accounts file stores.
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "eval_server.hpp"

namespace {

// Printed on standard output for --help and on standard error after a usage error. The defaults
// quoted here repeat the initialisers in Options by hand, so change both together.
constexpr const char* k_Usage =
    "usage: evalserver --accounts FILE [options]\n"
    "       evalserver --hash-password\n"
    "\n"
    "Serves the morvel and palundra evaluation platforms on 127.0.0.1 until SIGINT or SIGTERM.\n"
    "\n"
    "  --accounts FILE      evaluator accounts, JSON (see README.md); required\n"
    "  --inbox DIR          folder for accepted uploads (default: evalserver-inbox)\n"
    "  --morvel-port N      morvel port, which also serves the researcher check\n"
    "                       (default 8700; 0 = any free port)\n"
    "  --palundra-port N    palundra port (default 8701; 0 = any free port)\n"
    "  --max-body-mb N      a request body above N MiB gets 413 unread (default 64)\n"
    "  --read-timeout S     seconds a request may spend arriving (default 30)\n"
    "  --write-timeout S    seconds an answer may wait for its client to take it (default 30)\n"
    "  --threads N          requests each port serves at once (default 32)\n"
    "  --fault RULE         inject a fault; repeatable. RULE is ENDPOINT:KIND[=VALUE][@N]\n"
    "                       ENDPOINT: researcher, token, user, sync\n"
    "                       KIND: status=CODE, empty, nonjson, delay=SECONDS, hold=SECONDS,\n"
    "                             drop, reset, stall\n"
    "                       @N: only the Nth request to ENDPOINT; without it, every request\n"
    "  --hash-password      read a password from standard input, print its hash, exit\n"
    "  --help               show this text\n";

// Serve multiplies this by 1024 * 1024: 4096 gives 4294967296 bytes, which takes a size_t wider
// than 32 bits.
constexpr long k_MaxBodyMegabytes = 4096;
constexpr long k_MaxThreads = 1024;
constexpr double k_MaxTimeoutSeconds = 24 * 60 * 60;

// The initialisers are the defaults for flags that are not given. `accounts` has none: an empty
// path means the flag was missing, which ParseArguments accepts only with --help or
// --hash-password.
struct Options {
    std::filesystem::path accounts;
    std::filesystem::path inbox = "evalserver-inbox";
    int morvelPort = 8700;
    int palundraPort = 8701;
    long maxBodyMegabytes = 64;
    double readTimeoutSeconds = 30;
    double writeTimeoutSeconds = 30;
    long threads = 32;
    std::vector<evalserver::FaultRule> faults;
    bool help = false;
    bool hashPassword = false;
};

// Gives nothing unless the whole text is a decimal number from min to max: "80x" stops at the x
// and is refused. The empty text needs its own test, since strtol leaves `end` on its terminator.
// errno is cleared first because strtol sets it on overflow but does not reset it on success.
std::optional<long> ParseInteger(const std::string& text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < min || value > max) return std::nullopt;
    return value;
}

// Takes fractions and exponents, such as "1.5" or "1e3". The isfinite test matters for "nan",
// which strtod accepts and which would pass both range comparisons; it also refuses "inf" and
// overflowing input such as "1e999".
std::optional<double> ParseSeconds(const std::string& text) {
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > k_MaxTimeoutSeconds)
        return std::nullopt;
    return seconds;
}

// Stores a flag's parsed value; false (with a message on standard error) when it did not parse.
template <typename T, typename Parsed>
bool Assign(const std::string& flag, const std::optional<Parsed>& parsed, const std::string& expected, T& target) {
    if (!parsed) {
        std::cerr << "evalserver: " << flag << " needs " << expected << "\n";
        return false;
    }
    // For the ports this narrows long to int; the range already applied by ParseInteger, at most
    // 65535, keeps the value intact.
    target = static_cast<T>(*parsed);
    return true;
}

// Rounds up so that a positive setting cannot turn into a zero timeout: 0.0004 seconds is 0.4 ms
// and becomes 1 ms, while 1.5 seconds becomes 1500 ms.
std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

// Fills `options` from the arguments; false (with a message on standard error) on a usage error.
bool ParseArguments(int argc, char** argv, Options& options) {
    // Flags may come in any order. A repeated flag overwrites its earlier value, except --fault,
    // which adds a rule each time.
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help") {
            options.help = true;
            continue;
        }
        if (flag == "--hash-password") {
            options.hashPassword = true;
            continue;
        }
        // Every flag that reaches this point takes a value, so the two that take none must be
        // handled above. An unknown last argument that starts with "--" is therefore reported as
        // needing a value.
        if (i + 1 >= argc) {
            std::cerr << "evalserver: " << flag << (flag.rfind("--", 0) == 0 ? " needs a value" : ": unknown argument")
                      << "\n";
            return false;
        }
        // Consumes the next argument whatever it looks like: "--inbox --help" names a folder
        // "--help" and shows no help.
        std::string value = argv[++i];
        if (flag == "--accounts") {
            options.accounts = value;
        } else if (flag == "--inbox") {
            options.inbox = value;
        } else if (flag == "--morvel-port" || flag == "--palundra-port") {
            if (!Assign(flag, ParseInteger(value, 0, 65535), "a port number from 0 to 65535",
                        flag == "--morvel-port" ? options.morvelPort : options.palundraPort))
                return false;
        } else if (flag == "--max-body-mb") {
            if (!Assign(flag, ParseInteger(value, 1, k_MaxBodyMegabytes),
                        "a whole number of MiB from 1 to " + std::to_string(k_MaxBodyMegabytes), options.maxBodyMegabytes))
                return false;
        } else if (flag == "--read-timeout" || flag == "--write-timeout") {
            if (!Assign(flag, ParseSeconds(value), "a number of seconds above 0, at most a day",
                        flag == "--read-timeout" ? options.readTimeoutSeconds : options.writeTimeoutSeconds))
                return false;
        } else if (flag == "--threads") {
            if (!Assign(flag, ParseInteger(value, 1, k_MaxThreads), "a number from 1 to " + std::to_string(k_MaxThreads),
                        options.threads))
                return false;
        } else if (flag == "--fault") {
            std::string error;
            auto rule = evalserver::ParseFaultRule(value, error);
            if (!rule) {
                std::cerr << "evalserver: --fault " << value << ": " << error << "\n";
                return false;
            }
            // Command-line order is kept, which matters when rules overlap, because the first
            // armed rule that matches wins.
            options.faults.push_back(*rule);
        } else {
            std::cerr << "evalserver: unknown argument " << flag << "\n";
            return false;
        }
    }
    // Checked only after the loop, so that --help or --hash-password can lift the requirement from
    // any position.
    if (!options.help && !options.hashPassword && options.accounts.empty()) {
        std::cerr << "evalserver: --accounts FILE is required\n";
        return false;
    }
    return true;
}

// Reads one line from standard input, without echo when it is a terminal.
std::optional<std::string> ReadPassword() {
    // With a pipe or a file `terminal` is false, so there is no prompt and no terminal setting is
    // touched.
    termios saved{};
    bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards anything typed before echo went off. The prompt goes to standard
        // error, leaving the hash alone on standard output.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        std::cerr << "Password: " << std::flush;
    }
    std::string password;
    // A last line without a newline still counts as read; getline fails here only when it gets no
    // characters at all.
    bool read = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        // Must run before any return below, or the user's shell would be left without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    // getline removes only "\n", so input with CRLF line ends would otherwise hash a password
    // ending in "\r".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!read && password.empty()) return std::nullopt;
    return password;
}

int HashPasswordFromInput() {
    auto password = ReadPassword();
    if (!password || password->empty()) {
        std::cerr << "evalserver: no password on standard input\n";
        return EXIT_FAILURE;
    }
    std::string hash = evalserver::HashPassword(*password);
    if (hash.empty()) {
        std::cerr << "evalserver: the password could not be hashed\n";
        return EXIT_FAILURE;
    }
    std::cout << hash << "\n";
    return EXIT_SUCCESS;
}

int Serve(const Options& options) {
    std::string error;
    auto accounts = evalserver::LoadAccounts(options.accounts, error);
    if (!accounts) {
        std::cerr << "evalserver: " << error << "\n";
        return EXIT_FAILURE;
    }

    // Blocked before any thread starts, so every server thread inherits the mask and
    // the signals reach only sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the client has closed could kill the whole process;
    // now the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    evalserver::EvalServerConfig config;
    config.accounts = std::move(*accounts);
    config.inboxDir = options.inbox;
    config.morvelPort = options.morvelPort;
    config.palundraPort = options.palundraPort;
    config.faults = options.faults;
    // The cast comes first so that the product is computed in size_t, not long: the default 64
    // gives 67108864 bytes.
    config.maxBodyBytes = static_cast<std::size_t>(options.maxBodyMegabytes) * 1024 * 1024;
    config.readTimeout = Milliseconds(options.readTimeoutSeconds);
    config.writeTimeout = Milliseconds(options.writeTimeoutSeconds);
    config.threadsPerPort = static_cast<std::size_t>(options.threads);
    config.recordRequests = false;  // nobody inspects them, and uploads would pile up in memory
    evalserver::EvalServer server(std::move(config));
    if (!server.Start()) return EXIT_FAILURE;

    // Printed only once Start has succeeded, so a script can take these lines as the sign that the
    // server is up and, with port 0, learn its addresses.
    std::printf("morvel: %s\npalundra: %s\nresearcher: %s\ninbox: %s\n", server.MorvelUrl().c_str(),
                server.PalundraUrl().c_str(), server.ResearcherUrl().c_str(), server.InboxDir().c_str());
    // Output to a pipe is buffered, and the thread is about to block in sigwait; unflushed lines
    // would stay unseen until exit.
    std::fflush(stdout);

    int signal = 0;
    // A signal that arrived after the mask was set is still pending and is taken at once. Stop
    // then runs in ordinary code rather than in a signal handler, so it is not limited to
    // async-signal-safe calls.
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "evalserver: %s received, stopping\n", strsignal(signal));
    server.Stop();
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::cerr << k_Usage;
        // Usage errors exit with 2, which sets them apart from the EXIT_FAILURE of a failed run.
        return 2;
    }
    // Help wins when --hash-password is given too, but a usage error anywhere on the line comes
    // before both.
    if (options.help) {
        std::cout << k_Usage;
        return EXIT_SUCCESS;
    }
    if (options.hashPassword) return HashPasswordFromInput();
    return Serve(options);
}
