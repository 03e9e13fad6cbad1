#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.hpp"

namespace engine {

// Field values given at launch ("WebRequestManager._morvelUrl=http://127.0.0.1:8081")
// that replace what the scene data sets, on every component of that type in every scene
// and template copy built afterwards.
class FieldOverrides {
public:
    struct Entry {
        std::string component;
        std::string field;
        Value value;
    };

    // Takes "Component.field=value"; the value is read as JSON when it is JSON, else as a
    // text. False, with the reason, when the assignment has not that shape or names a
    // component type or field that does not exist.
    bool Add(std::string_view assignment, std::string& error);

    // The override for a field, or nullptr.
    const Value* Find(std::string_view component, std::string_view field) const;
    const std::vector<Entry>& Entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

}  // namespace engine
