#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.hpp"

namespace engine {

// Parses JSON text into a Value, keeping members in the order they are written. Nothing
// (with a one-line reason naming the line and column) when the text is not valid JSON.
std::optional<Value> ParseJson(std::string_view text, std::string& error);

}  // namespace engine
