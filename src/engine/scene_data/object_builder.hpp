#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene_data/content_issue.hpp"

namespace engine {

class AssetCache;
class FieldOverrides;
class TemplateData;

// Finds a template by name for a template field; null with a reason when there is none.
using TemplateLookup = std::function<std::shared_ptr<const TemplateData>(const std::string& name, std::string& error)>;

// What every build shares: the asset cache and the launch overrides (may be null).
struct BuildServices {
    std::shared_ptr<AssetCache> assets;
    std::shared_ptr<const FieldOverrides> overrides;
};

// Turns object descriptions of scene data into objects:
//   {"name": "Button", "position": [x, y], "scale": [x, y], "active": true,
//    "components": [{"type": "Button", "_field": value, ...}], "children": [...]}
// Problems are recorded as issues of `file` and building goes on without the faulty part.
// References are gathered and resolved together once the whole tree exists.
class ObjectBuilder final : public FieldContext {
public:
    using Create = std::function<GameObject&(const std::string& name)>;
    using Finder = std::function<GameObject*(const std::string& path)>;

    ObjectBuilder(BuildServices services, TemplateLookup templates, std::string file, ContentIssues& issues);

    // Builds the description, made through `create`, with its components and children.
    // `location` names the list it sits in ("objects", "objects/Canvas/children[2]"...)
    // and prefixes the paths of its issues. Null when the description has no name.
    GameObject* Build(const Value& description, const std::string& location, const Create& create);

    // Resolves the references gathered so far, finding objects through `find`.
    void ResolveReferences(const Finder& find);

    void DeferReference(const std::string& path,
                        std::function<bool(GameObject& target, std::string& error)> assign) override;
    std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path, std::string& error) override;

private:
    struct PendingReference {
        std::string path;
        std::string location;  // of the field that made it
        std::function<bool(GameObject&, std::string&)> assign;
    };

    void BuildComponents(GameObject& object, const Value& list, const std::string& location);
    void BuildComponent(GameObject& object, const Value& description, const std::string& location);
    void SetField(Component& component, const FieldInfo& field, const Value& value, const std::string& location);
    void Report(const std::string& location, std::string message);

    BuildServices _services;
    TemplateLookup _templates;
    std::string _file;
    ContentIssues& _issues;
    std::string _fieldLocation;
    std::vector<PendingReference> _pending;
};

}  // namespace engine
