#pragma once

#include <cstdio>
#include <string>

namespace semilla {

// Sends the engine log to the terminal and, once a data folder is known, to the file
// semilla.log in it (appended, one time-stamped line per message). Removes its sinks
// when it goes.
class AppLog {
public:
    static constexpr const char* k_FileName = "semilla.log";

    AppLog();
    ~AppLog();
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // False (logged) when the file cannot be opened; the terminal keeps the log then.
    bool OpenFile(const std::string& dataDir);

private:
    int _terminalSink = 0;
    int _fileSink = 0;
    std::FILE* _file = nullptr;
};

}  // namespace semilla
