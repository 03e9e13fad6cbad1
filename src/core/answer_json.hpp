#pragma once

// JSON conversions of answers, shared by the sources that write or read assessment
// texts. Include only from .cpp files: it brings in the JSON library.

#include <nlohmann/json.hpp>
#include <string>

#include "core/answer.hpp"

namespace semilla {

nlohmann::ordered_json AnswerToJson(const Answer& answer);
// Reads an answer object; members it lacks keep their defaults. False, with the reason,
// when the value is not an answer object.
bool AnswerFromJson(const nlohmann::ordered_json& value, Answer& answer, std::string& error);

// Compact text, non-ASCII characters as themselves; invalid UTF-8 becomes U+FFFD
// instead of failing.
std::string DumpCompact(const nlohmann::ordered_json& value);

}  // namespace semilla
