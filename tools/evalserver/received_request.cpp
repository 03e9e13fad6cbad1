/*
 * Looks up headers and form fields by a linear scan in which the first match wins, and turns a
 * URL-encoded body into the field list that the lookup reads. Field hands out a pointer into
 * `fields`, which is valid only while that vector is unchanged.
 */
#include "received_request.hpp"

#include <algorithm>
#include <cctype>

namespace evalserver {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string DecodeFormComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. A cut-off "%4" or a bad "%zz" falls to
            // the branch below, which keeps the "%".
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

}  // namespace

std::string ReceivedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringCase(key, name)) return value;
    return {};
}

const FormField* ReceivedRequest::Field(std::string_view name) const {
    for (const auto& field : fields)
        if (field.name == name) return &field;
    return nullptr;
}

// Pairs are split before decoding, so "%26" and "%3D" stay data. "a=b=c" splits at the first "="
// only, "a" gets an empty value, and the empty pair in "a=1&&b=2" is skipped.
std::vector<FormField> ParseUrlEncodedForm(std::string_view body) {
    std::vector<FormField> fields;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        auto equals = pair.find('=');
        FormField field;
        field.name = DecodeFormComponent(pair.substr(0, equals));
        if (equals != std::string_view::npos) field.value = DecodeFormComponent(pair.substr(equals + 1));
        fields.push_back(std::move(field));
    }
    return fields;
}

}  // namespace evalserver
