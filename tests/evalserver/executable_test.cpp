#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "accounts.hpp"
#include "test_helpers.hpp"

namespace evalserver {
namespace {

using testing::TempDir;

// The evalserver executable as a child process, with its standard input and output on pipes.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            std::vector<char*> argv{const_cast<char*>(EVALSERVER_EXECUTABLE)};
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(EVALSERVER_EXECUTABLE, argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        _input = input[1];
        _output = fdopen(output[0], "r");
    }

    ~ChildProcess() {
        if (_pid > 0 && !_waited) {
            kill(_pid, SIGKILL);
            Wait();
        }
        CloseInput();
        if (_output) fclose(_output);
    }

    bool Started() const { return _pid > 0 && _output; }

    void Write(const std::string& text) {
        if (write(_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
        CloseInput();
    }

    // The next line of standard output without its newline; empty at the end of output.
    std::string ReadLine() {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, _output)) return {};
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }

    void Signal(int signal) { kill(_pid, signal); }

    // The exit status, or -1 when the process did not exit normally.
    int Wait() {
        int status = 0;
        waitpid(_pid, &status, 0);
        _waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void CloseInput() {
        if (_input >= 0) close(_input);
        _input = -1;
    }

    pid_t _pid = -1;
    int _input = -1;
    FILE* _output = nullptr;
    bool _waited = false;
};

TEST(Executable, PrintsItsUrlsServesTheExampleAccountsAndStopsOnSigterm) {
    TempDir dir;
    ChildProcess server({"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--inbox", (dir.Path() / "inbox").string(),
                         "--morvel-port", "0", "--palundra-port", "0", "--fault", "user:status=503@1"});
    ASSERT_TRUE(server.Started());
    std::map<std::string, std::string> printed;
    for (int line = 0; line < 4; ++line) {
        std::string text = server.ReadLine();
        auto colon = text.find(": ");
        ASSERT_NE(colon, std::string::npos) << text;
        printed[text.substr(0, colon)] = text.substr(colon + 2);
    }
    ASSERT_EQ(printed["morvel"].rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_EQ(printed["palundra"].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(printed["researcher"], printed["morvel"] + "/api/v1/researcher");
    EXPECT_EQ(printed["inbox"], (dir.Path() / "inbox").string());

    auto check = httplib::Client(printed["morvel"])
                     .Post("/api/v1/researcher", R"({"email":"investigadora@morvel.example","test_id":1})",
                           "application/json");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 200);
    auto token = httplib::Client(printed["palundra"])
                     .Post("/api/v1/sanctum/token",
                           R"({"email":"evaluador@palundra.example","password":"palundra-demo-1","device_name":"t"})",
                           "application/json");
    ASSERT_TRUE(token);
    ASSERT_EQ(token->status, 200);
    httplib::Headers bearer{{"Authorization", "Bearer " + token->body}};
    auto faulted = httplib::Client(printed["palundra"]).Get("/api/v1/user", bearer);
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 503);
    auto user = httplib::Client(printed["palundra"]).Get("/api/v1/user", bearer);
    ASSERT_TRUE(user);
    EXPECT_EQ(nlohmann::json::parse(user->body)["id"], 201);

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}

TEST(Executable, HashesThePasswordReadFromStandardInput) {
    ChildProcess hasher({"--hash-password"});
    ASSERT_TRUE(hasher.Started());
    hasher.Write("una clave larga\n");
    std::string hash = hasher.ReadLine();
    EXPECT_EQ(hasher.Wait(), 0);
    EXPECT_TRUE(VerifyPassword(hash, "una clave larga")) << hash;
}

class ExecutableUsageError : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ExecutableUsageError, ExitsWithStatusTwo) {
    ChildProcess server(GetParam());
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(server.Wait(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ExecutableUsageError,
    ::testing::Values(std::vector<std::string>{},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--verbose", "1"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--morvel-port", "70000"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--fault", "sync:explode"},
                      std::vector<std::string>{"--accounts"}));

TEST(Executable, RefusesAnUnreadableAccountsFile) {
    ChildProcess server({"--accounts", "/nonexistent/accounts.json"});
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(server.Wait(), 1);
}

}  // namespace
}  // namespace evalserver
