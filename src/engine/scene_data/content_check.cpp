#include "engine/scene_data/content_check.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/scene_data/scene_loader.hpp"

namespace engine {
namespace {

// Names of the .json files of a folder, sorted; none when the folder is absent.
std::vector<std::string> DataFileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

ContentIssues ContentCheck::Run() const {
    ContentIssues issues;
    std::error_code ec;
    if (!std::filesystem::is_directory(_contentDir, ec)) {
        issues.push_back({_contentDir, "", "no such content folder"});
        return issues;
    }
    // With an engine running, awakes are held back and dropped with the checked objects.
    const bool engine = Engine::Exists();
    if (engine) Engine::Instance().BeginDeferAwake();
    {
        SceneLoader loader(_contentDir);
        for (const auto& name : DataFileNames(std::filesystem::path(_contentDir) / "scenes"))
            loader.CheckScene(name, issues);
        for (const auto& name : DataFileNames(std::filesystem::path(_contentDir) / "templates"))
            loader.CheckTemplateFile(name, issues);
    }
    if (engine) Engine::Instance().EndDeferAwake();
    return issues;
}

}  // namespace engine
