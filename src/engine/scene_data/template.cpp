/*
 * Forwards a template handle's calls to the shared data behind it and supplies an empty object
 * when there is none, so callers get a valid reference either way. A scene field becomes a handle
 * by asking the field context for the named template.
 */
#include "engine/scene_data/template.hpp"

#include "engine/core/log.hpp"
#include "engine/scene_data/template_data.hpp"

namespace engine {

std::string Template::Name() const { return _data ? _data->Name() : std::string(); }

const GameObject& Template::Prototype() const {
    if (_data) return _data->Prototype();
    static const GameObject empty("EmptyTemplate");
    Log::Error("The prototype of an unset template was read");
    return empty;
}

GameObject& Template::Instantiate(Vec2 position, GameObject* parent) const {
    if (_data) return _data->Instantiate(position, parent);
    Log::Error("An unset template was instantiated; an empty object stands in for the copy");
    GameObject& placeholder = TemplateData::CreatePlaced("EmptyTemplate", parent);
    placeholder.SetPosition(position);
    return placeholder;
}

bool FieldCodec<Template>::Decode(const Value& v, Template& out, FieldContext& ctx, std::string& error) {
    // Null succeeds with an unset handle; a wrong kind or a failed lookup returns false and leaves
    // `out` as it was.
    if (v.IsNull()) return (out = Template(), true);
    if (!v.IsString()) return (error = std::string("expected a template name, got ") + v.KindName(), false);
    auto data = ctx.Asset<TemplateData>(v.AsString(), error);
    if (!data) return false;
    out = Template(std::move(data));
    return true;
}

}  // namespace engine
