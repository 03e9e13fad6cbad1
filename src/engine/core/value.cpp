/*
 * Looks up object members and names value kinds for messages.
 */
#include "engine/core/value.hpp"

namespace engine {

// The search is linear, so the first of several members with the same key wins.
const Value* Value::Find(const std::string& key) const {
    if (!IsObject()) return nullptr;
    for (const auto& [name, value] : AsObject())
        if (name == key) return &value;
    return nullptr;
}

const char* Value::KindName() const {
    if (IsNull()) return "null";
    if (IsBool()) return "a boolean";
    if (IsNumber()) return "a number";
    if (IsString()) return "a string";
    if (IsArray()) return "a list";
    return "an object";
}

}  // namespace engine
