#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The deepest nesting of lists and objects a JSON text may have. Deeper texts are refused
// as soon as the reader reaches the limit, before they cost any memory.
inline constexpr int k_JsonMaxDepth = 64;

// What the JSON reader tells its receiver, value by value, in text order. Every call
// returns false to stop reading; the receiver then says why in `error`.
class JsonEvents {
public:
    virtual ~JsonEvents() = default;

    virtual bool Null() = 0;
    virtual bool Boolean(bool value) = 0;
    // A whole number written without fraction or exponent: negative ones as Integer,
    // the others as Unsigned. Other numbers come as Number; all are finite.
    virtual bool Integer(std::int64_t value) = 0;
    virtual bool Unsigned(std::uint64_t value) = 0;
    virtual bool Number(double value) = 0;
    // The text may be moved from.
    virtual bool Text(std::string& text) = 0;
    virtual bool BeginObject() = 0;
    virtual bool Key(std::string& key) = 0;
    virtual bool EndObject() = 0;
    virtual bool BeginList() = 0;
    virtual bool EndList() = 0;

    std::string error;
};

// The one JSON reader of the engine: reads one JSON text (RFC 8259, UTF-8, nothing but
// whitespace after the value) and reports it to `events`. False, with a one-line reason,
// when the text is not valid JSON (the reason names the line and column), nests deeper
// than k_JsonMaxDepth, holds a number too large for a double, or the receiver stopped.
bool ReadJsonEvents(std::string_view text, JsonEvents& events, std::string& error);

}  // namespace engine
