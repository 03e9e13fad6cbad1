/*
 * Spawns the executable, signals it and reaps it with waitpid. The pid and the exited flag tie the
 * methods together: once Wait has run, the destructor neither kills nor waits again.
 */
#include "support/app_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testing_support {

AppProcess::AppProcess(std::vector<std::string> arguments, const std::filesystem::path& output) {
    arguments.insert(arguments.begin(), SEMILLA_EXECUTABLE);
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, so that vector must stay unchanged
    // until the spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the open: it makes descriptor 2 a copy of whatever 1 refers to by then.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&_pid, SEMILLA_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

AppProcess::~AppProcess() {
    if (_pid > 0 && !_exited) {
        kill(_pid, SIGKILL);
        Wait();
    }
}

void AppProcess::Interrupt() const { kill(_pid, SIGINT); }

int AppProcess::Wait() {
    int status = 0;
    waitpid(_pid, &status, 0);
    _exited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
