#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.hpp"

namespace engine {

// Parses JSON text into a Value, keeping members in the order they are written (a member
// written twice keeps its first place and its last value). Nothing, with a one-line
// reason, when the engine's JSON reader refuses the text (see ReadJsonEvents: invalid
// JSON with its line and column, nesting deeper than k_JsonMaxDepth).
std::optional<Value> ParseJson(std::string_view text, std::string& error);

// Compact JSON text of a value: members in order, no whitespace, whole numbers without
// a fraction, texts escaped as AppendJsonString does.
void AppendJson(std::string& out, const Value& value);
std::string ToJson(const Value& value);

}  // namespace engine
