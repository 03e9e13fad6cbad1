#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

// The components of one kind that are enabled right now, kept in the order in which the
// components were created (T::CreationIndex()), so that every walk over them is the same
// from run to run whatever order they were enabled in.
template <class T>
class EnabledList {
public:
    void Add(T* item) {
        auto at = std::lower_bound(_items.begin(), _items.end(), item, [](const T* a, const T* b) {
            return a->CreationIndex() < b->CreationIndex();
        });
        if (at != _items.end() && *at == item) return;
        _items.insert(at, item);
    }
    void Remove(T* item) { std::erase(_items, item); }
    bool Contains(const T* item) const { return std::find(_items.begin(), _items.end(), item) != _items.end(); }
    const std::vector<T*>& Items() const { return _items; }

private:
    std::vector<T*> _items;
};

// Hands out increasing creation indices (shared by every kind, so indices never repeat).
inline std::uint64_t NextCreationIndex() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace engine
