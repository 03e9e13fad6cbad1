/*
 * Ties each UI widget class to the type name that scene data uses for it. The names must match
 * that data exactly, so changing one here breaks scenes that use the old name.
 */
#include "engine/ui/components.hpp"

#include "engine/core/registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace engine {

void RegisterUiComponents() {
    RegisterComponentType<Button>("Button");
    RegisterComponentType<Canvas>("Canvas");
    RegisterComponentType<Dropdown>("Dropdown");
    RegisterComponentType<Image>("Image");
    RegisterComponentType<InputField>("InputField");
    RegisterComponentType<RectTransform>("RectTransform");
    RegisterComponentType<Text>("Text");
}

}  // namespace engine
