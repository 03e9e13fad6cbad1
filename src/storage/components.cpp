/*
 * Registers the database component's type, DBHandler, under its own class name.
 */
#include "storage/components.hpp"

#include "engine/core/registry.hpp"
#include "storage/db_handler.hpp"

namespace semilla {

void RegisterStorageComponents() {
    engine::RegisterComponentType<DBHandler>("DBHandler");
}

}  // namespace semilla
