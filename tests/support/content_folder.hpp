#pragma once

#include <string>

#include "support/temp_dir.hpp"

namespace scene_data_test {

// A scratch content folder: scene and template files written by the test, and the two
// real assets the tests name, copied from the app's content ("sprites/star.png",
// "audio/tap.ogg").
class ContentFolder {
public:
    ContentFolder();

    void Write(const std::string& relativePath, const std::string& text) const;
    void WriteScene(const std::string& name, const std::string& text) const { Write("scenes/" + name + ".json", text); }
    std::string Dir() const { return _dir.Str(); }

private:
    testing_support::TempDir _dir;
};

}  // namespace scene_data_test
