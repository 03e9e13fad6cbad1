/*
 * Builds the step lists that carry an evaluation from a given point to its end, out of JSON
 * fragments and the section orders in the first scene. Load reads everything up front: the shared
 * fragments, then for each type its order and, through ReadFragmentsOf, the videos and sections
 * that order needs. A missing fragment is thus reported at loading, and composing never touches
 * the disk. ToTheEnd joins the pieces according to the progress, and AddSection chooses which
 * plays of a section go in. FragmentReader carries the scripts folder and the caller's error
 * string through the loading.
 */
#include "evaluation_script.hpp"

#include <fstream>

namespace chaos {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The section orders are fields of the GameManager on the app's first scene.
constexpr const char* k_FirstScene = "scenes/Boot.json";

std::optional<Json> ReadJson(const fs::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The last argument turns exceptions off, so malformed text gives a discarded value, which the
    // next test turns into an error message.
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        error = file.string() + ": not JSON";
        return std::nullopt;
    }
    return json;
}

std::optional<Steps> ReadSteps(const fs::path& file, std::string& error) {
    auto steps = ReadJson(file, error);
    if (steps && !steps->is_array()) {
        error = file.string() + ": not a list of steps";
        return std::nullopt;
    }
    return steps;
}

void Append(Steps& steps, const Steps& more) { steps.insert(steps.end(), more.begin(), more.end()); }

// The list that `json` holds under `name`; an empty one when it holds none there.
const Json& ListAt(const Json& json, const char* name) {
    // Static, because the function returns a reference that must outlive the call.
    static const Json k_None = Json::array();
    const auto found = json.find(name);
    return found != json.end() && found->is_array() ? *found : k_None;
}

// The GameManager component of the first scene, or null.
const Json* GameManagerOf(const Json& scene) {
    for (const Json& object : ListAt(scene, "objects"))
        for (const Json& component : ListAt(object, "components"))
            if (component.value("type", "") == "GameManager") return &component;
    return nullptr;
}

}  // namespace

// Reads what a member of the plan names, a fragment under the scripts folder.
class FragmentReader {
public:
    FragmentReader(fs::path scriptsDir, std::string& error) : _dir(std::move(scriptsDir)), _error(error) {}

    // Within this class `Steps` means this method, so the type has to be written as chaos::Steps.
    bool Steps(const Json& plan, const char* member, chaos::Steps& into) {
        // The const operator[] requires an existing key, so contains must be tested first.
        if (!plan.contains(member) || !plan[member].is_string())
            return Fail(std::string("no fragment named for ") + member);
        return Read(plan[member].get<std::string>(), into);
    }

    bool Read(const std::string& name, chaos::Steps& into) {
        auto steps = ReadSteps(_dir / name, _error);
        if (!steps) return false;
        into = std::move(*steps);
        return true;
    }

    std::optional<Json> Object(const std::string& name) {
        auto json = ReadJson(_dir / name, _error);
        if (json && !json->is_object()) {
            _error = name + ": not an object";
            return std::nullopt;
        }
        return json;
    }

    bool Fail(std::string error) {
        _error = std::move(error);
        return false;
    }

private:
    fs::path _dir;
    // Refers to the string passed to Load, so a failure noted here reaches Load's caller without
    // being copied along.
    std::string& _error;
};

std::optional<EvaluationScript> EvaluationScript::Load(const fs::path& scriptsDir, const fs::path& contentDir,
                                                       std::string& error) {
    FragmentReader read(scriptsDir, error);
    auto plan = read.Object("whole/plan.json");
    auto boot = ReadJson(contentDir / k_FirstScene, error);
    if (!plan || !boot) return std::nullopt;
    const Json* gameManager = GameManagerOf(*boot);
    if (!gameManager) {
        error = (contentDir / k_FirstScene).string() + ": no GameManager";
        return std::nullopt;
    }
    EvaluationScript script;
    // Stops at the first fragment that fails, so `error` describes that one.
    if (!read.Steps(*plan, "signIn", script._signIn) || !read.Steps(*plan, "childForm", script._childForm) ||
        !read.Steps(*plan, "resume", script._resume) || !read.Steps(*plan, "finished", script._finished) ||
        !read.Steps(*plan, "sync", script._sync))
        return std::nullopt;
    script._videoSteps = plan->value("videoSteps", std::set<std::string>{});
    // Kept in a named variable because items() only refers to the JSON it walks, which must live
    // as long as the loop.
    const Json types = plan->value("types", Json::object());
    for (const auto& [name, entry] : types.items()) {
        Type& type = script._types[name];
        const std::string field = entry.value("orderField", "");
        if (!gameManager->contains(field) || !(*gameManager)[field].is_array()) {
            error = "the GameManager of " + std::string(k_FirstScene) + " has no order " + field + " for " + name;
            return std::nullopt;
        }
        // The order, `videosBefore` and `_videoSteps` must all be filled in before
        // ReadFragmentsOf, which decides from them what to read.
        type.order = (*gameManager)[field].get<std::vector<std::string>>();
        type.videosBefore = entry.value("videosBefore", std::set<std::string>{});
        if (!read.Steps(entry, "choose", type.choose) || !script.ReadFragmentsOf(type, read)) return std::nullopt;
    }
    if (script._types.empty()) {
        error = "whole/plan.json names no evaluation type";
        return std::nullopt;
    }
    return script;
}

bool EvaluationScript::ReadFragmentsOf(const Type& type, FragmentReader& read) {
    for (const std::string& section : type.order) {
        const bool video = _videoSteps.count(section) || type.videosBefore.count(section);
        // The count is tested before operator[] creates the entry, so a video that several types
        // share is read once. An entry left by a failed read does no harm, since Load then drops
        // the whole script.
        if (video && !_videos.count(section) && !read.Read("whole/videos/" + section + ".json", _videos[section]))
            return false;
        // A video step has no section fragment, and a section already read for another type is not
        // read again.
        if (_videoSteps.count(section) || _sections.count(section)) continue;
        auto fragment = read.Object("whole/sections/" + section + ".json");
        if (!fragment) return false;
        Section& played = _sections[section];
        played.enter = fragment->value("enter", Json::array());
        played.steps = fragment->value("steps", Json::array());
        played.askedAgainWhenResumed = fragment->value("askedAgainWhenResumed", false);
        // A fragment without an "items" list leaves `plays` empty, which is how AddSection
        // recognises a section to be played through its `steps`.
        for (const Json& item : ListAt(*fragment, "items"))
            played.plays.push_back({item.value("item", 0), item.value("steps", Json::array())});
    }
    return true;
}

std::vector<std::string> EvaluationScript::Types() const {
    std::vector<std::string> types;
    for (const auto& [name, type] : _types) types.push_back(name);
    return types;
}

const std::vector<std::string>& EvaluationScript::Order(const std::string& type) const { return _types.at(type).order; }

Steps EvaluationScript::ToTheEnd(const std::string& typeName, const Progress& progress) const {
    // Throws std::out_of_range for a type that Load didn't find in the plan.
    const Type& type = _types.at(typeName);
    Steps steps = Steps::array();
    if (!progress.signedIn) Append(steps, _signIn);
    std::size_t from = 0;
    bool resuming = false;
    switch (progress.row) {
        case Progress::Row::None:
            Append(steps, _childForm);
            Append(steps, type.choose);
            break;
        case Progress::Row::Unfinished:
            Append(steps, _resume);
            // A negative index becomes 0 before the cast, which would otherwise turn -1 into a
            // huge number and skip every section. An index past the end of the order leaves just
            // the resumption and the finish.
            from = static_cast<std::size_t>(std::max(progress.sectionIndex, 0));
            resuming = true;
            break;
        case Progress::Row::Finished:
        case Progress::Row::Synced:
            // Nothing is left to play, so the result holds the sign-in at most.
            return steps;
    }
    for (std::size_t i = from; i < type.order.size(); ++i) {
        const std::string& section = type.order[i];
        // True for the first section after a resumption only. With the order A, B, C, videos
        // before B and C, and index 1, the steps are the resumption, B without its video, the
        // video of C, C, and the finish.
        const bool resumedHere = resuming && i == from;
        // A resumed evaluation opens its section's scene directly; a video step is the video itself.
        if (_videoSteps.count(section) || (!resumedHere && type.videosBefore.count(section)))
            Append(steps, _videos.at(section));
        if (_videoSteps.count(section)) continue;
        static const std::set<int> k_NoneAnswered;
        const auto answered = progress.answered.find(section);
        // Null and an empty set differ: null asks for every play of the section, while an empty
        // set means resumed with nothing answered, which takes one play for each item. The empty
        // set is static because its address is passed on.
        AddSection(steps, section,
                   !resumedHere                          ? nullptr
                   : answered == progress.answered.end() ? &k_NoneAnswered
                                                         : &answered->second);
    }
    Append(steps, _finished);
    return steps;
}

// Every play of the section, or with `answered` the last play of each other item in item
// order; a resumed section with every item answered hands back at once and plays nothing.
// A section that asks its items again when resumed is played whole.
void EvaluationScript::AddSection(Steps& steps, const std::string& name, const std::set<int>* answered) const {
    const Section& section = _sections.at(name);
    if (section.plays.empty()) {
        Append(steps, section.enter);
        Append(steps, section.steps);
        return;
    }
    std::vector<const Play*> plays;
    if (!answered || section.askedAgainWhenResumed) {
        for (const Play& play : section.plays) plays.push_back(&play);
    } else {
        // The set sorts the items and drops repeats. With plays for items 2, 1, 2 and nothing
        // answered, it holds 1 and 2, and LastPlay then picks the second play for item 1 and the
        // third for item 2.
        std::set<int> items;
        for (const Play& play : section.plays)
            if (!answered->count(play.item)) items.insert(play.item);
        for (int item : items) plays.push_back(LastPlay(section, item));
    }
    // Returns before `enter` is added, so a section with no item left contributes no steps at all.
    if (plays.empty()) return;
    Append(steps, section.enter);
    for (const Play* play : plays) Append(steps, play->steps);
}

// Returns a pointer into the section's own list, or null when no play has this item. AddSection
// asks only for items taken from that same list, so it always gets a play.
const EvaluationScript::Play* EvaluationScript::LastPlay(const Section& section, int item) const {
    const Play* last = nullptr;
    for (const Play& play : section.plays)
        if (play.item == item) last = &play;
    return last;
}

bool EvaluationScript::TouchesSeveralObjects(const std::string& section, int item) const {
    const auto found = _sections.find(section);
    const Play* play = found == _sections.end() ? nullptr : LastPlay(found->second, item);
    if (!play) return false;
    // Counts distinct paths, not taps: tapping Option1 twice gives 1 and false, while Option1 and
    // then Option3 gives 2 and true. An unknown section or item has already returned false.
    std::set<std::string> touched;
    for (const Json& step : play->steps)
        if (step.value("type", "") == "tapObject") touched.insert(step.value("path", ""));
    return touched.size() > 1;
}

}  // namespace chaos
