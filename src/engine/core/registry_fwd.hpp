#pragma once

// For headers that only declare `static void Describe(engine::TypeBuilder<T>&)`: the
// registry itself (registry.hpp) is needed only where the description is written.
namespace engine {
template <class T>
class TypeBuilder;
}  // namespace engine
