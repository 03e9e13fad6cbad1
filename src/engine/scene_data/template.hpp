#pragma once

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class TemplateData;

// A handle to a template object of the scene data: an object tree that is copied at a
// position and never changed itself. Set in scene data by the template's name; a scene's
// own "templates" come first, then content/templates/<Name>.json.
class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const TemplateData> data) : _data(std::move(data)) {}

    bool IsSet() const { return _data != nullptr; }
    explicit operator bool() const { return IsSet(); }
    // Empty for an unset handle.
    std::string Name() const;

    // The template built once, inactive and never updated: its components can be read
    // (a spawner reads a drawing's width before making a copy). An unset handle gives an
    // empty object.
    const GameObject& Prototype() const;

    // Builds a fresh copy at world `position`, under `parent` or as a root of the active
    // scene. References inside the copy point into the copy; its behaviours awake once
    // it is whole. The caller owns the copy and destroys it. An unset handle logs an error
    // and gives an empty object, so the caller's bookkeeping stays sound.
    GameObject& Instantiate(Vec2 position, GameObject* parent = nullptr) const;

    bool operator==(const Template& other) const { return _data == other._data; }

private:
    std::shared_ptr<const TemplateData> _data;
};

// A template field: the template's name, or null for none.
template <>
struct FieldCodec<Template> {
    static bool Decode(const Value& v, Template& out, FieldContext& ctx, std::string& error);
};

}  // namespace engine
