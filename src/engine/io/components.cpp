/*
 * Registers the SqlConnection component type under the name scene data uses.
 */
#include "engine/io/components.hpp"

#include "engine/core/registry.hpp"
#include "engine/io/sql.hpp"

namespace engine {

void RegisterIoComponents() {
    RegisterComponentType<SqlConnection>("SqlConnection");
}

}  // namespace engine
