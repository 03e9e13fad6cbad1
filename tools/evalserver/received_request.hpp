#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace evalserver {

// One field of a posted form. Text fields have no file name; file parts of a multipart
// form carry the file name and content type the client gave.
struct FormField {
    std::string name;
    std::string value;
    std::string fileName;
    std::string contentType;
};

// A request as it reached the server, kept so tests can check what a client sent.
struct ReceivedRequest {
    std::string platform;  // the platform whose port it arrived on
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;               // the raw body; empty for multipart forms (see fields)
    std::vector<FormField> fields;  // form fields in the order they were sent

    // Header value by case-insensitive name; empty when absent.
    std::string Header(std::string_view name) const;
    // First form field of that name, or null.
    const FormField* Field(std::string_view name) const;
};

// Splits an application/x-www-form-urlencoded body into its fields, in order, decoding
// "+" and percent escapes. A malformed escape is kept as it stands.
std::vector<FormField> ParseUrlEncodedForm(std::string_view body);

}  // namespace evalserver
