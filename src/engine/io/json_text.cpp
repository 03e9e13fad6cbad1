/*
 * Appends strings and numbers to the caller's buffer as JSON text, keeping no state between calls.
 * The string writer scans bytes and leaves runs that need no change pending, copying each run in
 * one append when a byte must be escaped or replaced, or the text ends. Numbers are formatted by
 * std::to_chars, which ignores the locale, and whole doubles of moderate size take the integer
 * path.
 */
#include "engine/io/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

constexpr std::string_view k_ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Refuses stray continuation bytes and 0xC0 or 0xC1, which the line above counted as length 2.
    // The size test must precede the loop, which reads up to i + length - 1.
    if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
    return length;
}

// Bytes that are copied as they are: printable ASCII but the quotation mark and the
// reverse solidus.
constexpr std::array<bool, 256> k_Plain = [] {
    std::array<bool, 256> plain{};
    // Bytes from 0x80 up stay false, which sends them to the UTF-8 check.
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char k_Hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plainStart = 0;
    auto flushPlain = [&](std::size_t end) { out.append(text.data() + plainStart, end - plainStart); };
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (k_Plain[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (std::size_t length = Utf8SequenceLength(text, i)) {
                i += length;
                continue;
            }
            flushPlain(i);
            out += k_ReplacementCharacter;
            // Skips one byte only, so the scan resumes right behind it: E2 82 41 gives two
            // replacement characters, then "A".
            plainStart = ++i;
            continue;
        }
        flushPlain(i);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += k_Hex[c >> 4];
                out += k_Hex[c & 0x0F];
        }
        plainStart = ++i;
    }
    flushPlain(text.size());
    out += '"';
}

void AppendJsonInteger(std::string& out, long long value) {
    // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room; it writes
    // no terminating zero, hence the end pointer.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendJsonUnsigned(std::string& out, unsigned long long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendJsonNumber(std::string& out, double value) {
    constexpr double k_ExactWholeNumbers = 9007199254740992.0;  // 2^53
    if (!std::isfinite(value)) {
        out += "null";
    } else if (value == std::floor(value) && std::fabs(value) <= k_ExactWholeNumbers) {
        // The bound checked above keeps this cast in range and exact.
        AppendJsonInteger(out, static_cast<long long>(value));
    } else {
        char digits[32];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr);
    }
}

}  // namespace engine
