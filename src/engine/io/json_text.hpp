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
void AppendJsonUnsigned(std::string& out, unsigned long long value);

// Appends a number in the shortest form that reads back as the same double: whole
// numbers up to 2^53 without a fraction ("3", not "3.0"). JSON has no infinity or NaN:
// they are written as null.
void AppendJsonNumber(std::string& out, double value);

}  // namespace engine
