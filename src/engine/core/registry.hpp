#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/value.hpp"

namespace engine {

// What a field decoder may ask of the scene being built.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Resolves an object path once the whole scene (or template copy) is built; `assign`
    // returns false, with a reason, when the object found does not fit the field.
    virtual void DeferReference(const std::string& path,
                                std::function<bool(GameObject& target, std::string& error)> assign) = 0;
    // Loads (or takes from the cache) an asset of the given type by its content path.
    virtual std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path, std::string& error) = 0;

    template <class A>
    std::shared_ptr<A> Asset(const std::string& path, std::string& error) {
        return std::static_pointer_cast<A>(LoadAsset(std::type_index(typeid(A)), path, error));
    }
};

// Names of an enumeration's values, for fields set by name in scene data. Specialise
// with a static `Entries()` returning pairs of value and name.
template <class E>
struct EnumTraits;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumTraits<E>::Entries(); };

template <class E>
    requires NamedEnum<E>
std::string EnumName(E value) {
    for (const auto& [v, name] : EnumTraits<E>::Entries())
        if (v == value) return std::string(name);
    return std::to_string(static_cast<long long>(value));
}

// Decodes a scene-data value into a field of type T. Specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static bool Decode(const Value& v, bool& out, FieldContext&, std::string& error) {
        if (!v.IsBool()) return (error = std::string("expected a boolean, got ") + v.KindName(), false);
        out = v.AsBool();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Decode(const Value& v, T& out, FieldContext&, std::string& error) {
        if (!v.IsNumber()) return (error = std::string("expected a number, got ") + v.KindName(), false);
        double n = v.AsNumber();
        if constexpr (std::is_integral_v<T>) {
            if (n != std::floor(n)) return (error = "expected a whole number", false);
            // Powers of two, so the bounds are exact: [-2^digits, 2^digits) for a signed type.
            const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (n < (std::is_signed_v<T> ? -limit : 0.0) || n >= limit)
                return (error = "expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                                " to " + std::to_string(std::numeric_limits<T>::max()),
                        false);
        } else if (std::fabs(n) > static_cast<double>(std::numeric_limits<T>::max())) {
            return (error = "the number is too large for the field", false);
        }
        out = static_cast<T>(n);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Decode(const Value& v, std::string& out, FieldContext&, std::string& error) {
        if (!v.IsString()) return (error = std::string("expected a text, got ") + v.KindName(), false);
        out = v.AsString();
        return true;
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<NamedEnum<E>>> {
    static bool Decode(const Value& v, E& out, FieldContext&, std::string& error) {
        if (v.IsString()) {
            for (const auto& [value, name] : EnumTraits<E>::Entries())
                if (name == v.AsString()) return (out = value, true);
            return (error = "unknown name \"" + v.AsString() + "\"", false);
        }
        return (error = std::string("expected a name, got ") + v.KindName(), false);
    }
};

// A point: [x, y].
template <>
struct FieldCodec<Vec2> {
    static bool Decode(const Value& v, Vec2& out, FieldContext&, std::string& error);
};

// A colour: "#RRGGBB" or "#RRGGBBAA", or [r, g, b] / [r, g, b, a] with components 0-1.
template <>
struct FieldCodec<Color> {
    static bool Decode(const Value& v, Color& out, FieldContext&, std::string& error);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Decode(const Value& v, std::vector<T>& out, FieldContext& ctx, std::string& error) {
        if (!v.IsArray()) return (error = std::string("expected a list, got ") + v.KindName(), false);
        // References in elements resolve later into the list's own storage, so size it first.
        out.clear();
        out.resize(v.AsArray().size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                bool element = false;
                if (!FieldCodec<bool>::Decode(v.AsArray()[i], element, ctx, error))
                    return (error = "[" + std::to_string(i) + "]: " + error, false);
                out[i] = element;
            } else if (!FieldCodec<T>::Decode(v.AsArray()[i], out[i], ctx, error)) {
                return (error = "[" + std::to_string(i) + "]: " + error, false);
            }
        }
        return true;
    }
};

// A reference to another object ("Path/To/Object") or to a component on it.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Decode(const Value& v, Ref<T>& out, FieldContext& ctx, std::string& error) {
        if (v.IsNull()) return (out = Ref<T>(), true);
        if (!v.IsString()) return (error = std::string("expected an object path, got ") + v.KindName(), false);
        Ref<T>* slot = &out;
        ctx.DeferReference(v.AsString(), [slot](GameObject& target, std::string& why) {
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = Ref<T>(&target);
                return true;
            } else {
                T* component = target.GetComponent<T>();
                if (!component) return (why = "the object has no component of the field's type", false);
                *slot = Ref<T>(component);
                return true;
            }
        });
        return true;
    }
};

// An asset by content path ("sprites/star.png").
template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static bool Decode(const Value& v, std::shared_ptr<A>& out, FieldContext& ctx, std::string& error) {
        if (v.IsNull()) return (out.reset(), true);
        if (!v.IsString()) return (error = std::string("expected an asset path, got ") + v.KindName(), false);
        out = ctx.template Asset<A>(v.AsString(), error);
        return out != nullptr;
    }
};

using FieldDecoder = std::function<bool(Component&, const Value&, FieldContext&, std::string& error)>;
using OperationInvoker = std::function<bool(Component&, const Value& argument, std::string& error)>;
// Adds a message for each problem of a built component's content that no single field's
// decoding can tell (a list entry lacking what it needs); the content check places them.
using ContentChecker = std::function<void(const Component&, std::vector<std::string>& problems)>;
using SceneNamer = std::function<std::vector<std::string>(const Component&)>;

struct FieldInfo {
    std::string name;
    FieldDecoder decode;
};

struct OperationInfo {
    std::string name;
    OperationInvoker invoke;
};

struct ComponentType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    ContentChecker checkContent;  // empty for a type without a check of its own
    SceneNamer scenesItLoads;     // empty for a type that loads no scene

    const FieldInfo* FindField(std::string_view field) const;
    const OperationInfo* FindOperation(std::string_view operation) const;
};

// Every component type that scene data can name, with its settable fields and the
// operations that controls (buttons, hold-to-act controls) may call.
class ComponentRegistry {
public:
    static ComponentRegistry& Get();
    void Add(ComponentType type);
    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    std::unique_ptr<Component> Create(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::vector<ComponentType> _types;
};

// Describes one component type; handed to the type's static Describe().
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : _type(type) {}

    template <class F, class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& Field(std::string name, F C::*member) {
        _type.fields.push_back({std::move(name), [member](Component& c, const Value& v, FieldContext& ctx, std::string& error) {
                                    return FieldCodec<F>::Decode(v, static_cast<T&>(c).*member, ctx, error);
                                }});
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& Operation(std::string name, void (C::*fn)()) {
        _type.operations.push_back({std::move(name), [fn](Component& c, const Value&, std::string&) {
                                        (static_cast<T&>(c).*fn)();
                                        return true;
                                    }});
        return *this;
    }

    template <class C, class A>
        requires std::is_base_of_v<C, T>
    TypeBuilder& Operation(std::string name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        _type.operations.push_back({std::move(name), [fn](Component& c, const Value& v, std::string& error) {
                                        Arg argument{};
                                        if (!DecodeArgument(v, argument, error)) return false;
                                        (static_cast<T&>(c).*fn)(argument);
                                        return true;
                                    }});
        return *this;
    }

    // The type's own content check, run by the content check once a scene is built and
    // its references are resolved.
    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& CheckContent(void (C::*fn)(std::vector<std::string>& problems) const) {
        _type.checkContent = [fn](const Component& c, std::vector<std::string>& problems) {
            (static_cast<const T&>(c).*fn)(problems);
        };
        return *this;
    }

    // The scenes a component of this type may load while the app runs; the content check
    // reports each that the content folder lacks.
    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& ScenesItLoads(std::vector<std::string> (C::*fn)() const) {
        _type.scenesItLoads = [fn](const Component& c) { return (static_cast<const T&>(c).*fn)(); };
        return *this;
    }

private:
    template <class Arg>
    static bool DecodeArgument(const Value& v, Arg& out, std::string& error);

    ComponentType& _type;
};

namespace detail {
// Operation arguments are plain values; references and assets are not allowed there.
class NoReferencesContext : public FieldContext {
public:
    void DeferReference(const std::string&, std::function<bool(GameObject&, std::string&)>) override {}
    std::shared_ptr<void> LoadAsset(std::type_index, const std::string&, std::string& error) override {
        error = "operation arguments cannot name assets";
        return nullptr;
    }
};
}  // namespace detail

template <class T>
template <class Arg>
bool TypeBuilder<T>::DecodeArgument(const Value& v, Arg& out, std::string& error) {
    detail::NoReferencesContext ctx;
    return FieldCodec<Arg>::Decode(v, out, ctx, error);
}

// Makes a component type known to scene data under `name`; the type may define
// `static void Describe(engine::TypeBuilder<T>&)` to declare its fields, its operations
// and its own content check.
// Registering the same type again does nothing.
template <class T>
void RegisterComponentType(const char* name) {
    if (ComponentRegistry::Get().Find(std::type_index(typeid(T)))) return;
    ComponentType type;
    type.name = name;
    type.type = std::type_index(typeid(T));
    type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
        TypeBuilder<T> builder(type);
        T::Describe(builder);
    }
    ComponentRegistry::Get().Add(std::move(type));
}

// A call that scene data binds to a control: an operation of a component on an object,
// with an optional argument. {"target": "Canvas/Menu", "component": "MainMenuController",
// "operation": "SetEvaluationInformation", "argument": 1}
struct BoundCall {
    Ref<Component> target;
    std::string component;
    std::string operation;
    Value argument;

    // Calls the operation; logs an error and returns false when it cannot.
    bool Invoke() const;
};

template <>
struct FieldCodec<BoundCall> {
    static bool Decode(const Value& v, BoundCall& out, FieldContext& ctx, std::string& error);
};

}  // namespace engine
