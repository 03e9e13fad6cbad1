#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The built `semilla` executable as a child process that runs until it ends or is
// stopped, its standard output and error going to one file. Killed when dropped.
class AppProcess {
public:
    AppProcess(std::vector<std::string> arguments, const std::filesystem::path& output);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool Started() const { return _pid > 0; }
    pid_t Pid() const { return _pid; }
    void Interrupt() const;
    // The exit code; -1 when the process did not exit normally.
    int Wait();

private:
    pid_t _pid = -1;
    bool _exited = false;
};

}  // namespace testing_support
