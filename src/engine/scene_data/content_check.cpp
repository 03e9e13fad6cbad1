/*
 * Builds the scenes and template files of a content folder, collects what goes wrong, then
 * compares the scene names that came up with the scene files found. One loader serves the scenes
 * first and the template files after, so a template file already built for a scene comes from its
 * cache and is not reported twice. A missing content folder ends the check at once with a single
 * issue.
 */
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
    // With an error code, an absent folder gives an end iterator instead of an exception, so the
    // loop does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified, so sorting makes reports repeatable; the binary_search in
    // Run needs it too.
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
    const std::vector<std::string> scenes = DataFileNames(std::filesystem::path(_contentDir) / "scenes");
    std::vector<SceneReference> scenesLoaded;
    {
        // Awakes must still be deferred when the loader and the templates it keeps are destroyed,
        // so this scope closes before EndDeferAwake.
        SceneLoader loader(_contentDir);
        for (const auto& name : scenes) loader.CheckScene(name, issues, scenesLoaded);
        for (const auto& name : DataFileNames(std::filesystem::path(_contentDir) / "templates"))
            loader.CheckTemplateFile(name, issues);
    }
    if (engine) Engine::Instance().EndDeferAwake();
    const auto exists = [&scenes](const std::string& name) {
        return std::binary_search(scenes.begin(), scenes.end(), name);
    };
    for (const auto& name : _firstScenes)
        if (!exists(name)) issues.push_back({_contentDir, "", "no scene file scenes/" + name + ".json for the first scene"});
    for (const auto& reference : scenesLoaded)
        if (!exists(reference.scene))
            issues.push_back({reference.file, reference.path,
                              "it may load the scene \"" + reference.scene + "\", which has no file scenes/" +
                                  reference.scene + ".json"});
    return issues;
}

}  // namespace engine
