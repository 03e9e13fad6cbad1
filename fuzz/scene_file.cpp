// The scene-file loader, fed one scene file: loaded as the app loads a scene and checked
// as the content check does (every template it declares built, each component's own
// content check run), with every component type of the app known. The content folder is
// a private temporary one with two small assets ("sprites/star.png", "audio/tap.ogg") and
// one template file ("Star"), so a scene may name them. A scene that does not load must
// say why.

#include "app/components.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "fuzz_support.hpp"
#include "support/content_folder.hpp"

namespace {

constexpr const char* k_SceneName = "Fuzz";

const scene_data_test::ContentFolder& Folder() {
    static const scene_data_test::ContentFolder k_Folder;
    static const bool k_Ready = [] {
        semilla::RegisterAppComponents();
        k_Folder.Write("templates/Star.json", R"({"components": [{"type": "SpriteRenderer", "_sprite": "sprites/star.png"},
                                                             {"type": "BoxCollider2D", "_size": [1, 1]}]})");
        return true;
    }();
    (void)k_Ready;
    return k_Folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SilenceLog();
    const scene_data_test::ContentFolder& folder = Folder();
    folder.WriteScene(k_SceneName, std::string(fuzzing::AsText(data, size)));

    engine::SceneLoader loader(folder.Dir());
    engine::ContentIssues issues;
    const auto scene = loader.Load(k_SceneName, issues);
    fuzzing::Require(scene || !issues.empty(), "a scene that does not load is reported");
    loader.CheckScene(k_SceneName, issues);
    return 0;
}
