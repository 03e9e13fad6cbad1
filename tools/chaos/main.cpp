// chaos: plays whole evaluations of every type with the `semilla` executable against the
// reference server, kills the app with SIGKILL at random moments (a random step, a random
// wall-clock delay, a write to its database, an upload in flight), starts it again, resumes
// the evaluation by its child code and goes on until it is synced, checking the database
// after every kill and the upload at the end. See README.md.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "trial.hpp"

namespace {

namespace fs = std::filesystem;
using chaos::Report;

// The three paths default to values set at build time. The seed is drawn anew for an `Options`
// that is not given one, and main prints it so that a run's random choices can be asked for again
// with `--seed`.
struct Options {
    int kills = 10;
    std::uint64_t seed = std::random_device{}();
    int jobs = 4;
    fs::path semilla = CHAOS_SEMILLA;
    fs::path content = CHAOS_CONTENT;
    fs::path scripts = CHAOS_SCRIPTS;
};

// Kills per evaluation at most: enough to hit most of its sections, few enough that the
// kills spread over many evaluations.
constexpr int k_MaxKillsPerEvaluation = 12;

// Returns `code` unchanged so that main can print and exit in one statement; 0 prints to stdout,
// anything else to stderr.
int Usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: chaos [--kills N] [--seed S] [--jobs N] [--semilla FILE] [--content DIR] [--scripts DIR]\n");
    return code;
}

// Reads the arguments as pairs of option and value. It returns false at the first pair it cannot
// take, and pairs before that one are already written to `options`, so the caller must not use
// them after a false.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (option == "--kills" || option == "--jobs") {
            const long number = std::strtol(value.c_str(), &end, 10);
            // `*end` is not zero when text follows the digits, as in "12x". Zero kills are allowed
            // but zero jobs are not, since no worker would start, and the upper bound also catches
            // a value clamped by strtol before it is narrowed to int.
            if (*end || number < (option == "--kills" ? 0 : 1) || number > 100000) return false;
            (option == "--kills" ? options.kills : options.jobs) = static_cast<int>(number);
        } else if (option == "--seed") {
            options.seed = std::strtoull(value.c_str(), &end, 10);
            // An empty value has to be refused by name: strtoull turns it into 0 and leaves `end`
            // on the terminator, which looks like success.
            if (*end || value.empty()) return false;
        } else if (option == "--semilla") {
            options.semilla = value;
        } else if (option == "--content") {
            options.content = value;
        } else if (option == "--scripts") {
            options.scripts = value;
        } else {
            return false;
        }
    }
    return true;
}

// mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer. An
// empty path tells the caller that the folder could not be made.
fs::path MakeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "chaos-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") return Usage(0);
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage(2);
    std::string error;
    std::optional<chaos::EvaluationScript> script;
    auto accounts = evalserver::LoadAccounts(CHAOS_ACCOUNTS, error);
    // Each step here runs only when the one before it succeeded, so `error` keeps the text of the
    // first failure and an empty `script` stands for any of them.
    if (accounts) script = chaos::EvaluationScript::Load(options.scripts, options.content, error);
    if (script && access(options.semilla.c_str(), X_OK) != 0) {
        error = options.semilla.string() + " cannot be run";
        script.reset();
    }
    const fs::path root = script ? MakeRoot() : fs::path();
    // Covers both a failed setup and a failed mkdtemp, because without a script the root is left
    // empty too.
    if (root.empty()) {
        std::fprintf(stderr, "chaos: %s\n", script ? "cannot make a temporary folder" : error.c_str());
        return 2;
    }
    Report("chaos: " + std::to_string(options.kills) + " kills, seed " + std::to_string(options.seed) + ", " +
           std::to_string(options.jobs) + " jobs, in " + root.string());

    chaos::Tally tally;
    chaos::KillBudget budget(options.kills);
    // The setup holds pointers to `script`, `tally` and `budget`, so these must outlive every
    // trial. They do because all threads are joined before main returns.
    const chaos::TrialSetup setup{
        &*script,  options.semilla, options.content, options.content / "audio/narration/media/tell_story.ogg",
        *accounts, &tally,          &budget};

    // One uninterrupted evaluation of each type gives the upload that every other one must match.
    const std::vector<std::string> types = script->Types();
    // Both maps are filled under the mutex while the uninterrupted runs go on. The workers read
    // them without a lock, which relies on every type having its entry by then, so that the
    // lookups insert nothing.
    std::map<std::string, nlohmann::json> references;
    std::map<std::string, std::chrono::milliseconds> durations;
    bool referencesSound = true;
    {
        std::vector<std::thread> runs;
        std::mutex mutex;
        for (const std::string& type : types)
            runs.emplace_back([&, type] {
                chaos::Trial trial(setup, type, root / ("uninterrupted-" + type), options.seed);
                auto document = trial.Run(nullptr);
                std::lock_guard lock(mutex);
                // One bad run makes this false for good, since `&=` cannot turn it back to true.
                // The document is also required because it becomes the reference.
                referencesSound &= trial.Sound() && document.has_value();
                if (document) references[type] = std::move(*document);
                durations[type] = trial.Duration();
                Report("uninterrupted " + type + ": synced in " + std::to_string(trial.Duration().count()) + " ms");
            });
        for (auto& run : runs) run.join();
    }

    std::atomic<int> next{0};
    std::atomic<bool> allSound{referencesSound};
    std::vector<std::thread> workers;
    // Without a sound reference for every type there is nothing to compare with, so no worker
    // starts and main goes straight to the totals.
    for (int j = 0; referencesSound && j < options.jobs; ++j)
        workers.emplace_back([&] {
            while (!budget.Exhausted()) {
                // The atomic counter gives every evaluation its own number, whichever worker takes
                // it. With three types, n = 5 picks index 2 and a folder name ending in 6.
                const int n = next++;
                const std::string& type = types[static_cast<std::size_t>(n) % types.size()];
                const fs::path folder = root / (type + "-" + std::to_string(n + 1));
                // Seeding from the evaluation's number and not from the thread keeps its draws the
                // same however the workers interleave: seed 100 and n = 3 give 103.
                std::mt19937_64 random(options.seed + static_cast<std::uint64_t>(n));
                chaos::Trial trial(setup, type, folder, random());
                // The time of the uninterrupted run of the same type bounds the wall-clock delays,
                // so that such a kill can fall anywhere in an evaluation.
                trial.AllowKills(std::uniform_int_distribution<int>(1, k_MaxKillsPerEvaluation)(random),
                                 durations[type]);
                trial.Run(&references[type]);
                Report(folder.filename().string() + ": " + (trial.Sound() ? "synced" : "FAILED") + " after " +
                       std::to_string(trial.Kills()) + " kills in " + std::to_string(trial.Duration().count()) + " ms");
                if (trial.Sound())
                    fs::remove_all(folder);
                else
                    allSound = false;
            }
        });
    for (auto& worker : workers) worker.join();

    // The root still holds the folders of the uninterrupted runs, so it goes as a whole, but only
    // when no evaluation failed.
    if (allSound)
        fs::remove_all(root);
    else
        Report("chaos: the folders of the failed evaluations stay in " + root.string());
    Report("chaos: kills aimed at a step " + std::to_string(tally.stepKills) + ", at a wall-clock delay " +
           std::to_string(tally.clockKills) + ", at a database write " + std::to_string(tally.writeKills) +
           ", at an upload " + std::to_string(tally.uploadKills));
    Report("KILLS " + std::to_string(tally.kills) + " LOST_ANSWERS " + std::to_string(tally.lostAnswers) +
           " CORRUPT_DBS " + std::to_string(tally.corruptDbs) + " DUPLICATE_ROWS " +
           std::to_string(tally.duplicateRows) + " MISMATCHED_UPLOADS " + std::to_string(tally.mismatchedUploads));
    // An evaluation that does not reach its sync is counted by `Trial::Run` as a mismatched
    // upload, so it makes the exit code 1 as well. Exit code 2 is kept for bad arguments and
    // failed setup.
    const bool clean =
        tally.lostAnswers == 0 && tally.corruptDbs == 0 && tally.duplicateRows == 0 && tally.mismatchedUploads == 0;
    return clean ? 0 : 1;
}
