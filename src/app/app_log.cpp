/*
 * Two sinks registered with the engine's log do the work: the constructor adds one that writes to
 * stderr, and OpenFile adds a second that appends time-stamped lines to a file. The destructor
 * takes both back out.
 */
#include "app/app_log.hpp"

#include <ctime>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"

namespace semilla {

AppLog::AppLog() {
    _terminalSink = engine::Log::AddSink([](engine::LogLevel level, std::string_view message) {
        std::fprintf(stderr, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
    });
}

AppLog::~AppLog() {
    // The file sink holds its own copy of the FILE pointer, so it has to go before the file is
    // closed.
    if (_fileSink) engine::Log::RemoveSink(_fileSink);
    if (_file) std::fclose(_file);
    engine::Log::RemoveSink(_terminalSink);
}

bool AppLog::OpenFile(const std::string& dataDir) {
    const std::string path = (std::filesystem::path(dataDir) / k_FileName).string();
    _file = std::fopen(path.c_str(), "a");
    if (!_file) {
        engine::Log::Warning("Cannot open the log file " + path + "; logging to the terminal only");
        return false;
    }
    // The log names the children evaluated; one that an older run left open is closed.
    if (std::string error; !engine::Files::MakePrivate(path, error))
        engine::Log::Warning("The log file stays readable by others: " + error);
    _fileSink = engine::Log::AddSink([file = _file](engine::LogLevel level, std::string_view message) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        std::fprintf(file, "%s [%s] %.*s\n", stamp, engine::LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
        // Flushed for each message, so that a crash does not lose the lines already logged.
        std::fflush(file);
    });
    return true;
}

}  // namespace semilla
