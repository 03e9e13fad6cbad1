/*
 * Walks an object description, creates the object, its components and then its children, and
 * records problems with their location while carrying on. The builder is also the context of the
 * fields it decodes, which can call back into DeferReference and LoadAsset. A reference may name
 * an object that is not built yet, so references wait in a list until the caller runs
 * ResolveReferences, after its last Build.
 */
#include "engine/scene_data/object_builder.hpp"

#include <typeindex>

#include "engine/scene_data/asset_cache.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/template_data.hpp"

namespace engine {
namespace {

// A key that Build reads must be listed here too, or it would be reported as unknown.
constexpr const char* k_ObjectKeys[] = {"name", "position", "scale", "active", "components", "children"};

bool IsObjectKey(const std::string& key) {
    for (const char* known : k_ObjectKeys)
        if (key == known) return true;
    return false;
}

}  // namespace

ObjectBuilder::ObjectBuilder(BuildServices services, TemplateLookup templates, std::string file,
                             ContentIssues& issues)
    : _services(std::move(services)), _templates(std::move(templates)), _file(std::move(file)), _issues(issues) {}

GameObject* ObjectBuilder::Build(const Value& description, const std::string& location, const Create& create) {
    if (!description.IsObject()) {
        Report(location, std::string("expected an object description, got ") + description.KindName());
        return nullptr;
    }
    const Value* name = description.Find("name");
    // '/' separates names in locations and reference paths, so a name holding one could not be
    // told from two nested objects. The check comes before create, so a refused description leaves
    // no object behind, and its children are left out with it.
    if (!name || !name->IsString() || name->AsString().empty() || name->AsString().find('/') != std::string::npos) {
        Report(location, "an object needs a \"name\" text without '/'; it is left out");
        return nullptr;
    }
    GameObject& object = create(name->AsString());
    const std::string here = location + "/" + name->AsString();

    for (const auto& [key, value] : description.AsObject())
        if (!IsObjectKey(key)) Report(here, "unknown key \"" + key + "\"");

    std::string error;
    Vec2 point;
    if (const Value* position = description.Find("position")) {
        if (FieldCodec<Vec2>::Decode(*position, point, *this, error))
            object.SetLocalPosition(point);
        else
            Report(here + "/position", error);
    }
    if (const Value* scale = description.Find("scale")) {
        if (FieldCodec<Vec2>::Decode(*scale, point, *this, error))
            object.SetLocalScale(point);
        else
            Report(here + "/scale", error);
    }
    // Inactive before any component is added, so nothing of it awakes early.
    if (const Value* active = description.Find("active")) {
        if (active->IsBool())
            object.SetActive(active->AsBool());
        else
            Report(here + "/active", std::string("expected a boolean, got ") + active->KindName());
    }
    if (const Value* components = description.Find("components")) BuildComponents(object, *components, here);
    if (const Value* children = description.Find("children")) {
        if (!children->IsArray()) {
            Report(here + "/children", std::string("expected a list of objects, got ") + children->KindName());
        } else {
            // Children get the parent's path as their location, so Button under Canvas reports as
            // "objects/Canvas/Button". A refused child returns null, which is ignored here, and
            // its siblings are still built.
            for (const Value& node : children->AsArray())
                Build(node, here, [&object](const std::string& childName) -> GameObject& {
                    return object.CreateChild(childName);
                });
        }
    }
    return &object;
}

void ObjectBuilder::BuildComponents(GameObject& object, const Value& list, const std::string& location) {
    if (!list.IsArray()) {
        Report(location + "/components", std::string("expected a list of components, got ") + list.KindName());
        return;
    }
    for (const Value& description : list.AsArray()) BuildComponent(object, description, location + "/components");
}

void ObjectBuilder::BuildComponent(GameObject& object, const Value& description, const std::string& location) {
    const Value* typeName = description.Find("type");
    if (!typeName || !typeName->IsString()) {
        Report(location, "a component needs a \"type\" text; it is left out");
        return;
    }
    const std::string here = location + "/" + typeName->AsString();
    const ComponentType* type = ComponentRegistry::Get().Find(typeName->AsString());
    if (!type) {
        Report(here, "unknown component type \"" + typeName->AsString() + "\"");
        return;
    }
    std::unique_ptr<Component> component = ComponentRegistry::Get().Create(type->name);

    // Fields are set before the component joins its object, so even an Awake that is
    // not deferred sees them. A launch override replaces the file's value outright.
    for (const auto& [key, value] : description.AsObject()) {
        if (key == "type") continue;
        const FieldInfo* field = type->FindField(key);
        if (!field) {
            Report(here + "/" + key, type->name + " has no field \"" + key + "\"");
            continue;
        }
        // The file's value is skipped undecoded, so it raises no issue and leaves no pending
        // reference that could later overwrite the override.
        if (_services.overrides && _services.overrides->Find(type->name, key)) continue;
        SetField(*component, *field, value, here + "/" + key);
    }
    // Overrides are applied whether or not the file sets the field, so a component described by
    // its type alone gets them as well. The suffix in the location tells a bad launch value from a
    // bad file value.
    if (_services.overrides)
        for (const auto& entry : _services.overrides->Entries())
            if (entry.component == type->name)
                if (const FieldInfo* field = type->FindField(entry.field))
                    SetField(*component, *field, entry.value, here + "/" + entry.field + " (set at launch)");

    object.AddComponent(std::move(component));
}

void ObjectBuilder::SetField(Component& component, const FieldInfo& field, const Value& value,
                             const std::string& location) {
    // Set before decode, because a reference deferred during it takes its location from here.
    _fieldLocation = location;
    std::string error;
    if (!field.decode(component, value, *this, error)) Report(location, error);
}

void ObjectBuilder::ResolveReferences(const Finder& find) {
    // The list is emptied before the loop, so a reference deferred by an assign would join a fresh
    // list instead of changing the one being walked. The clear is needed because a moved-from
    // vector has unspecified contents.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& reference : pending) {
        GameObject* target = find(reference.path);
        if (!target) {
            Report(reference.location, "no object \"" + reference.path + "\"");
            continue;
        }
        std::string why;
        if (!reference.assign(*target, why)) Report(reference.location, "\"" + reference.path + "\": " + why);
    }
}

void ObjectBuilder::DeferReference(const std::string& path,
                                   std::function<bool(GameObject& target, std::string& error)> assign) {
    _pending.push_back({path, _fieldLocation, std::move(assign)});
}

std::shared_ptr<void> ObjectBuilder::LoadAsset(std::type_index type, const std::string& path, std::string& error) {
    // Templates come from the lookup and not from the asset cache, so a template field works
    // without a cache.
    if (type == std::type_index(typeid(TemplateData))) {
        if (!_templates) return (error = "templates cannot be named here", nullptr);
        // The cast serves the shared_ptr<void> return type; the template is shared with other
        // fields that name it and has to stay unchanged.
        return std::const_pointer_cast<TemplateData>(_templates(path, error));
    }
    if (!_services.assets) return (error = "assets cannot be named here", nullptr);
    return _services.assets->Load(type, path, error);
}

void ObjectBuilder::Report(const std::string& location, std::string message) {
    _issues.push_back({_file, location, std::move(message)});
}

}  // namespace engine
