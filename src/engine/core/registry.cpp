/*
 * Turns scene-data values into points, colours and bound calls, and keeps the process-wide list of
 * component types that scene data can name. Types have to be registered before data naming them is
 * decoded, because a call's component and operation names are checked against the registry at
 * once. The call's target object is filled in later, through the field context, and invoking the
 * call then finds the operation from the live component. Decoders report failure by returning
 * false with a reason in `error`, while a failed invocation is logged.
 */
#include "engine/core/registry.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.hpp"

namespace engine {

bool FieldCodec<Vec2>::Decode(const Value& v, Vec2& out, FieldContext&, std::string& error) {
    if (!v.IsArray() || v.AsArray().size() != 2 || !v.AsArray()[0].IsNumber() || !v.AsArray()[1].IsNumber())
        return (error = "expected a point [x, y]", false);
    out = {static_cast<float>(v.AsArray()[0].AsNumber()), static_cast<float>(v.AsArray()[1].AsNumber())};
    return true;
}

namespace {
// Leaves `out` untouched on failure. "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, and
// alpha keeps its preset 1.
bool ParseHexColor(const std::string& text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float parts[4] = {1, 1, 1, 1};
    // The length check leaves an even number of characters after '#', so text[i + 1] is always in
    // range and k stops at 2 or 3.
    for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        char digits[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long n = std::strtol(digits, &end, 16);
        // Parsing must consume both characters; "G0" stops at the first and is rejected.
        if (end != digits + 2) return false;
        parts[k] = static_cast<float>(n) / 255.0f;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}
}  // namespace

bool FieldCodec<Color>::Decode(const Value& v, Color& out, FieldContext&, std::string& error) {
    if (v.IsString()) {
        if (ParseHexColor(v.AsString(), out)) return true;
        return (error = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + v.AsString() + "\"", false);
    }
    if (v.IsArray() && (v.AsArray().size() == 3 || v.AsArray().size() == 4)) {
        // Alpha starts at 1, so a three-component list gives an opaque colour.
        float parts[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.AsArray().size(); ++i) {
            if (!v.AsArray()[i].IsNumber()) return (error = "colour components must be numbers", false);
            parts[i] = static_cast<float>(v.AsArray()[i].AsNumber());
        }
        out = {parts[0], parts[1], parts[2], parts[3]};
        return true;
    }
    return (error = std::string("expected a colour, got ") + v.KindName(), false);
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view operation) const {
    for (const auto& o : operations)
        if (o.name == operation) return &o;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

// The first registration of a name wins. Adding can reallocate the list, so pointers obtained
// earlier from Find must not be kept across it.
void ComponentRegistry::Add(ComponentType type) {
    if (Find(type.name)) {
        Log::Error("Component type " + type.name + " is registered twice");
        return;
    }
    _types.push_back(std::move(type));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (const auto& t : _types)
        if (t.name == name) return &t;
    return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    for (const auto& t : _types)
        if (t.type == type) return &t;
    return nullptr;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    const ComponentType* type = Find(name);
    if (!type) return nullptr;
    auto component = type->create();
    // Stamps the registered name on the instance, since the factory itself does not know it.
    component->_typeName = type->name;
    return component;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& t : _types) names.push_back(t.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool BoundCall::Invoke() const {
    Component* component = target.Get();
    if (!component) {
        Log::Error("Cannot call " + this->component + "." + operation + ": its target is gone");
        return false;
    }
    // typeid of the dereferenced pointer gives the dynamic type, so the lookup needs that exact
    // class to be registered, not just a base of it.
    const ComponentType* type = ComponentRegistry::Get().Find(std::type_index(typeid(*component)));
    const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
    if (!op) {
        Log::Error("Cannot call " + this->component + "." + operation + ": no such operation");
        return false;
    }
    std::string error;
    if (!op->invoke(*component, argument, error)) {
        Log::Error("Cannot call " + this->component + "." + operation + ": " + error);
        return false;
    }
    return true;
}

bool FieldCodec<BoundCall>::Decode(const Value& v, BoundCall& out, FieldContext& ctx, std::string& error) {
    const Value* target = v.Find("target");
    const Value* component = v.Find("component");
    const Value* operation = v.Find("operation");
    if (!target || !target->IsString() || !component || !component->IsString() || !operation ||
        !operation->IsString())
        return (error = "a call needs \"target\", \"component\" and \"operation\" texts", false);
    const ComponentType* type = ComponentRegistry::Get().Find(component->AsString());
    if (!type) return (error = "unknown component type \"" + component->AsString() + "\"", false);
    if (!type->FindOperation(operation->AsString()))
        return (error = component->AsString() + " has no operation \"" + operation->AsString() + "\"", false);
    out.component = component->AsString();
    out.operation = operation->AsString();
    if (const Value* argument = v.Find("argument")) out.argument = *argument;
    // The deferred step writes through this address, so the BoundCall must stay where it is until
    // references are resolved.
    BoundCall* slot = &out;
    // Copied by value so that the deferred step does not depend on a pointer into the registry's
    // list.
    std::type_index wanted = type->type;
    ctx.DeferReference(target->AsString(), [slot, wanted](GameObject& object, std::string& why) {
        // Takes the first component whose exact type matches; a derived class does not count,
        // which agrees with the lookup in Invoke.
        for (const auto& c : object.Components())
            if (std::type_index(typeid(*c)) == wanted) {
                slot->target = Ref<Component>(c.get());
                return true;
            }
        return (why = "the object has no " + slot->component, false);
    });
    return true;
}

}  // namespace engine
