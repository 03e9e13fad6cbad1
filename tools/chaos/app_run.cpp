/*
 * Starts a child process with its output and error joined in one pipe, hands the text back line by
 * line, and can kill and reap it. `_pid` and `_output` stay at -1 when the start fails, and the
 * other methods test them before acting. Wait sets `_waited`, after which neither Kill nor the
 * destructor signals the process.
 */
#include "app_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace chaos {
namespace {

constexpr std::size_t k_TailLines = 40;

}  // namespace

AppRun::AppRun(const std::filesystem::path& executable, std::vector<std::string> arguments) : _startedAt(Clock::now()) {
    int pipeEnds[2];
    // Close-on-exec, so that apps started by other threads never hold this pipe open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    arguments.insert(arguments.begin(), executable.string());
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, so the executable has to be inserted
    // before they are taken.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates don't inherit close-on-exec, so they survive in the child while the pipe's
    // own descriptors close.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, its reads would never see the end of the output.
    close(pipeEnds[1]);
    if (_pid > 0)
        _output = pipeEnds[0];
    else
        close(pipeEnds[0]);
}

AppRun::~AppRun() {
    if (_pid > 0 && !_waited) {
        Kill();
        Wait();
    }
    if (_output >= 0) close(_output);
}

bool AppRun::ReadLines(const std::function<void(const std::string&)>& line) {
    if (_output < 0) return false;
    char buffer[8192];
    const ssize_t n = read(_output, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    _partial.append(buffer, static_cast<std::size_t>(n));
    // Text after the last newline waits for the next read: "ab\ncd" hands over "ab" and keeps
    // "cd".
    for (std::size_t end; (end = _partial.find('\n')) != std::string::npos; _partial.erase(0, end + 1)) {
        std::string text = _partial.substr(0, end);
        line(text);
        _tail.push_back(std::move(text));
        if (_tail.size() > k_TailLines) _tail.pop_front();
    }
    return true;
}

void AppRun::Kill() {
    if (_pid > 0 && !_waited) kill(_pid, SIGKILL);
}

AppRun::End AppRun::Wait() {
    End end;
    if (_pid <= 0) return end;
    int status = 0;
    while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the process number may be given to another process, so it must not be signalled
    // again.
    _waited = true;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

std::string AppRun::Tail() const {
    std::string text;
    for (const std::string& line : _tail) text += "    " + line + "\n";
    return text;
}

}  // namespace chaos
