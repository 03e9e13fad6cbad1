#include "engine/io/json_record.hpp"

#include "engine/io/json_reader.hpp"

namespace engine::json_detail {

const FieldEntry* RecordTable::Find(std::string_view name) const {
    for (std::size_t i = 0; i < count; ++i)
        if (fields[i].name == name) return &fields[i];
    return nullptr;
}

std::string WholeNumberRange(long long min, unsigned long long max) {
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

namespace {

using Shape = ValueType::Shape;

// Reads the events of one JSON text straight into a value of a described type, keeping
// the open records and lists on a stack; nothing but the value itself is built.
class Reader final : public JsonEvents {
public:
    Reader(const ValueType& type, void* value) : _rootType(type), _rootValue(value) {}

    bool Null() override {
        Scalar scalar;
        return OnScalar(scalar, "null");
    }
    bool Boolean(bool value) override {
        Scalar scalar{.kind = Scalar::Kind::Bool, .boolean = value};
        return OnScalar(scalar, value ? "true" : "false");
    }
    bool Integer(std::int64_t value) override {
        Scalar scalar{.kind = Scalar::Kind::Signed, .signedValue = value};
        return OnScalar(scalar, nullptr);
    }
    bool Unsigned(std::uint64_t value) override {
        Scalar scalar{.kind = Scalar::Kind::Unsigned, .unsignedValue = value};
        return OnScalar(scalar, nullptr);
    }
    bool Number(double value) override {
        Scalar scalar{.kind = Scalar::Kind::Number, .number = value};
        return OnScalar(scalar, nullptr);
    }
    bool Text(std::string& text) override {
        Scalar scalar{.kind = Scalar::Kind::Text, .text = &text};
        return OnScalar(scalar, "a text");
    }
    bool BeginObject() override { return OnBegin(Shape::Record); }
    bool BeginList() override { return OnBegin(Shape::List); }
    bool Key(std::string& key) override {
        if (_skipDepth == 0) _open.back().member = _open.back().type->record->Find(key);
        return true;
    }
    bool EndObject() override { return OnEnd(); }
    bool EndList() override { return OnEnd(); }

private:
    // A record or list being read.
    struct Open {
        const ValueType* type;
        void* value;
        const FieldEntry* enteredAs;   // the member whose value this is, or null
        std::size_t elementIndex;     // without a member: its index in the list around it
        const FieldEntry* member = nullptr;  // records: field of the member being read, null to skip it
        std::size_t count = 0;              // lists: elements so far
    };

    // Where the next value goes; null type to skip it.
    struct Target {
        const ValueType* type = nullptr;
        void* value = nullptr;
        const FieldEntry* member = nullptr;
        bool isElement = false;
    };

    Target NextTarget(bool isNull) {
        if (_open.empty()) return {&_rootType, _rootValue};
        Open& around = _open.back();
        if (around.type->shape == Shape::Record) {
            const FieldEntry* member = around.member;
            // Unknown members are skipped; null leaves the field as it is.
            if (!member || isNull) return {};
            return {&member->type(), member->address(around.value), member};
        }
        return {&around.type->element(), nullptr, nullptr, true};
    }

    // The value's place in the text: "verbal_market.Answers[2].item".
    std::string PathOf(const Target& target) const {
        std::string path;
        auto addMember = [&](const FieldEntry& member) {
            if (!path.empty()) path += '.';
            path += member.name;
        };
        for (std::size_t i = 1; i < _open.size(); ++i) {
            if (_open[i].enteredAs) addMember(*_open[i].enteredAs);
            else path += "[" + std::to_string(_open[i].elementIndex) + "]";
        }
        if (target.member) addMember(*target.member);
        else if (target.isElement) path += "[" + std::to_string(_open.back().count) + "]";
        return path;
    }

    bool Refuse(const Target& target, const std::string& found) {
        std::string path = PathOf(target);
        error = (path.empty() ? std::string("the JSON text") : "member \"" + path + "\"") + " must be " +
                target.type->expected() + "; it is " + found;
        return false;
    }

    // A value that does not fit: skipped when its member allows, else the end of reading.
    bool Mismatch(const Target& target, const std::string& found, bool opensContainer) {
        if (target.member && target.member->mismatch == JsonMismatch::Ignore) {
            if (opensContainer) _skipDepth = 1;
            return true;
        }
        return Refuse(target, found);
    }

    void* ElementAddress(Target& target) {
        Open& list = _open.back();
        target.value = list.type->append(list.value);
        return target.value;
    }

    bool OnScalar(Scalar& scalar, const char* found) {
        if (_skipDepth > 0) return true;
        Target target = NextTarget(scalar.kind == Scalar::Kind::Null);
        if (!target.type) return true;
        auto describe = [&] {
            if (found) return std::string(found);
            std::string number;
            if (scalar.kind == Scalar::Kind::Signed) AppendJsonInteger(number, scalar.signedValue);
            else if (scalar.kind == Scalar::Kind::Unsigned) AppendJsonUnsigned(number, scalar.unsignedValue);
            else AppendJsonNumber(number, scalar.number);
            return number;
        };
        if (target.type->shape != Shape::Scalar) return Mismatch(target, describe(), false);
        if (target.isElement) {
            // The element's index is the count so far, so the message names it.
            if (!target.type->store(ElementAddress(target), scalar)) return Refuse(target, describe());
            ++_open.back().count;
            return true;
        }
        return target.type->store(target.value, scalar) || Mismatch(target, describe(), false);
    }

    bool OnBegin(Shape shape) {
        if (_skipDepth > 0) {
            ++_skipDepth;
            return true;
        }
        Target target = NextTarget(false);
        if (!target.type) {
            _skipDepth = 1;
            return true;
        }
        if (target.type->shape != shape) return Mismatch(target, shape == Shape::Record ? "an object" : "a list", true);
        std::size_t index = 0;
        if (target.isElement) {
            index = _open.back().count++;
            ElementAddress(target);
        }
        if (shape == Shape::List) target.type->clear(target.value);
        _open.push_back({target.type, target.value, target.member, index});
        return true;
    }

    bool OnEnd() {
        if (_skipDepth > 0) --_skipDepth;
        else _open.pop_back();
        return true;
    }

    const ValueType& _rootType;
    void* _rootValue;
    std::vector<Open> _open;
    int _skipDepth = 0;  // > 0 while inside a value that is skipped
};

}  // namespace

bool Read(std::string_view text, const ValueType& type, void* value, std::string& error) {
    Reader reader(type, value);
    return ReadJsonEvents(text, reader, error);
}

}  // namespace engine::json_detail
