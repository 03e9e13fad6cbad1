#include "model/culture_text.hpp"

namespace semilla {
namespace {

// The capital of one code point of the handled blocks; the code point itself otherwise.
char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c == 0x00B5) return 0x039C;                                   // micro sign -> Greek capital mu
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 0x20;  // à..þ, not the division sign
    if (c == 0x00FF) return 0x0178;                                   // ÿ -> Ÿ
    if (c == 0x0131) return U'I';                                     // dotless ı
    if (c == 0x017F) return U'S';                                     // long s
    // Latin Extended-A pairs capital and small letters; the capital is even in the first
    // and third runs and odd in the second and fourth.
    if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
        return (c % 2 == 1) ? c - 1 : c;
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c % 2 == 0) ? c - 1 : c;
    return c;
}

// Every capital of the handled blocks lies below U+0800, so one or two bytes suffice.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string ToUpperCulture(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(UpperOf(lead));
            ++i;
            continue;
        }
        // Only two-byte sequences hold letters of the handled blocks; everything else
        // (longer sequences, stray bytes) is copied unchanged.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < text.size() &&
            IsContinuation(static_cast<unsigned char>(text[i + 1]))) {
            const char32_t c = (static_cast<char32_t>(lead & 0x1F) << 6) |
                               (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            AppendUtf8(out, UpperOf(c));
            i += 2;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace semilla
