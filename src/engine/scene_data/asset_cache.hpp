#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace engine {

// Assets named by their path inside the content folder ("sprites/star.png"), each loaded
// once per type and kept for later requests. A loader per asset type turns a file into
// the asset; failures are not kept, so a request after the file is fixed loads it.
class AssetCache {
public:
    // Makes the asset from the file at `file` (a full path), or returns null with a reason.
    template <class A>
    using Loader = std::function<std::shared_ptr<A>(const std::string& file, std::string& error)>;

    explicit AssetCache(std::string contentDir);

    template <class A>
    void SetLoader(Loader<A> load) {
        _loaders[std::type_index(typeid(A))] = [load = std::move(load)](const std::string& file, std::string& error) {
            return std::shared_ptr<void>(load(file, error));
        };
    }

    // The asset of `type` at `contentPath`, or null with a reason naming the file.
    std::shared_ptr<void> Load(std::type_index type, const std::string& contentPath, std::string& error);
    template <class A>
    std::shared_ptr<A> Load(const std::string& contentPath, std::string& error) {
        return std::static_pointer_cast<A>(Load(std::type_index(typeid(A)), contentPath, error));
    }

    const std::string& ContentDir() const { return _contentDir; }

private:
    std::string _contentDir;
    std::map<std::type_index, Loader<void>> _loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> _loaded;
};

}  // namespace engine
