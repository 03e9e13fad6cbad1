/*
 * Writes a scratch content folder of WAV clips, sprites and a JSON scene, then runs the question
 * worlds from it and looks at the result. The constructor writes the clips and tells the engine
 * where scenes come from; a test then writes the Worlds scene, starts an evaluation and opens the
 * scene, in that order. The JSON helpers refer to each other's objects by name, so a name changed
 * in one place must change in the others. The later methods find the live question through the
 * spawner, touch its options, step until a state is reached and read the stored row back.
 */
#include "support/worlds_fixture.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/camera.hpp"
#include "engine/io/sql.hpp"
#include "model/assessments_storage.hpp"
#include "model/global_data.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_spawner.hpp"

namespace worlds_test {
namespace {

using Json = nlohmann::ordered_json;
using semilla::Sections;

// A mono 16-bit WAV of `seconds` of a quiet constant tone.
void WriteWav(const std::filesystem::path& path, float seconds) {
    constexpr std::uint32_t k_Rate = 8000;
    // Adding 0.5 rounds to the nearest frame instead of cutting off a product that falls just
    // short. For 0.4 s this gives 3200 frames and so 6400 data bytes.
    const auto frames = static_cast<std::uint32_t>(seconds * k_Rate + 0.5f);
    const std::uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the number as it lies in memory. WAV fields are little-endian, so this
    // needs a little-endian host.
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36. With 6400 data bytes the field holds 6436.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(k_Rate);
    // Bytes per second: 8000 frames of one 2-byte sample are 16000. The next two fields, bytes per
    // frame and bits per sample, must agree with it.
    u32(k_Rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) u16(1000);
}

// A copy of the app's sample sprite (128 pixels square) drawn `units` world units wide.
void WriteSprite(const std::filesystem::path& path, float units) {
    // Throws if `path` exists already or its folder does not, so each sprite is written once into
    // a folder made beforehand.
    std::filesystem::copy_file(std::filesystem::path(SEMILLA_CONTENT_DIR) / "sprites/sample_star.png", path);
    // The side file sets the drawn size: 2 units give 128 / 2 = 64 pixels per unit, 1 unit gives
    // 128.
    std::ofstream(path.string() + ".json") << Json{{"pixelsPerUnit", 128.0f / units}}.dump();
}

void WriteJson(const std::filesystem::path& path, const Json& value) {
    // An ofstream does not create folders, so "scenes" has to exist before the file is opened.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << value.dump(2);
}

// The target and component must match the object "Spawner" that WriteWorldsScene puts in the
// scene, as the buttons reach it by these names.
Json Call(const char* operation) {
    return {{"target", "Spawner"}, {"component", "QuestionSpawner"}, {"operation", operation}};
}

// One `anchor` serves as both anchors and the pivot, so the element's own corner is pinned to the
// same corner of the canvas. Anchor {1, 1} with position {-20, -20} puts its top right corner 20
// units in from the canvas's top right. `extra` is an array of further components and may be
// empty.
Json UiElement(const std::string& name, Json anchor, Json position, bool active, Json extra) {
    Json components = Json::array({{{"type", "RectTransform"},
                                    {"_anchorMin", anchor},
                                    {"_anchorMax", anchor},
                                    {"_pivot", anchor},
                                    {"_anchoredPosition", position},
                                    {"_sizeDelta", {120, 120}}},
                                   {{"type", "Image"}, {"_sprite", "sprites/card.png"}}});
    for (auto& component : extra) components.push_back(component);
    return {{"name", name}, {"active", active}, {"components", components}};
}

// An animator that idles by rising one unit over a second and holds there, and moves on a loop.
Json AvatarAnimator() {
    // Avatars and animated options share these states. The option tests compare against the names
    // "Idle" and "Move", so renaming one here breaks them.
    return {{"type", "Animator"},
            {"_initialState", "Move"},
            {"_states",
             {{{"name", "Idle"},
               {"frames", {"sprites/card.png"}},
               {"loop", false},
               {"positionKeys", {{{"time", 0}, {"value", {0, 0}}}, {{"time", 1}, {"value", {0, 1}}}}}},
              {{"name", "Move"}, {"frames", {"sprites/card.png"}}, {"loop", true}}}}};
}

Json Background(const std::string& name) {
    // Lays the parts side by side, one layer width apart: "Far" has parts at x 0 and 20, "Near" at
    // 0, 16 and 32.
    auto layer = [](const std::string& layerName, float speed, float width, int parts) {
        // Starting from an explicit array keeps a layer without parts at [] where a default Json
        // would stay null.
        Json children = Json::array();
        Json paths = Json::array();
        for (int i = 0; i < parts; ++i) {
            const std::string part = "Part" + std::to_string(i);
            children.push_back({{"name", part},
                                {"position", {width * static_cast<float>(i), 2}},
                                {"components", {{{"type", "SpriteRenderer"}, {"_sprite", "sprites/board.png"}}}}});
            // The path starts at the background's root, not at the layer, so it carries the
            // layer's name: "Far/Part0".
            paths.push_back(layerName + "/" + part);
        }
        return Json{
            {"name", layerName},
            {"components",
             {{{"type", "ParallaxLayer"}, {"scrollSpeed", speed}, {"layerWidth", width}, {"layerParts", paths}}}},
            {"children", children}};
    };
    // The controller's list repeats the names of the two children built below and has to stay in
    // step with them.
    return {{"name", name},
            {"components", {{{"type", "ParallaxController"}, {"layers", {"Far", "Near"}}}}},
            {"children", {layer("Far", 0.5f, 20, 2), layer("Near", 1.5f, 16, 3)}}};
}

// The renderer and the animator sit on the child "Body", 2 units right of and above the root. The
// root itself has no components, just the name by which the avatar spawner's fields refer to it.
Json Avatar(const std::string& name) {
    return {{"name", name},
            {"children",
             {{{"name", "Body"},
               {"position", {2, 2}},
               {"components",
                {{{"type", "SpriteRenderer"}, {"_sprite", "sprites/card.png"}},
                 AvatarAnimator(),
                 {{"type", "AnimationHandler"}}}}}}}};
}

const char* OptionType(OptionKind kind) {
    // There is no default case, so a compiler that checks switches can point out a new kind that
    // is not handled. Presenting leaves the switch and gets the return below, which also gives
    // every path a value.
    switch (kind) {
        case OptionKind::Plain: return "QuestionOption";
        case OptionKind::Animated: return "QuestionOptionWithAnimation";
        case OptionKind::Presenting: break;
    }
    return "QuestionOptionWithPresentation";
}

// The spawner's list and the template itself both take their name from here, which is what ties
// them together. Section and number must therefore be unique within a scene: two specs that agree
// in both would give two templates of one name.
std::string TemplateName(const QuestionSpec& question) {
    return "Q_" + engine::EnumName(question.section) + "_" + std::to_string(question.number);
}

// Builds the question as a root with a "Board" child and one child per option. The Question
// component points to them by child name, and to the AudioSource beside it by ".".
Json QuestionTemplate(const QuestionSpec& question) {
    // The board sprite is 1 unit wide, so scaling it by `width` makes it that many units wide; the
    // default of 10 gives 10 units.
    Json children = Json::array({{{"name", "Board"},
                                  {"position", {0, 1.5}},
                                  {"scale", {question.width, 3}},
                                  {"components", {{{"type", "SpriteRenderer"}, {"_sprite", "sprites/board.png"}}}}}});
    Json options = Json::array();
    for (int number = 1; number <= question.options; ++number) {
        const std::string name = "Option" + std::to_string(number);
        Json option = {{"type", OptionType(question.kind)}, {"OptionNumber", number}};
        if (question.kind == OptionKind::Presenting) option["_audioClip"] = "audio/word.wav";
        Json components =
            Json::array({{{"type", "SpriteRenderer"}, {"_sprite", "sprites/card.png"}, {"_sortingOrder", 2}},
                         {{"type", "BoxCollider2D"}, {"_size", {2, 2}}},
                         option});
        if (question.kind == OptionKind::Animated) {
            components.push_back(AvatarAnimator());
            components.push_back({{"type", "AnimationHandler"}});
        }
        // Centres the row on x 0. Three options have their middle at 2 and land on -3, 0 and 3;
        // four have it at 2.5 and land on -4.5, -1.5, 1.5 and 4.5. The float division keeps that
        // half. Colliders 2 units wide leave a gap of 1 between neighbours.
        const float x = (static_cast<float>(number) - (static_cast<float>(question.options) + 1) / 2) * 3;
        children.push_back({{"name", name}, {"position", {x, -1}}, {"components", components}});
        options.push_back(name);
    }
    Json source = {{"type", "AudioSource"}, {"_playOnAwake", false}};
    // For an empty instruction the field is left out altogether, not written as an empty path.
    if (!question.instruction.empty()) source["_clip"] = question.instruction;
    return {{"name", TemplateName(question)},
            {"components",
             {{{"type", "Question"},
               {"_mySection", engine::EnumName(question.section)},
               {"_questionNumber", question.number},
               {"_myOptions", options},
               {"_correctAnswers", question.correct},
               {"_shouldWaitForAnswer", question.waits},
               {"_hasMultipleAnswers", question.several},
               {"_visualBounds", "Board"},
               {"_audioSource", "."},
               {"_questionShouldPresentItself", question.presents}},
              source}},
            {"children", children}};
}

const char* ListField(Sections section) {
    switch (section) {
        case Sections::Verbal_Market: return "_verbalMarketQuestions";
        case Sections::Math_Market: return "_mathMarketQuestions";
        case Sections::Verbal_UnderSea: return "_verbalUnderSeaQuestions";
        case Sections::Math_UnderSea: return "_mathUnderSeaQuestions";
        case Sections::Verbal_Space: return "_verbalSpaceQuestions";
        // Math_Space has no case of its own; it and any value not listed above end here.
        default: return "_mathSpaceQuestions";
    }
}

}  // namespace

std::vector<QuestionSpec> WholeSection(Sections section) {
    const semilla::AssessmentsStorage storage;
    std::vector<QuestionSpec> questions;
    // The list is used without a null check, so `section` must be one for which the storage has a
    // list. Fields not set below keep the defaults of QuestionSpec: option 1 correct, waiting,
    // single answer, three plain options.
    for (const semilla::Answer& answer : storage.ListOf(section)->Answers) {
        QuestionSpec question;
        question.section = section;
        question.number = answer.item;
        questions.push_back(question);
    }
    return questions;
}

// Members are built in the order they are declared, so the folder exists before its path is taken,
// and the path before the loader that receives it. The clips come before the Boot scene, which
// names two of them.
WorldsTest::WorldsTest() : _contentDir(_content.Str()), _loader(_contentDir) {
    GetPlatform().SetScreenSize({1600, 1000});
    WriteClips();
    testing_support::WriteBootScene(_content.Path(), "audio/tap.wav", "audio/bell.wav");
    // The lambda keeps `this` and uses _loader, so it must not be called once the fixture's
    // members are gone.
    GetEngine().Scenes().SetSource([this](const std::string& name) -> std::unique_ptr<engine::Scene> {
        // A request for another scene is logged as information and answered with null, so a run
        // can go past the worlds without content for what follows.
        if (name != "Boot" && name != "Worlds") {
            engine::Log::Info("Scene \"" + name + "\" is not opened in these tests");
            return nullptr;
        }
        return _loader.Load(name);
    });
}

void WorldsTest::WriteClips() const {
    // The folders come first, because the writers below open files without creating their parents.
    std::filesystem::create_directories(_content / "audio");
    std::filesystem::create_directories(_content / "sprites");
    // The tap and bell clips last a mere 0.05 s, so a test can step past them quickly and count
    // voices again.
    const std::pair<const char*, float> clips[] = {{"audio/intro_market.wav", k_MarketIntro},
                                                   {"audio/intro_undersea.wav", k_UnderSeaIntro},
                                                   {"audio/intro_space.wav", k_SpaceIntro},
                                                   {"audio/skip_warning.wav", k_SkipWarning},
                                                   {k_InstructionClip, k_Instruction},
                                                   {k_LongInstructionClip, k_LongInstruction},
                                                   {"audio/word.wav", k_Word},
                                                   {"audio/tap.wav", 0.05f},
                                                   {"audio/bell.wav", 0.05f},
                                                   {"audio/music.wav", 2.0f}};
    for (const auto& [path, seconds] : clips) WriteWav(_content / path, seconds);
    // A board 1 unit wide lets its scale stand for its width in units. A card is 2 units wide, as
    // wide as the options' colliders.
    WriteSprite(_content / "sprites/board.png", 1.0f);
    WriteSprite(_content / "sprites/card.png", 2.0f);
}

void WorldsTest::WriteWorldsScene(const SceneSpec& scene) {
    Json spawner = {{"type", "QuestionSpawner"},
                    {"_backgroundCreator", "Background"},
                    {"_avatarSpawner", "Avatar"},
                    {"_replayInstructionsButton", "Canvas/ReplayButton"},
                    {"_dontTouchSkipButtonClip", "audio/skip_warning.wav"}};
    // Without the clips the three fields are missing from the JSON, not present with an empty
    // value.
    if (scene.introClips) {
        spawner["_marketIntroClip"] = "audio/intro_market.wav";
        spawner["_underSeaIntroClip"] = "audio/intro_undersea.wav";
        spawner["_spaceIntroClip"] = "audio/intro_space.wav";
    }
    Json templates =
        Json::array({Background("MarketBackground"), Background("UnderSeaBackground"), Background("SpaceBackground"),
                     Avatar("MarketAvatar"), Avatar("UnderSeaAvatar"), Avatar("SpaceAvatar")});
    for (const QuestionSpec& question : scene.questions) {
        const char* field = ListField(question.section);
        // The first question of a section creates its list, and a section without questions gets
        // no field. Within a list the questions keep the order they have in `scene.questions`.
        if (!spawner.contains(field)) spawner[field] = Json::array();
        spawner[field].push_back(TemplateName(question));
        templates.push_back(QuestionTemplate(question));
    }
    // The reference resolution equals the screen size set in the constructor, so one canvas unit
    // is one pixel.
    Json canvas = {
        {"name", "Canvas"},
        {"components", {{{"type", "Canvas"}, {"_referenceResolution", {1600, 1000}}, {"_matchWidthOrHeight", 0.5}}}},
        {"children",
         {UiElement("ReplayButton", {0, 1}, {20, -20}, false,
                    {{{"type", "Button"}, {"_onClick", {Call("ReplayInstructions")}}}}),
          UiElement("SkipButton", {1, 1}, {-20, -20}, true,
                    {{{"type", "SkipSectionButton"}, {"_eventToTrigger", {Call("SkipSection")}}}}),
          // Over the middle option (world (0, -1) is screen (800, 400)), shown by the tests that need it.
          UiElement("Cover", {0.5, 0.5}, {0, -100}, false, Json::array())}}};
    // The names "Background", "Avatar" and "Spawner" are what the spawner's fields and the button
    // calls point to, and the template fields must match the names in `templates`.
    Json objects = {{{"name", "MainCamera"}, {"components", {{{"type", "Camera"}, {"_orthographicSize", 5}}}}},
                    canvas,
                    {{"name", "Background"},
                     {"components",
                      {{{"type", "BackgroundCreator"},
                        {"_marketBackgroundTemplate", "MarketBackground"},
                        {"_underSeaBackgroundTemplate", "UnderSeaBackground"},
                        {"_spaceBackgroundTemplate", "SpaceBackground"}}}}},
                    {{"name", "Avatar"},
                     {"components",
                      {{{"type", "BoxAvatarSpawner"},
                        {"_marketAvatar", "MarketAvatar"},
                        {"_underSeaAvatar", "UnderSeaAvatar"},
                        {"_spaceAvatar", "SpaceAvatar"}}}}},
                    {{"name", "Music"},
                     {"components",
                      {{{"type", "AudioSource"}, {"_playOnAwake", false}, {"_loop", true}},
                       {{"type", "WorldsMusicController"},
                        {"_marketLoopClip", "audio/music.wav"},
                        {"_underSeaLoopClip", "audio/music.wav"},
                        {"_spaceLoopClip", "audio/music.wav"}}}}},
                    {{"name", "Spawner"}, {"components", {spawner}}}};
    // Templates are stored apart from the scene's objects. The file name has to be the scene's
    // name, which is what the loader is given.
    WriteJson(_content / "scenes/Worlds.json", {{"objects", objects}, {"templates", templates}});
}

void WorldsTest::OpenWorlds() {
    GetEngine().Scenes().LoadScene("Worlds");
    StepFrames(1);
    // A failed ASSERT leaves just this function, so a caller that goes on has to check
    // HasFatalFailure.
    ASSERT_EQ(ActiveScene().Name(), "Worlds");
}

// `first` should belong to Verbal_Market: WriteWorldsScene sorts questions by their own section,
// so another one would land in another list and Verbal_Market would start with its second item.
// Its number must not repeat that of a later question.
void WorldsTest::OpenVerbalMarketWithFirst(const QuestionSpec& first) {
    std::vector<QuestionSpec> questions = WholeSection(Sections::Verbal_Market);
    questions[0] = first;
    // The scene is written before it is requested, and SceneSpec's default leaves the introduction
    // clips set.
    WriteWorldsScene({questions});
    StartEvaluationAt(semilla::EvaluationType::Verbal, Sections::Verbal_Market);
    OpenWorlds();
}

// Looks the spawner up anew in the active scene on each call, so it belongs after OpenWorlds, and
// the reference should not be kept across a scene change.
semilla::QuestionSpawner& WorldsTest::Spawner() {
    engine::GameObject* object = ActiveScene().Find("Spawner");
    semilla::QuestionSpawner* spawner = object ? object->GetComponent<semilla::QuestionSpawner>() : nullptr;
    EXPECT_NE(spawner, nullptr);
    return *spawner;
}

semilla::Question* WorldsTest::Live() { return Spawner().CurrentQuestion(); }

// Goes by the option's number, not its place in the list, and passes over empty entries. Without a
// match the test is marked as failed and the result is null, which callers check or rule out
// beforehand.
semilla::QuestionOption* WorldsTest::OptionOf(semilla::Question& question, int number) {
    for (const auto& option : question.Options())
        if (option && option->OptionNumber() == number) return option.Get();
    ADD_FAILURE() << "the question has no option " << number;
    return nullptr;
}

void WorldsTest::TouchOption(int number) {
    semilla::Question* question = Live();
    ASSERT_NE(question, nullptr) << "no question to answer";
    semilla::QuestionOption* option = OptionOf(*question, number);
    ASSERT_NE(option, nullptr);
    TapWorld(option->GetGameObject().Position());
}

bool WorldsTest::StepUntilOpen(double seconds) {
    return StepUntil(
        [this] {
            semilla::Question* question = Live();
            // The position is compared exactly, so the question must have come to rest at the
            // origin; being near it is not enough.
            if (!question || question->GetGameObject().Position() != engine::Vec2{}) return false;
            for (const auto& option : question->Options())
                if (!option || !option->IsInteractable()) return false;
            return true;
        },
        seconds);
}

bool WorldsTest::StepUntilNextQuestion(double seconds) {
    semilla::Question* before = Live();
    // `before` is compared but never dereferenced, so that question may be destroyed meanwhile. A
    // gap without a question does not end the wait, and if there was none to begin with, the first
    // one to appear does.
    return StepUntil([this, before] { return Live() && Live() != before; }, seconds);
}

std::pair<int, int> WorldsTest::StoredIndexAndStatus() {
    // Opens the database file itself, so the result is what was stored and not what the running
    // evaluation holds in memory.
    auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
    auto rows = database ? database->Query("SELECT evaluationSectionIndex, status FROM EvaluationsData WHERE id = ?",
                                           {engine::SqlValue(RowId())})
                         : std::nullopt;
    // Covers a database that does not open, a query that fails and an id that does not match
    // exactly one row. The failure is not fatal: the caller gets {0, 0} and goes on.
    if (!rows || rows->size() != 1) {
        ADD_FAILURE() << "the evaluation's row cannot be read";
        return {};
    }
    int index = 0;
    int status = 0;
    // Find is dereferenced directly, so the column names here must be the ones in the SELECT.
    engine::detail::FromSqlValue(*rows->front().Find("evaluationSectionIndex"), index);
    engine::detail::FromSqlValue(*rows->front().Find("status"), status);
    return {index, status};
}

}  // namespace worlds_test
