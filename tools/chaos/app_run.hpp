#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace chaos {

using Clock = std::chrono::steady_clock;

// One run of the `semilla` executable whose standard output and error come back line by
// line, and that can be killed at any moment. Killed when dropped while it still runs.
class AppRun {
public:
    AppRun(const std::filesystem::path& executable, std::vector<std::string> arguments);
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    bool Started() const { return _pid > 0; }
    Clock::time_point StartedAt() const { return _startedAt; }
    // Readable when output has come, for poll().
    int Output() const { return _output; }
    // Reads what has come and hands each complete line to `line`; false once the output
    // has ended (the process has exited or been killed).
    bool ReadLines(const std::function<void(const std::string&)>& line);
    void Kill();
    // How it ended: killed by SIGKILL, or its exit code (-1 when some other signal ended it).
    struct End {
        bool killed = false;
        int exitCode = -1;
    };
    End Wait();
    // Its last lines of output, for a report.
    std::string Tail() const;

private:
    pid_t _pid = -1;
    int _output = -1;
    bool _waited = false;
    std::string _partial;
    std::deque<std::string> _tail;
    Clock::time_point _startedAt;
};

}  // namespace chaos
