/*
 * Starts the app as a child process, gathers its output and errors into one text and waits for it
 * to exit; two helpers read and write whole files.
 */
#include "app_process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace e2e {

AppRun RunSemilla(const std::vector<std::string>& arguments) {
    AppRun run;
    int output[2];
    if (pipe(output) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        std::vector<std::string> copies(arguments);
        std::vector<char*> argv{const_cast<char*>(SEMILLA_EXECUTABLE)};
        for (auto& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(SEMILLA_EXECUTABLE, argv.data());
        // Reached only if execv fails; _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test.
        _exit(127);
    }
    // While the parent holds its own write end open, read never returns 0 and the loop below can't
    // end.
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    close(output[0]);
    int status = 0;
    // A wait interrupted by a signal is tried again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace e2e
