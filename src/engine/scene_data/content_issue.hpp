#pragma once

#include <string>
#include <vector>

namespace engine {

// One problem found in scene data, located by file and by the path of the value inside it.
struct ContentIssue {
    std::string file;     // "content/scenes/Sample.json"
    std::string path;     // "objects/Canvas/Button/components/Button/_onClick"; empty for the whole file
    std::string message;  // "no object \"Canvas/Missing\""

    // "file: path: message".
    std::string ToString() const;
};

using ContentIssues = std::vector<ContentIssue>;

// Writes each issue to the log as an error.
void LogIssues(const ContentIssues& issues);

}  // namespace engine
