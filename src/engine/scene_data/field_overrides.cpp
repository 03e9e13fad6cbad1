/*
 * Parses launch assignments into a list of overrides that object building looks up by component
 * and field. Names are checked against the component registry, so the component types must be
 * registered before Add is called.
 */
#include "engine/scene_data/field_overrides.hpp"

#include "engine/core/registry.hpp"
#include "engine/io/json_value.hpp"

namespace engine {

bool FieldOverrides::Add(std::string_view assignment, std::string& error) {
    auto equals = assignment.find('=');
    // The dot is sought before the first '=' so that dots in the value do not count:
    // "Foo._bar=1.5" has its dot at 3 and its '=' at 8, giving "Foo", "_bar" and "1.5".
    auto dot = assignment.substr(0, equals).find('.');
    if (equals == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 == equals) {
        error = "expected Component.field=value, got \"" + std::string(assignment) + "\"";
        return false;
    }
    std::string component(assignment.substr(0, dot));
    std::string field(assignment.substr(dot + 1, equals - dot - 1));
    std::string text(assignment.substr(equals + 1));

    const ComponentType* type = ComponentRegistry::Get().Find(component);
    if (!type) {
        error = "unknown component type \"" + component + "\"";
        return false;
    }
    if (!type->FindField(field)) {
        error = component + " has no field \"" + field + "\"";
        return false;
    }
    std::string notJson;
    // Text that is not JSON stays text: 12 becomes a number, "12" in quotes a text, and a bare abc
    // a text as well.
    Value value = ParseJson(text, notJson).value_or(Value(text));
    for (auto& entry : _entries)
        if (entry.component == component && entry.field == field) {
            // A repeated assignment replaces the earlier value, so the list holds one entry per
            // component and field.
            entry.value = std::move(value);
            return true;
        }
    _entries.push_back({std::move(component), std::move(field), std::move(value)});
    return true;
}

const Value* FieldOverrides::Find(std::string_view component, std::string_view field) const {
    for (const auto& entry : _entries)
        if (entry.component == component && entry.field == field) return &entry.value;
    return nullptr;
}

}  // namespace engine
