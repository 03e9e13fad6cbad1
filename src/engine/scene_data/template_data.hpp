#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/value.hpp"
#include "engine/scene_data/content_issue.hpp"
#include "engine/scene_data/object_builder.hpp"

namespace engine {

// A template: its description, the prototype built from it (kept under an inactive
// holder, so it never awakes and is never updated) and the templates its fields name.
// Copies are built afresh from the description, so the prototype is never touched.
class TemplateData {
public:
    // Builds the template and its prototype; problems go to `issues` under `file`.
    // `templates` finds the templates that its fields name.
    static std::shared_ptr<const TemplateData> Build(const Value& description, std::string file,
                                                     BuildServices services, const TemplateLookup& templates,
                                                     ContentIssues& issues);

    const std::string& Name() const { return _name; }
    const GameObject& Prototype() const { return *_prototype; }
    GameObject& Instantiate(Vec2 position, GameObject* parent) const;

    // Paths in a template start below its root; "." (or "") is the root itself.
    static GameObject* FindInside(GameObject& root, const std::string& path);
    // A new object under `parent`, or a root of the active scene.
    static GameObject& CreatePlaced(const std::string& name, GameObject* parent);

private:
    TemplateData(const Value& description, std::string file, BuildServices services);
    GameObject& BuildTree(const TemplateLookup& templates, const ObjectBuilder::Create& create,
                          ContentIssues& issues) const;
    std::shared_ptr<const TemplateData> Nested(const std::string& name, std::string& error) const;

    Value _description;
    std::string _name;
    std::string _file;
    BuildServices _services;
    std::map<std::string, std::shared_ptr<const TemplateData>> _nested;
    std::unique_ptr<GameObject> _holder;
    GameObject* _prototype = nullptr;
};

}  // namespace engine
