/*
 * Converts JSON text into the engine's Value by parsing it with nlohmann's library and copying the
 * tree node by node. Parse errors arrive as exceptions and leave as an empty result with a
 * shortened message.
 */
#include "engine/scene_data/json_value.hpp"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

Value ToValue(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
        // Integers become doubles too, so whole numbers beyond 2^53 lose exactness:
        // 9007199254740993 is read as 9007199254740992.
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return Value(json.get<double>());
        case nlohmann::json::value_t::string: return Value(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            Value::Array items;
            items.reserve(json.size());
            for (const auto& item : json) items.push_back(ToValue(item));
            return Value(std::move(items));
        }
        case nlohmann::json::value_t::object: {
            Value::Members members;
            members.reserve(json.size());
            for (const auto& [key, item] : json.items()) members.emplace_back(key, ToValue(item));
            return Value(std::move(members));
        }
        // A JSON null lands here and becomes a default Value.
        default: return Value();
    }
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the reader wants the rest.
std::string WithoutExceptionTag(const std::string& message) {
    if (message.empty() || message[0] != '[') return message;
    auto end = message.find("] ");
    // The 2 skips the "] " that was found.
    return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

std::optional<Value> ParseJson(std::string_view text, std::string& error) {
    try {
        // ordered_json keeps members as written; plain nlohmann::json would sort them by key.
        return ToValue(nlohmann::ordered_json::parse(text.begin(), text.end()));
    } catch (const nlohmann::json::exception& e) {
        error = WithoutExceptionTag(e.what());
        return std::nullopt;
    }
}

}  // namespace engine
