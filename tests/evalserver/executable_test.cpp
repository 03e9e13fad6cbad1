/*
 * Runs the built evalserver as a child process and checks what shows from outside: printed URLs,
 * HTTP answers, limits, the reaction to SIGTERM and exit statuses. The serving tests share one
 * path: ServerArguments asks for free ports, ChildProcess starts the program, ReadPrintedUrls
 * learns the addresses, and HTTP or raw clients connect to them. The URLs have to be read before a
 * client is made, since the ports are known only from that output. Bad arguments must give status
 * 2 and an unreadable accounts file 1.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "accounts.hpp"
#include "test_helpers.hpp"

namespace evalserver {
namespace {

using testing::PortOf;
using testing::RawClient;
using testing::SlowClient;
using testing::TempDir;

// The evalserver executable as a child process, with its standard input and output on pipes.
class ChildProcess {
public:
    // Takes the vector by value, because argv needs writable pointers that stay valid until execv
    // replaces the process.
    explicit ChildProcess(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            // The child has to drop its copy of the write end, or it would never see the end of
            // its own standard input after the parent closes its side.
            close(input[1]);
            close(output[0]);
            std::vector<char*> argv{const_cast<char*>(EVALSERVER_EXECUTABLE)};
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(EVALSERVER_EXECUTABLE, argv.data());
            // Reached only when execv fails. _exit skips the test program's exit handlers and
            // buffered output, which fork copied; the failure shows as status 127 from Wait, not
            // through Started.
            _exit(127);
        }
        close(input[0]);
        // With the parent's write end left open, ReadLine would block instead of meeting the end
        // of output once the child is gone.
        close(output[1]);
        _input = input[1];
        _output = fdopen(output[0], "r");
    }

    ~ChildProcess() {
        // Covers a test that left early through a failed ASSERT. The pid check matters because
        // kill with -1 signals every process it may, and _waited keeps a reaped pid, perhaps
        // reused by then, from being signalled.
        if (_pid > 0 && !_waited) {
            kill(_pid, SIGKILL);
            Wait();
        }
        CloseInput();
        if (_output) fclose(_output);
    }

    bool Started() const { return _pid > 0 && _output; }

    // Works once per child: it closes the pipe afterwards so that a reader waiting for the end of
    // input can go on. A partial write counts as a test failure and is not resumed.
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
        // A child killed by SIGTERM gives -1 here, so a test that expects 0 after Signal(SIGTERM)
        // shows that the server handled the signal and exited by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void CloseInput() {
        if (_input >= 0) close(_input);
        // Makes a second call do nothing, as the destructor calls this again after Write.
        _input = -1;
    }

    pid_t _pid = -1;
    int _input = -1;
    FILE* _output = nullptr;
    bool _waited = false;
};

// The example accounts on free ports, with an inbox in `dir` and the given extra flags.
std::vector<std::string> ServerArguments(const TempDir& dir, std::vector<std::string> extra) {
    // Port 0 lets the system pick a free port, so that tests running side by side do not collide.
    std::vector<std::string> arguments{"--accounts",    EVALSERVER_EXAMPLE_ACCOUNTS,
                                       "--inbox",       (dir.Path() / "inbox").string(),
                                       "--morvel-port", "0",
                                       "--palundra-port", "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// The "name: value" lines the server prints on start, by name.
std::map<std::string, std::string> ReadPrintedUrls(ChildProcess& server) {
    std::map<std::string, std::string> printed;
    for (int line = 0; line < 4; ++line) {
        std::string text = server.ReadLine();
        // Splits at the first colon followed by a space, so the colons inside a URL stay in the
        // value.
        auto colon = text.find(": ");
        if (colon == std::string::npos) {
            ADD_FAILURE() << "unexpected output: " << text;
            break;
        }
        printed[text.substr(0, colon)] = text.substr(colon + 2);
    }
    return printed;
}

const std::string k_ResearcherCheck = R"({"email":"investigadora@morvel.example","test_id":1})";

TEST(Executable, PrintsItsUrlsServesTheExampleAccountsAndStopsOnSigterm) {
    TempDir dir;
    // The rule hits the first user request alone: the researcher and token calls before it do not
    // count, the first GET gets 503 and the second is answered normally.
    ChildProcess server(ServerArguments(dir, {"--fault", "user:status=503@1"}));
    ASSERT_TRUE(server.Started());
    auto printed = ReadPrintedUrls(server);
    ASSERT_EQ(printed["morvel"].rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_EQ(printed["palundra"].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(printed["researcher"], printed["morvel"] + "/api/v1/researcher");
    EXPECT_EQ(printed["inbox"], (dir.Path() / "inbox").string());

    auto check = httplib::Client(printed["morvel"]).Post("/api/v1/researcher", k_ResearcherCheck, "application/json");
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

TEST(Executable, AppliesItsBodyReadAndThreadLimits) {
    TempDir dir;
    ChildProcess server(ServerArguments(dir, {"--max-body-mb", "1", "--read-timeout", "0.2", "--threads", "1"}));
    ASSERT_TRUE(server.Started());
    auto printed = ReadPrintedUrls(server);
    const int port = PortOf(printed["morvel"]);

    RawClient oversized(port);
    // Declares 1048577 bytes, one more than the 1 MiB limit (1048576), and sends no body, so the
    // 413 has to come from the header alone.
    ASSERT_TRUE(oversized.Send("POST /api/v1/sanctum/token HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/json\r\nContent-Length: 1048577\r\n\r\n"));
    EXPECT_EQ(oversized.ReadUntilClosed().substr(0, 12), "HTTP/1.1 413");

    // The port's one thread goes to the slow client first; the check waits for its cut-off.
    SlowClient slow(port, "POST /api/v1/sanctum/token HTTP/1.1\r\nHost: 127.0.0.1\r\n", /*drip=*/true);
    auto check = httplib::Client(printed["morvel"]).Post("/api/v1/researcher", k_ResearcherCheck, "application/json");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 200);
    EXPECT_TRUE(slow.ClosedByServer());

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}

TEST(Executable, StopsOnSigtermWhileAClientIsStillSendingItsRequest) {
    TempDir dir;
    // A limit of 600 seconds rules out the read timeout as the reason for the closed connection,
    // which leaves the stop itself.
    ChildProcess server(ServerArguments(dir, {"--read-timeout", "600"}));
    ASSERT_TRUE(server.Started());
    auto printed = ReadPrintedUrls(server);
    SlowClient slow(PortOf(printed["morvel"]), "POST /api/v1/sanctum/token HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                    /*drip=*/true);
    // Served after the slow client, so that one is in the server's hands by then.
    auto check = httplib::Client(printed["morvel"]).Post("/api/v1/researcher", k_ResearcherCheck, "application/json");
    ASSERT_TRUE(check);

    server.Signal(SIGTERM);
    EXPECT_TRUE(slow.ClosedByServer());
    EXPECT_EQ(server.Wait(), 0);
}

TEST(Executable, HashesThePasswordReadFromStandardInput) {
    ChildProcess hasher({"--hash-password"});
    ASSERT_TRUE(hasher.Started());
    // The line break ends the input but is not part of the password: the hash is verified against
    // the text without it.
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

// The middle rows name the accounts file that the serving tests use, so status 2 comes from the
// flag under test: an unknown flag, a port above 65535, an unknown fault, a zero limit or a value
// that is no number. The last row gives a flag without its value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ExecutableUsageError,
    ::testing::Values(std::vector<std::string>{},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--verbose", "1"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--morvel-port", "70000"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--fault", "sync:explode"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--max-body-mb", "0"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--read-timeout", "0"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--write-timeout", "soon"},
                      std::vector<std::string>{"--accounts", EVALSERVER_EXAMPLE_ACCOUNTS, "--threads", "0"},
                      std::vector<std::string>{"--accounts"}),
    [](const auto& info) {
        // Named by the arguments but the accounts file: "accounts_morvelport_70000".
        std::string name;
        for (const std::string& argument : info.param) {
            if (argument == EVALSERVER_EXAMPLE_ACCOUNTS) continue;
            if (!name.empty()) name += '_';
            for (char ch : argument)
                if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        }
        return name.empty() ? std::string("NoArguments") : name;
    });

TEST(Executable, RefusesAnUnreadableAccountsFile) {
    ChildProcess server({"--accounts", "/nonexistent/accounts.json"});
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(server.Wait(), 1);
}

}  // namespace
}  // namespace evalserver
