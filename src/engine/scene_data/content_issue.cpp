/*
 * Turns an issue into one line of text for the log, dropping the path part when it is empty.
 */
#include "engine/scene_data/content_issue.hpp"

#include "engine/core/log.hpp"

namespace engine {

std::string ContentIssue::ToString() const {
    std::string text = file + ": ";
    if (!path.empty()) text += path + ": ";
    return text + message;
}

void LogIssues(const ContentIssues& issues) {
    for (const auto& issue : issues) Log::Error(issue.ToString());
}

}  // namespace engine
