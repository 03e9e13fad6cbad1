/*
 * Passes each message to the registered sinks, or to standard error when there are none. Sinks sit
 * in one shared map under increasing tokens, so they are called in the order they were added. A
 * LogCapture is itself such a sink: it registers on construction, copies what it hears and
 * unregisters on destruction.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <map>

namespace engine {
namespace {

struct SinkRegistry {
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
};

SinkRegistry& Registry() {
    // Built on first use, so logging during another file's static initialisation finds it ready.
    static SinkRegistry registry;
    return registry;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "?";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    auto& registry = Registry();
    if (registry.sinks.empty()) {
        // A string_view need not end in a null character, so its length is passed as the
        // precision.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
        return;
    }
    // A sink may add or remove sinks; walk a snapshot.
    auto sinks = registry.sinks;
    // A sink removed during this walk still receives the current message; an added one does not.
    for (auto& [token, sink] : sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    auto& registry = Registry();
    int token = registry.nextToken++;
    registry.sinks.emplace(token, std::move(sink));
    return token;
}

void Log::RemoveSink(int token) { Registry().sinks.erase(token); }

LogCapture::LogCapture()
    : _token(Log::AddSink([this](LogLevel level, std::string_view message) {
          _entries.push_back({level, std::string(message)});
      })) {}

// The sink holds this object's address, so it must not outlive it.
LogCapture::~LogCapture() { Log::RemoveSink(_token); }

// Looks for a case-sensitive substring; an empty text matches any entry of that level.
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const auto& entry : _entries)
        if (entry.level == level && entry.message.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    for (const auto& entry : _entries)
        if (entry.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int count = 0;
    for (const auto& entry : _entries)
        if (entry.level == level) ++count;
    return count;
}

}  // namespace engine
