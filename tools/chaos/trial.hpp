#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accounts.hpp"
#include "evaluation_script.hpp"
#include "stored_state.hpp"

namespace evalserver {
class EvalServer;
}

namespace chaos {

// What the harness counts over all its evaluations.
struct Tally {
    std::atomic<int> kills{0};
    std::atomic<int> lostAnswers{0};  // stored answers gone or changed, and section indexes or statuses gone back
    std::atomic<int> corruptDbs{0};
    std::atomic<int> duplicateRows{0};
    std::atomic<int> mismatchedUploads{
        0};  // evaluations whose upload differs from the uninterrupted one, or never came
    // The kills by what they aimed at: a step, a wall-clock delay, a database write, an upload.
    std::atomic<int> stepKills{0}, clockKills{0}, writeKills{0}, uploadKills{0};
};

// The kills still to make, shared by the evaluations under way: one is taken before a run
// that aims at a kill and settled when the run has ended, used or not.
class KillBudget {
public:
    explicit KillBudget(int kills) : _left(kills) {}
    bool Take();
    void Settle(bool used);
    // True when no kill is left and none is out with a run.
    bool Exhausted() const { return _left.load() == 0 && _out.load() == 0; }

private:
    std::atomic<int> _left;
    std::atomic<int> _out{0};
};

// Prints progress lines whole, from any thread.
void Report(const std::string& line);

// What all evaluations share.
struct TrialSetup {
    const EvaluationScript* script = nullptr;
    std::filesystem::path semilla;
    std::filesystem::path content;
    std::filesystem::path microphone;
    std::vector<evalserver::Account> accounts;
    Tally* tally = nullptr;
    KillBudget* budget = nullptr;
};

// One evaluation of a type played by the app to its sync, with the reference server of its
// own and a data folder of its own, killed with SIGKILL at random moments and resumed after
// each kill; after every run the database is checked. Its folder's name names its lines.
class Trial {
public:
    Trial(const TrialSetup& setup, std::string type, std::filesystem::path folder, std::uint64_t seed);

    // At most `maxKills` kills; a wall-clock kill lands within `clockRange` of a start.
    void AllowKills(int maxKills, std::chrono::milliseconds clockRange);
    // Plays the evaluation to its sync and checks the upload against the uninterrupted one
    // (none: this is the uninterrupted run). The document the server accepted last, or none.
    std::optional<nlohmann::json> Run(const nlohmann::json* reference);
    // False when something counted went wrong, or the evaluation could not be played.
    bool Sound() const { return _sound; }
    std::chrono::milliseconds Duration() const { return _duration; }
    int Kills() const { return _kills; }

private:
    enum class AimKind { None, Step, Clock, Write, Upload };
    struct Aim {
        AimKind kind = AimKind::None;
        std::size_t step = 0;  // Step, Write: armed when this step starts
        // Step: after the step starts; Clock: after the start; Upload: after the request arrives.
        std::chrono::microseconds delay{};
        double serverDelay = 0;  // Upload: how long the server waits before it answers
    };
    struct RunEnd {
        bool killed = false;
        bool hung = false;
        int exitCode = -1;
        std::string tail;
    };

    bool PlayUntilSynced(evalserver::EvalServer& server);
    Aim ChooseAim(std::size_t steps);
    // Counts the kill by its aim and describes it.
    std::string CountKill(const Aim& aim, std::size_t steps);
    RunEnd PlayOnce(const std::filesystem::path& scriptFile, const Aim& aim, evalserver::EvalServer& server);
    // Checks the database after a run; false when the evaluation cannot go on.
    bool CheckStoredState(const StoredState& state);
    // The stored answers gone or changed since the last read, and the steps back of the row.
    int LostSinceLastRead(const StoredRow* row);
    void CheckUploads(const evalserver::EvalServer& server, const nlohmann::json* reference,
                      std::optional<nlohmann::json>& last);
    // Names the files other than the database and the log left in the data folder.
    void NoteFilesLeftBehind() const;
    void Fail(const std::string& line);

    const TrialSetup& _setup;
    std::string _type;
    std::string _name;
    std::filesystem::path _folder;
    std::mt19937_64 _random;
    int _maxKills = 0;
    std::chrono::milliseconds _clockRange{0};
    int _kills = 0;
    bool _sound = true;
    std::chrono::milliseconds _duration{0};
    std::optional<StoredRow> _lastRow;  // as of the last read
    // Every value an item has held in the database, as read after each run, by (section, item).
    std::map<std::pair<std::string, int>, std::set<std::pair<std::string, std::string>>> _storedValues;
};

}  // namespace chaos
