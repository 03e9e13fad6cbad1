/*
 * Turns an object description into a prototype tree once, and into a new tree for each copy,
 * through one shared build step. While the prototype is built, the templates its fields look up
 * are recorded; copies later resolve names from that record alone, so they don't need the original
 * lookup. A copy goes under the given parent, else into the active scene, else into a static scene
 * when no engine exists.
 */
#include "engine/scene_data/template_data.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

namespace engine {
namespace {

// Where copies go when there is neither a parent nor a running engine with a scene.
Scene& DetachedScene() {
    static Scene scene("Detached");
    return scene;
}

}  // namespace

TemplateData::TemplateData(const Value& description, std::string file, BuildServices services)
    : _description(description), _file(std::move(file)), _services(std::move(services)) {
    const Value* name = _description.Find("name");
    _name = name && name->IsString() ? name->AsString() : "";
}

std::shared_ptr<const TemplateData> TemplateData::Build(const Value& description, std::string file,
                                                        BuildServices services, const TemplateLookup& templates,
                                                        ContentIssues& issues) {
    std::shared_ptr<TemplateData> data(new TemplateData(description, std::move(file), std::move(services)));
    // The holder is inactive, so the prototype's behaviours never awake.
    data->_holder = std::make_unique<GameObject>("Templates");
    // Set before the tree is built, since a behaviour added under an active holder could awake at
    // once.
    data->_holder->SetActive(false);
    TemplateLookup recording = [&data, &templates](const std::string& name, std::string& error) {
        auto found = templates(name, error);
        if (found) data->_nested[name] = found;
        return found;
    };
    // The tree hangs under the holder, which lives as long as the data, so the raw prototype
    // pointer stays valid.
    GameObject& holder = *data->_holder;
    data->_prototype = &data->BuildTree(
        recording, [&holder](const std::string& name) -> GameObject& { return holder.CreateChild(name); }, issues);
    return data;
}

GameObject& TemplateData::BuildTree(const TemplateLookup& templates, const ObjectBuilder::Create& create,
                                    ContentIssues& issues) const {
    ObjectBuilder builder(_services, templates, _file, issues);
    GameObject* root = builder.Build(_description, "templates", create);
    // A description that gives no object still gets a bare root, so callers can rely on the
    // returned reference.
    if (!root) return create(_name.empty() ? "UnnamedTemplate" : _name);
    // Resolved only after the whole tree exists, because a field may refer to an object built
    // later than its own.
    builder.ResolveReferences([root](const std::string& path) { return FindInside(*root, path); });
    return *root;
}

GameObject& TemplateData::Instantiate(Vec2 position, GameObject* parent) const {
    // Awakes wait until the copy is whole and its references point into it.
    const bool defer = Engine::Exists();
    if (defer) Engine::Instance().BeginDeferAwake();
    ContentIssues issues;
    GameObject& copy = BuildTree([this](const std::string& name, std::string& error) { return Nested(name, error); },
                                 [parent](const std::string& name) -> GameObject& { return CreatePlaced(name, parent); },
                                 issues);
    // Placed before the deferral ends, so behaviours that awake then already see the copy's
    // position.
    copy.SetPosition(position);
    if (defer) Engine::Instance().EndDeferAwake();
    LogIssues(issues);
    return copy;
}

std::shared_ptr<const TemplateData> TemplateData::Nested(const std::string& name, std::string& error) const {
    auto found = _nested.find(name);
    if (found != _nested.end()) return found->second;
    error = "no template \"" + name + "\"";
    return nullptr;
}

GameObject* TemplateData::FindInside(GameObject& root, const std::string& path) {
    if (path.empty() || path == ".") return &root;
    return root.FindChild(path);
}

GameObject& TemplateData::CreatePlaced(const std::string& name, GameObject* parent) {
    if (parent) return parent->CreateChild(name);
    if (Engine::Exists()) return Engine::Instance().Scenes().ActiveScene().CreateObject(name);
    Log::Error("A copy of template \"" + name + "\" was made with neither a parent nor a running engine");
    return DetachedScene().CreateObject(name);
}

}  // namespace engine
