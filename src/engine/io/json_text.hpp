#pragma once

#include <string>
#include <string_view>

namespace engine {

// Appends `text` as a JSON string, quotes included: quotation mark, reverse solidus and
// control characters escaped, every other character as itself. Bytes that are not UTF-8
// become U+FFFD, so the result always parses.
void AppendJsonString(std::string& out, std::string_view text);

// Appends a whole number in decimal.
void AppendJsonInteger(std::string& out, long long value);

}  // namespace engine
