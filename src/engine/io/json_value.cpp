#include "engine/io/json_value.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/io/json_reader.hpp"
#include "engine/io/json_text.hpp"

namespace engine {
namespace {

// Builds a Value from the reader's events.
class ValueBuilder : public JsonEvents {
public:
    bool Null() override { return Add(nullptr); }
    bool Boolean(bool value) override { return Add(value); }
    bool Integer(std::int64_t value) override { return Add(static_cast<double>(value)); }
    bool Unsigned(std::uint64_t value) override { return Add(static_cast<double>(value)); }
    bool Number(double value) override { return Add(value); }
    bool Text(std::string& text) override { return Add(std::move(text)); }
    bool BeginObject() override {
        _open.emplace_back();
        _open.back().isObject = true;
        return true;
    }
    bool Key(std::string& key) override {
        Container& object = _open.back();
        object.slot = object.SlotOf(std::move(key));
        return true;
    }
    bool EndObject() override { return Close(std::move(_open.back().members)); }
    bool BeginList() override {
        _open.emplace_back();
        return true;
    }
    bool EndList() override { return Close(std::move(_open.back().items)); }

    Value Take() { return std::move(_root); }

private:
    struct Container {
        bool isObject = false;
        Value::Array items;
        Value::Members members;
        std::size_t slot = 0;  // member the next value goes to
        // Member positions by name, once an object has enough members for a linear
        // search to cost more than the map.
        std::unordered_map<std::string, std::size_t> index;

        std::size_t SlotOf(std::string key) {
            constexpr std::size_t k_LinearSearchUpTo = 16;
            if (index.empty() && members.size() < k_LinearSearchUpTo) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (members[i].first == key) return i;
            } else {
                if (index.empty())
                    for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
                auto [it, added] = index.emplace(key, members.size());
                if (!added) return it->second;
            }
            members.emplace_back(std::move(key), nullptr);
            return members.size() - 1;
        }
    };

    // Values are built where they go from what they hold rather than moved in from a
    // temporary Value: optimising g++ 12 loses track of which alternative a temporary
    // variant moved into a growing vector holds, and warns (falsely) that it is read
    // uninitialized.
    template <class Content>
    bool Add(Content&& content) {
        if (_open.empty()) {
            _root = Value(std::forward<Content>(content));
        } else if (Container& parent = _open.back(); parent.isObject) {
            parent.members[parent.slot].second = Value(std::forward<Content>(content));
        } else {
            parent.items.emplace_back(std::forward<Content>(content));
        }
        return true;
    }

    // `content` lives in the container being closed, so it is taken out first.
    template <class Content>
    bool Close(Content&& content) {
        Content closed = std::move(content);
        _open.pop_back();
        return Add(std::move(closed));
    }

    std::vector<Container> _open;
    Value _root;
};

}  // namespace

std::optional<Value> ParseJson(std::string_view text, std::string& error) {
    ValueBuilder builder;
    if (!ReadJsonEvents(text, builder, error)) return std::nullopt;
    return builder.Take();
}

void AppendJson(std::string& out, const Value& value) {
    if (value.IsNull()) {
        out += "null";
    } else if (value.IsBool()) {
        out += value.AsBool() ? "true" : "false";
    } else if (value.IsNumber()) {
        AppendJsonNumber(out, value.AsNumber());
    } else if (value.IsString()) {
        AppendJsonString(out, value.AsString());
    } else if (value.IsArray()) {
        out += '[';
        bool first = true;
        for (const Value& item : value.AsArray()) {
            if (!first) out += ',';
            first = false;
            AppendJson(out, item);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.AsObject()) {
            if (!first) out += ',';
            first = false;
            AppendJsonString(out, key);
            out += ':';
            AppendJson(out, item);
        }
        out += '}';
    }
}

std::string ToJson(const Value& value) {
    std::string out;
    AppendJson(out, value);
    return out;
}

}  // namespace engine
