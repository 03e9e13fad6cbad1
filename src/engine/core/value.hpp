#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// A JSON-like value, as scene data hands it to component fields. Light on purpose, so
// that component headers need no JSON library.
class Value {
public:
    using Array = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _data(b) {}
    Value(int n) : _data(static_cast<double>(n)) {}
    Value(double n) : _data(n) {}
    Value(const char* s) : _data(std::string(s)) {}
    Value(std::string s) : _data(std::move(s)) {}
    Value(Array a) : _data(std::move(a)) {}
    Value(Members m) : _data(std::move(m)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(_data); }
    bool IsBool() const { return std::holds_alternative<bool>(_data); }
    bool IsNumber() const { return std::holds_alternative<double>(_data); }
    bool IsString() const { return std::holds_alternative<std::string>(_data); }
    bool IsArray() const { return std::holds_alternative<Array>(_data); }
    bool IsObject() const { return std::holds_alternative<Members>(_data); }

    bool AsBool() const { return std::get<bool>(_data); }
    double AsNumber() const { return std::get<double>(_data); }
    const std::string& AsString() const { return std::get<std::string>(_data); }
    const Array& AsArray() const { return std::get<Array>(_data); }
    const Members& AsObject() const { return std::get<Members>(_data); }

    // Member of an object value, or nullptr.
    const Value* Find(const std::string& key) const;
    // Short description of the kind of value, for error messages ("a string").
    const char* KindName() const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Members> _data;
};

}  // namespace engine
