/*
 * Runs the content check on altered views of the app's content and expects a single, specific
 * problem from each. A ContentVariant builds a temporary content folder out of links, leaves out a
 * scene or rewrites Boot.json, and then starts the check from the scene "Boot". The table in the
 * test pairs each alteration with the message it must cause, so a change to the wording of the
 * check has to be made here as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene_data/content_check.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The app's content seen through links, with one scene file left out or one changed, so a
// case costs no copy of the assets.
class ContentVariant {
public:
    // Empty arguments switch an alteration off: no scene file has an empty name, and an empty
    // bootReplace leaves Boot.json as a link like the others.
    ContentVariant(const std::string& withoutScene, const std::string& bootReplace, const std::string& bootWith) {
        const fs::path source = SEMILLA_CONTENT_DIR;
        // The scenes folder must be a real one, because a link to it would show every scene and
        // leave no way to drop or change a single file.
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), _dir / entry.path().filename());
        fs::create_directory(_dir / "scenes");
        for (const auto& entry : fs::directory_iterator(source / "scenes")) {
            const std::string name = entry.path().stem().string();
            if (name == withoutScene) continue;
            if (name == "Boot" && !bootReplace.empty()) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                const std::string boot = text.str();
                const std::size_t at = boot.find(bootReplace);
                EXPECT_NE(at, std::string::npos) << bootReplace;
                // The edited text goes into a new file in the temporary folder; writing through a
                // link would change the app's own Boot.json. Only the first match is replaced.
                std::ofstream(_dir / "scenes" / "Boot.json") << std::string(boot).replace(at, bootReplace.size(), bootWith);
                continue;
            }
            fs::create_symlink(entry.path(), _dir / "scenes" / entry.path().filename());
        }
    }

    std::vector<std::string> Check() const {
        std::vector<std::string> lines;
        for (const auto& issue : engine::ContentCheck(_dir.Str(), {"Boot"}).Run()) lines.push_back(issue.ToString());
        return lines;
    }

private:
    testing_support::TempDir _dir;
};

struct Case {
    const char* label;
    std::string withoutScene;
    std::string bootReplace, bootWith;
    std::string expected;  // the one problem reported, after the content folder's name
};

TEST(FlowScenesCheckTest, EverySceneTheFlowCanOpenMustExist) {
    const std::string gameManager = "/scenes/Boot.json: objects/PersistentManagers/components/GameManager: ";
    const std::vector<Case> cases = {
        {"a scene of the orders", "Patterns", "", "",
         gameManager + "it may load the scene \"Patterns\", which has no file scenes/Patterns.json"},
        {"the sign-in", "Login", "", "", gameManager + "it may load the scene \"Login\", which has no file scenes/Login.json"},
        {"the video scene", "VideoScene", "", "",
         gameManager + "it may load the scene \"VideoScene\", which has no file scenes/VideoScene.json"},
        {"an order that cannot be played", "", R"("StartVideo", "Math_Market")", R"("StartVideo", "EndTest", "Math_Market")",
         gameManager + "the section order of Math cannot be played: StartVideo at position 0 must be followed by a "
                       "section that has a scene"},
        {"the first scene", "Boot", "", "", ": no scene file scenes/Boot.json for the first scene"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = ContentVariant(c.withoutScene, c.bootReplace, c.bootWith).Check();
        // Exactly one line is required, so an alteration that sets off follow-on problems fails
        // too. The assertion also has to stop the test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1u) << c.label << ": " << testing::PrintToString(lines);
        // A search is used instead of equality because the line starts with the name of the
        // content folder, which is temporary.
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.label << ": " << lines[0];
    }
}

}  // namespace
