/*
 * Fills a temporary folder with two copied assets on construction, then adds text files on
 * request, making their parent folders as needed.
 */
#include "support/content_folder.hpp"

#include <filesystem>
#include <fstream>

namespace scene_data_test {

ContentFolder::ContentFolder() {
    const std::filesystem::path content(SEMILLA_CONTENT_DIR);
    std::filesystem::create_directories(_dir / "sprites");
    std::filesystem::create_directories(_dir / "audio");
    std::filesystem::copy_file(content / "sprites/sample_star.png", _dir / "sprites/star.png");
    std::filesystem::copy_file(content / "audio/sfx/tap.ogg", _dir / "audio/tap.ogg");
}

void ContentFolder::Write(const std::string& relativePath, const std::string& text) const {
    const std::filesystem::path path = _dir / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // Write returns.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace scene_data_test
