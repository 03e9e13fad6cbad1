#pragma once

// JSON records: plain records whose members are described once, in declaration order,
// and written and read with that description.
//
//     struct Answer {
//         std::int32_t item = 0;
//         std::string state;
//         static constexpr auto DescribeJson() {
//             return engine::JsonRecord<Answer>().Field("item", &Answer::item).Field("state", &Answer::state);
//         }
//     };
//     std::string text = engine::ToJson(answer);      // {"item":1,"state":"TEST"}
//     bool read = engine::ReadJson(text, answer, error);
//
// The description is a compile-time value, so writing a record compiles to the same
// appends a hand-written writer makes: one pass, no lookup, no indirect call.
//
// Writing is compact (no whitespace), members in description order, texts escaped as
// AppendJsonString does (bytes that are not UTF-8 become U+FFFD).
//
// Reading starts from the record as it is: members the text lacks, and members whose
// value is null, leave their fields as they are (a new record's defaults); members the
// description does not know are skipped. A member of another kind than its field, or an
// integer out of its field's range, refuses the whole text with one error that names the
// member by its path ("verbal_market.Answers[2].item"), unless its field was described
// with JsonMismatch::Ignore (which spares the member's own kind only, not what is inside
// it). A list member replaces the list; its elements start as new (value-initialised)
// elements. The text is read by the engine's one JSON reader (ReadJsonEvents): invalid
// JSON and nesting deeper than k_JsonMaxDepth are refused before they cost memory. On
// refusal the record may be half read; read into a copy when that matters.
//
// Field types: bool; integers of any width (range-checked on reading; a number with a
// zero fraction such as 2.0 is accepted); float and double; std::string; records (types
// with a DescribeJson); std::vector of any of these but bool.
//
// This header is light (no JSON library); the reading happens in json_record.cpp.

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/io/json_text.hpp"

namespace engine {

template <class T, class... Fields>
class JsonRecord;

// A type that describes its JSON members with `static constexpr auto DescribeJson()`,
// returning its JsonRecord.
template <class T>
concept JsonRecordType = std::is_class_v<T> && requires { T::DescribeJson(); };

// What reading does with a member whose value does not fit its field.
enum class JsonMismatch {
    Refuse,  // the whole text is refused with an error naming the member
    Ignore,  // the member is skipped and its field keeps its value
};

namespace json_detail {

// One scalar JSON value as the reader hands it to a field.
struct Scalar {
    enum class Kind { Null, Bool, Signed, Unsigned, Number, Text };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    double number = 0;
    std::string* text = nullptr;  // may be moved from
};

struct RecordTable;

// How the reader fills a value of one C++ type, without knowing the type.
struct ValueType {
    enum class Shape : unsigned char { Scalar, Record, List };
    Shape shape = Shape::Scalar;
    // What the value must be, for messages: "a text", "a whole number from 0 to 255".
    std::string (*expected)() = nullptr;
    // Scalar: stores the value; false when it is of another kind or out of range.
    bool (*store)(void* value, Scalar& scalar) = nullptr;
    // Record: its members.
    const RecordTable* record = nullptr;
    // List: empties it; appends a new element and gives its address; the element type.
    void (*clear)(void* list) = nullptr;
    void* (*append)(void* list) = nullptr;
    const ValueType& (*element)() = nullptr;
};

// One member of a record type, as the reader sees it.
struct FieldEntry {
    std::string_view name;
    JsonMismatch mismatch;
    const ValueType& (*type)();
    void* (*address)(void* record);  // the field within a record
};

struct RecordTable {
    const FieldEntry* fields;
    std::size_t count;

    // The member of a name, or null.
    const FieldEntry* Find(std::string_view name) const;
};

// Reads `text` into the value at `value` of type `type` (see the top of this header).
bool Read(std::string_view text, const ValueType& type, void* value, std::string& error);

// The message text of an integer range.
std::string WholeNumberRange(long long min, unsigned long long max);

}  // namespace json_detail

// One described member: the field and, ready to append, what precedes its value in the
// text: `{"name":` for the first member of a record, `,"name":` for the others.
template <class T, class F, std::size_t N>
struct JsonField {
    using FieldType = F;
    static constexpr std::size_t k_PrefixLength = N + 3;  // N counts the name's terminating zero

    consteval JsonField(const char (&name)[N], F T::*field, JsonMismatch onMismatch, bool first)
        : member(field), mismatch(onMismatch) {
        prefix[0] = first ? '{' : ',';
        prefix[1] = '"';
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const char c = name[i];
            // Names are written as they are, so they must need no escaping.
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                throw std::invalid_argument("a JSON member name must need no escaping");
            prefix[2 + i] = c;
        }
        prefix[N + 1] = '"';
        prefix[N + 2] = ':';
    }

    constexpr std::string_view Name() const { return {prefix + 2, N - 1}; }

    F T::*member;
    JsonMismatch mismatch;
    char prefix[k_PrefixLength]{};
};

// Writing and reading of one field type. Specialised below for the supported types.
template <class F>
struct JsonCodec;

template <class F>
concept JsonFieldType = requires(std::string& out, const F& value) {
    JsonCodec<F>::Write(out, value);
    { JsonCodec<F>::Type() } -> std::same_as<const json_detail::ValueType&>;
};

// The description of record type T: its members in order, each a JsonField. Built at
// compile time by T::DescribeJson(): JsonRecord<T>().Field("a", &T::a).Field(...).
template <class T, class... Fields>
class JsonRecord {
public:
    constexpr JsonRecord() = default;
    constexpr explicit JsonRecord(std::tuple<Fields...> described) : fields(described) {}

    // The description with one more member: its name in the text and the field that
    // holds it (a field of T or of a base of T).
    template <class F, class C, std::size_t N>
        requires std::is_base_of_v<C, T>
    consteval auto Field(const char (&name)[N], F C::*member, JsonMismatch mismatch = JsonMismatch::Refuse) const {
        static_assert(JsonFieldType<F>, "the field's type cannot be a JSON member (see json_record.hpp)");
        using Added = JsonField<T, F, N>;
        return JsonRecord<T, Fields..., Added>(
            std::tuple_cat(fields, std::tuple<Added>(Added(name, member, mismatch, sizeof...(Fields) == 0))));
    }

    static constexpr std::size_t k_Count = sizeof...(Fields);
    std::tuple<Fields...> fields;
};

namespace json_detail {
template <class T, class Description>
inline constexpr bool k_Describes = false;
template <class T, class... Fields>
inline constexpr bool k_Describes<T, JsonRecord<T, Fields...>> = true;

template <class T>
consteval auto DescriptionOf() {
    constexpr auto description = T::DescribeJson();
    static_assert(k_Describes<T, std::remove_cv_t<decltype(description)>>,
                  "DescribeJson() must return a JsonRecord of its own type");
    return description;
}
}  // namespace json_detail

// The description of a record type, as a compile-time value.
template <JsonRecordType T>
inline constexpr auto k_JsonDescription = json_detail::DescriptionOf<T>();

namespace json_detail {

template <class T, std::size_t I>
void* FieldAddress(void* record) {
    return &(static_cast<T*>(record)->*std::get<I>(k_JsonDescription<T>.fields).member);
}

template <class T, std::size_t... I>
constexpr auto MakeEntries(std::index_sequence<I...>) {
    constexpr const auto& fields = k_JsonDescription<T>.fields;
    return std::array<FieldEntry, sizeof...(I)>{
        FieldEntry{std::get<I>(fields).Name(), std::get<I>(fields).mismatch,
                   &JsonCodec<typename std::tuple_element_t<I, std::remove_cvref_t<decltype(fields)>>::FieldType>::Type,
                   &FieldAddress<T, I>}...};
}

template <class T>
inline constexpr auto k_Entries =
    MakeEntries<T>(std::make_index_sequence<std::remove_cvref_t<decltype(k_JsonDescription<T>)>::k_Count>());

template <class T>
inline constexpr RecordTable k_Table{k_Entries<T>.data(), k_Entries<T>.size()};

template <class T, std::size_t I>
inline void AppendMember(std::string& out, const T& record) {
    constexpr const auto& field = std::get<I>(k_JsonDescription<T>.fields);
    using Field = std::remove_cvref_t<decltype(field)>;
    out.append(field.prefix, Field::k_PrefixLength);
    JsonCodec<typename Field::FieldType>::Write(out, record.*field.member);
}

template <class T, std::size_t... I>
inline void AppendRecord(std::string& out, const T& record, std::index_sequence<I...>) {
    if constexpr (sizeof...(I) == 0) {
        out += "{}";
    } else {
        (AppendMember<T, I>(out, record), ...);
        out += '}';
    }
}

}  // namespace json_detail

template <>
struct JsonCodec<bool> {
    static void Write(std::string& out, bool value) { out += value ? "true" : "false"; }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.expected = &Expected, .store = &Store};
        return type;
    }

private:
    static std::string Expected() { return "true or false"; }
    static bool Store(void* value, json_detail::Scalar& scalar) {
        if (scalar.kind != json_detail::Scalar::Kind::Bool) return false;
        *static_cast<bool*>(value) = scalar.boolean;
        return true;
    }
};

// The integer types a field may have: the standard ones, not bool or the character types.
template <class F>
concept JsonInteger = std::is_integral_v<F> && !std::is_same_v<F, bool> && !std::is_same_v<F, char> &&
                      !std::is_same_v<F, wchar_t> && !std::is_same_v<F, char8_t> &&
                      !std::is_same_v<F, char16_t> && !std::is_same_v<F, char32_t>;

template <JsonInteger F>
struct JsonCodec<F> {
    static void Write(std::string& out, F value) {
        if constexpr (std::is_signed_v<F>)
            AppendJsonInteger(out, value);
        else
            AppendJsonUnsigned(out, value);
    }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.expected = &Expected, .store = &Store};
        return type;
    }

private:
    static std::string Expected() {
        return json_detail::WholeNumberRange(static_cast<long long>(std::numeric_limits<F>::min()),
                                             static_cast<unsigned long long>(std::numeric_limits<F>::max()));
    }
    static bool Store(void* value, json_detail::Scalar& scalar) {
        F& out = *static_cast<F*>(value);
        using Kind = json_detail::Scalar::Kind;
        if (scalar.kind == Kind::Signed) {
            if (!std::in_range<F>(scalar.signedValue)) return false;
            out = static_cast<F>(scalar.signedValue);
            return true;
        }
        if (scalar.kind == Kind::Unsigned) {
            if (!std::in_range<F>(scalar.unsignedValue)) return false;
            out = static_cast<F>(scalar.unsignedValue);
            return true;
        }
        if (scalar.kind == Kind::Number) {
            // Exact powers of two, so the comparison is exact: [-2^digits, 2^digits).
            const double limit = std::ldexp(1.0, std::numeric_limits<F>::digits);
            const double lowest = std::is_signed_v<F> ? -limit : 0.0;
            const double n = scalar.number;
            if (n != std::floor(n) || n < lowest || n >= limit) return false;
            out = static_cast<F>(n);
            return true;
        }
        return false;
    }
};

template <class F>
    requires std::is_floating_point_v<F>
struct JsonCodec<F> {
    static void Write(std::string& out, F value) { AppendJsonNumber(out, static_cast<double>(value)); }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.expected = &Expected, .store = &Store};
        return type;
    }

private:
    static std::string Expected() { return "a number"; }
    static bool Store(void* value, json_detail::Scalar& scalar) {
        using Kind = json_detail::Scalar::Kind;
        double n = 0;
        if (scalar.kind == Kind::Number) n = scalar.number;
        else if (scalar.kind == Kind::Signed) n = static_cast<double>(scalar.signedValue);
        else if (scalar.kind == Kind::Unsigned) n = static_cast<double>(scalar.unsignedValue);
        else return false;
        if (std::fabs(n) > static_cast<double>(std::numeric_limits<F>::max())) return false;
        *static_cast<F*>(value) = static_cast<F>(n);
        return true;
    }
};

template <>
struct JsonCodec<std::string> {
    static void Write(std::string& out, const std::string& value) { AppendJsonString(out, value); }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.expected = &Expected, .store = &Store};
        return type;
    }

private:
    static std::string Expected() { return "a text"; }
    static bool Store(void* value, json_detail::Scalar& scalar) {
        if (scalar.kind != json_detail::Scalar::Kind::Text) return false;
        *static_cast<std::string*>(value) = std::move(*scalar.text);
        return true;
    }
};

template <JsonRecordType R>
struct JsonCodec<R> {
    static void Write(std::string& out, const R& value) {
        json_detail::AppendRecord(
            out, value, std::make_index_sequence<std::remove_cvref_t<decltype(k_JsonDescription<R>)>::k_Count>());
    }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.shape = json_detail::ValueType::Shape::Record,
                                                     .expected = &Expected,
                                                     .record = &json_detail::k_Table<R>};
        return type;
    }

private:
    static std::string Expected() { return "an object"; }
};

template <class E>
    requires(!std::is_same_v<E, bool>)
struct JsonCodec<std::vector<E>> {
    static void Write(std::string& out, const std::vector<E>& list) {
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ',';
            JsonCodec<E>::Write(out, list[i]);
        }
        out += ']';
    }
    static const json_detail::ValueType& Type() {
        static constexpr json_detail::ValueType type{.shape = json_detail::ValueType::Shape::List,
                                                     .expected = &Expected,
                                                     .clear = &Clear,
                                                     .append = &Append,
                                                     .element = &JsonCodec<E>::Type};
        return type;
    }

private:
    static std::string Expected() { return "a list"; }
    static void Clear(void* list) { static_cast<std::vector<E>*>(list)->clear(); }
    static void* Append(void* list) { return &static_cast<std::vector<E>*>(list)->emplace_back(); }
};

// Appends the compact JSON text of a record (or of any field type: a list of records, a text).
template <JsonFieldType F>
void AppendJson(std::string& out, const F& value) {
    JsonCodec<F>::Write(out, value);
}

template <JsonFieldType F>
std::string ToJson(const F& value) {
    std::string out;
    JsonCodec<F>::Write(out, value);
    return out;
}

// Reads a JSON text into a record (or any field type), as the top of this header says.
// False, with one line saying why, when the text is refused.
template <JsonFieldType F>
bool ReadJson(std::string_view text, F& value, std::string& error) {
    return json_detail::Read(text, JsonCodec<F>::Type(), &value, error);
}

}  // namespace engine
