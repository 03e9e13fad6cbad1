#pragma once

// Reading answers from parsed JSON, and compact writing of parsed JSON. Include only
// from .cpp files: it brings in the JSON library.

#include <nlohmann/json.hpp>
#include <string>

#include "model/answer.hpp"

namespace semilla {

// Reads an answer object; members it lacks keep their defaults. False, with the reason,
// when the value is not an answer object.
bool AnswerFromJson(const nlohmann::ordered_json& value, Answer& answer, std::string& error);

// Compact text, non-ASCII characters as themselves; invalid UTF-8 becomes U+FFFD
// instead of failing.
std::string DumpCompact(const nlohmann::ordered_json& value);

}  // namespace semilla
