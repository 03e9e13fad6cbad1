#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace chaos {

class FragmentReader;

// A JSON list of steps of `semilla --script`.
using Steps = nlohmann::ordered_json;

// Where an evaluation stands, as the app's database tells it.
struct Progress {
    enum class Row { None, Unfinished, Finished, Synced };

    bool signedIn = false;
    Row row = Row::None;
    int sectionIndex = 0;
    // The items whose answer is stored, by section name ("Verbal_Market").
    std::map<std::string, std::set<int>> answered;
};

// Scripted whole evaluations, composed of the fragments that whole/plan.json of a scripts
// folder names (sign-in, child form, resumption, type, one per section and per video,
// sync) and the section orders of the app's first scene. Evaluation types and sections go
// by their enumeration names ("Verbal", "Math_UnderSea").
class EvaluationScript {
public:
    // Null, with `error` filled in, when a fragment or an order cannot be read.
    static std::optional<EvaluationScript> Load(const std::filesystem::path& scriptsDir,
                                                const std::filesystem::path& contentDir, std::string& error);

    std::vector<std::string> Types() const;
    const std::vector<std::string>& Order(const std::string& type) const;

    // The steps that take an evaluation of `type` from `progress` to its end in the main
    // menu: the sign-in when nobody is signed in; the child form and the type for a new
    // evaluation, or its resumption by the child code; then each section left with its
    // video. A resumed section plays its unanswered items in item order, as the app
    // presents them, each as the item's last play in the fragment (nothing when every item
    // is answered), unless its fragment says that it asks every item again.
    Steps ToTheEnd(const std::string& type, const Progress& progress = {}) const;
    // The sync, from the main menu, of the one finished evaluation.
    const Steps& Sync() const { return _sync; }

    // True when the last play of the item touches several objects, as the options of a
    // passing question that collects touches and stores its answer again at each one.
    bool TouchesSeveralObjects(const std::string& section, int item) const;

private:
    struct Play {
        int item = 0;
        Steps steps;
    };
    struct Section {
        Steps enter;
        std::vector<Play> plays;             // in the order the child meets them; empty for a section without items
        Steps steps;                         // the whole section, for one without items
        bool askedAgainWhenResumed = false;  // resumed, it plays every item again, answered or not
    };
    struct Type {
        Steps choose;
        std::vector<std::string> order;
        std::set<std::string> videosBefore;
    };

    // Reads the fragments of the videos and sections of the type's order not read yet.
    bool ReadFragmentsOf(const Type& type, FragmentReader& read);
    void AddSection(Steps& steps, const std::string& name, const std::set<int>* answered) const;
    const Play* LastPlay(const Section& section, int item) const;

    Steps _signIn, _childForm, _resume, _finished, _sync;
    std::set<std::string> _videoSteps;
    std::map<std::string, Type> _types;
    std::map<std::string, Section> _sections;
    std::map<std::string, Steps> _videos;
};

}  // namespace chaos
