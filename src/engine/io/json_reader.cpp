#include "engine/io/json_reader.hpp"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// nlohmann's messages start with "[json.exception.parse_error.101] "; the reader wants the rest.
std::string WithoutExceptionTag(const std::string& message) {
    if (message.empty() || message[0] != '[') return message;
    auto end = message.find("] ");
    return end == std::string::npos ? message : message.substr(end + 2);
}

// nlohmann's SAX interface onto JsonEvents, with the depth bound. nlohmann's own parser
// is iterative, so the bound is about what a receiver builds, not about the stack.
class SaxAdapter {
public:
    explicit SaxAdapter(JsonEvents& events) : _events(events) {}

    bool null() { return _events.Null(); }
    bool boolean(bool value) { return _events.Boolean(value); }
    bool number_integer(Json::number_integer_t value) { return _events.Integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return _events.Unsigned(value); }
    // nlohmann refuses numbers beyond a double's range itself ("number overflow").
    bool number_float(Json::number_float_t value, const Json::string_t&) { return _events.Number(value); }
    bool string(Json::string_t& value) { return _events.Text(value); }
    bool binary(Json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Deeper() && _events.BeginObject(); }
    bool key(Json::string_t& value) { return _events.Key(value); }
    bool end_object() {
        --_depth;
        return _events.EndObject();
    }
    bool start_array(std::size_t) { return Deeper() && _events.BeginList(); }
    bool end_array() {
        --_depth;
        return _events.EndList();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return Fail(WithoutExceptionTag(e.what()));
    }

    // Why reading stopped: the adapter's own reason, else the receiver's.
    std::string Reason() const {
        if (!_error.empty()) return _error;
        return _events.error.empty() ? "the JSON text was refused" : _events.error;
    }

private:
    bool Deeper() {
        if (++_depth <= k_JsonMaxDepth) return true;
        return Fail("the JSON text nests lists and objects deeper than " + std::to_string(k_JsonMaxDepth) + " levels");
    }
    bool Fail(std::string reason) {
        _error = std::move(reason);
        return false;
    }

    JsonEvents& _events;
    int _depth = 0;
    std::string _error;
};

}  // namespace

bool ReadJsonEvents(std::string_view text, JsonEvents& events, std::string& error) {
    SaxAdapter adapter(events);
    bool read = false;
    try {
        read = Json::sax_parse(text.begin(), text.end(), &adapter, Json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        // nlohmann reports through parse_error; this is for what it cannot (memory).
        error = WithoutExceptionTag(e.what());
        return false;
    }
    if (!read) error = adapter.Reason();
    return read;
}

}  // namespace engine
