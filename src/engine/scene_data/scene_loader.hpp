#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/scene_data/content_issue.hpp"
#include "engine/scene_data/object_builder.hpp"

namespace engine {

class AssetCache;
class FieldOverrides;

// A scene that a component of a checked scene may load while the app runs.
struct SceneReference {
    std::string file;  // the checked scene's file, as issues name it
    std::string path;  // the component, as issues name it
    std::string scene;
};

// Builds scenes from the scene files of a content folder:
//   content/scenes/<Name>.json = {"objects": [object, ...], "templates": [object, ...]}
// (objects as ObjectBuilder describes them), and templates from content/templates/<Name>.json
// (one object). References resolve once the whole scene is built; launch overrides are
// applied to every component they name. Template files and assets are loaded once.
class SceneLoader {
public:
    explicit SceneLoader(std::string contentDir);
    SceneLoader(std::string contentDir, FieldOverrides overrides);
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // Builds the scene named `name`. Null when its file is missing or broken; problems
    // inside it leave the faulty parts out and go to `issues`. Behaviours are not awoken
    // here: the scene manager defers that until the scene is active.
    std::unique_ptr<Scene> Load(const std::string& name, ContentIssues& issues);
    // The same, with the problems logged as errors.
    std::unique_ptr<Scene> Load(const std::string& name);
    // For SceneManager::SetSource; the loader must outlive the scene manager's use of it.
    SceneSource Source();

    // Builds the scene and every template it declares, reporting problems only, those that
    // the scene's components find in their own content included.
    void CheckScene(const std::string& name, ContentIssues& issues);
    // The same, also gathering the scenes its components may load.
    void CheckScene(const std::string& name, ContentIssues& issues, std::vector<SceneReference>& scenesItLoads);
    // Builds the template file content/templates/<name>.json, reporting problems only.
    void CheckTemplateFile(const std::string& name, ContentIssues& issues);

    AssetCache& Assets() { return *_services.assets; }
    const std::string& ContentDir() const { return _contentDir; }

private:
    class SceneTemplates;

    std::unique_ptr<Scene> Build(const std::string& name, ContentIssues& issues, bool buildAllTemplates);
    std::optional<Value> ReadDataFile(const std::string& relativePath, ContentIssues& issues) const;
    std::shared_ptr<const TemplateData> FileTemplate(const std::string& name, std::string& error,
                                                     ContentIssues& issues);
    std::string Label(const std::string& relativePath) const;

    std::string _contentDir;
    BuildServices _services;
    std::map<std::string, std::shared_ptr<const TemplateData>> _fileTemplates;
    std::set<std::string> _fileTemplatesBuilding;
};

}  // namespace engine
