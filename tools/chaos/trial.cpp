/*
 * Plays one evaluation to its sync by running the app as often as needed, with kills at chosen
 * moments in between, and checks that nothing stored was lost. `Trial::Run` starts a server of its
 * own and hands over to `PlayUntilSynced`, which reads the database, checks it, writes a script
 * for what remains and plays it; `CheckUploads` then compares what the server accepted with the
 * reference. `_lastRow` and `_storedValues` carry what earlier reads found to the later checks.
 * The tally and the kill budget are shared with trials on other threads.
 */
#include "trial.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "app_run.hpp"
#include "eval_server.hpp"
#include "upload_check.hpp"

namespace chaos {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Commits go to the write-ahead log, checkpoints from it into the database file.
constexpr const char* k_DatabaseFiles[] = {"semilla.db", "semilla.db-wal"};
// A run that takes longer has hung: every step of the scripts gives up well before.
constexpr auto k_RunLimit = 180s;
// An evaluation that needs more runs than this does not move on.
constexpr int k_MaxRuns = 60;
constexpr int k_StatusSynced = 1;

std::mutex s_reportMutex;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string, which then fails to parse as JSON.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Statuses in the order an evaluation passes them: unfinished (-1), finished (0), synced (1).
int StatusRank(int status) { return status + 1; }

// Watches the data folder for writes to the database files.
class WriteWatch {
public:
    // Non-blocking mode lets `DatabaseWritten` read until the queue is empty without getting
    // stuck. The folder must exist already. If inotify is not available the descriptor is
    // negative, which poll ignores, so a kill aimed at a write does not come.
    explicit WriteWatch(const fs::path& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (_fd >= 0) inotify_add_watch(_fd, folder.c_str(), IN_MODIFY);
    }
    ~WriteWatch() {
        if (_fd >= 0) close(_fd);
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    int Fd() const { return _fd; }
    // Reads the events that came; true when one was a write to the database.
    bool DatabaseWritten() const {
        alignas(inotify_event) char buffer[4096];
        bool written = false;
        // One read can return several events of different lengths, and the loop goes on until the
        // queue is empty so that poll does not wake again for old ones.
        for (ssize_t n; (n = read(_fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event without a name has length 0. The name is padded with zero bytes, so it
                // is compared as a C string and not by `len`.
                for (const char* file : k_DatabaseFiles) written |= event->len > 0 && std::string(event->name) == file;
                at += sizeof(inotify_event) + event->len;
            }
        return written;
    }

private:
    int _fd;
};

std::size_t SyncRequests(const evalserver::EvalServer& server) {
    std::size_t count = 0;
    for (const auto& request : server.Requests()) count += request.path == evalserver::k_SyncPath;
    return count;
}

}  // namespace

// A failed exchange reloads `left`, so the loop decides again with the current count and cannot go
// below zero. With one kill left and two callers, one gets it and the other sees 0 and returns
// false.
bool KillBudget::Take() {
    for (int left = _left.load(); left > 0;)
        if (_left.compare_exchange_weak(left, left - 1)) {
            ++_out;
            return true;
        }
    return false;
}

// Must follow each successful `Take` once. A kill that did not happen goes back, and `_left` rises
// before `_out` falls, so the two are not both zero while it is being returned.
void KillBudget::Settle(bool used) {
    if (!used) ++_left;
    --_out;
}

// Trials report from several threads; the lock keeps lines whole, and the flush shows them at once
// even when the output goes to a pipe.
void Report(const std::string& line) {
    std::lock_guard lock(s_reportMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Members are initialised in the order of their declaration, so `_name` has to be declared ahead
// of `_folder`, which moves the path away.
Trial::Trial(const TrialSetup& setup, std::string type, fs::path folder, std::uint64_t seed)
    : _setup(setup),
      _type(std::move(type)),
      _name(folder.filename().string()),
      _folder(std::move(folder)),
      _random(seed) {}

void Trial::AllowKills(int maxKills, std::chrono::milliseconds clockRange) {
    _maxKills = maxKills;
    _clockRange = clockRange;
}

// Marks the trial as failed for good but does not stop it; the caller decides whether it can go on
// and which counter to raise.
void Trial::Fail(const std::string& line) {
    _sound = false;
    Report(_name + ": " + line);
}

// With a null `reference` the uploads are only parsed, and the result can serve as the reference
// of later trials. The return value is the last accepted upload, or empty when the server did not
// start, the sync was not reached or nothing was accepted.
std::optional<Json> Trial::Run(const Json* reference) {
    const auto started = Clock::now();
    fs::create_directories(_folder);
    evalserver::EvalServerConfig config;
    config.accounts = _setup.accounts;
    config.inboxDir = _folder / "inbox";
    config.log = [](evalserver::LogLevel, std::string_view) {};
    evalserver::EvalServer server(std::move(config));
    std::optional<Json> last;
    if (!server.Start()) {
        Fail("the reference server does not start");
        // Counted although there was no upload, because the exit code depends on the counters and
        // not on `Fail`.
        ++_setup.tally->mismatchedUploads;
        return last;
    }
    if (PlayUntilSynced(server)) {
        CheckUploads(server, reference, last);
        NoteFilesLeftBehind();
    } else {
        // Covers the way out that has reported nothing yet, which is running out of runs.
        if (_sound) Fail("the evaluation did not reach its sync");
        ++_setup.tally->mismatchedUploads;
    }
    server.Stop();
    _duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return last;
}

// Runs the app again and again, each time with the script from where the database says
// the evaluation stands, until its row is synced; false when it cannot get there.
bool Trial::PlayUntilSynced(evalserver::EvalServer& server) {
    const fs::path scriptFile = _folder / "script.json";
    std::string lastKill;
    for (int run = 1; run <= k_MaxRuns; ++run) {
        // No app is running at this point, since `PlayOnce` waits for its process to end, so the
        // copied files belong together.
        const StoredState state = ReadStoredState(_folder / "data", _folder / "scratch");
        if (!CheckStoredState(state)) return false;
        const StoredRow* row = state.Row();
        // A kill is reported one turn late, so that its line can also say what it left in the
        // database.
        if (!lastKill.empty())
            Report(_name + ": " + std::exchange(lastKill, {}) + " left " +
                   (row ? "status " + std::to_string(row->status) + ", section index " +
                              std::to_string(row->sectionIndex) + ", " + std::to_string(row->answers.size()) +
                              " answers"
                        : std::string(state.signedIn ? "no row yet" : "nobody signed in")));
        if (row && row->status == k_StatusSynced) return true;

        // The script covers only what the database does not show as done, and it goes on through
        // the sync, so a run that is not killed should finish the evaluation.
        Steps steps = _setup.script->ToTheEnd(_type, state.ToProgress());
        steps.insert(steps.end(), _setup.script->Sync().begin(), _setup.script->Sync().end());
        std::ofstream(scriptFile) << steps.dump(1);
        // The trial's own limit is tested first, so that no kill is taken from the shared budget
        // by a trial that may not use it.
        const bool aimed = _kills < _maxKills && _setup.budget->Take();
        const Aim aim = aimed ? ChooseAim(steps.size()) : Aim{};
        const RunEnd end = PlayOnce(scriptFile, aim, server);
        // The app may have ended before the kill came; the unused kill then goes back for another
        // run.
        if (aimed) _setup.budget->Settle(end.killed);
        if (end.killed) {
            lastKill = CountKill(aim, steps.size());
            // A killed run says nothing by its exit code, so the checks below are skipped and the
            // next turn judges it by the database.
            continue;
        }
        if (end.hung || end.exitCode != 0) {
            Fail(std::string(end.hung ? "the app hung" : "the script failed") + " (run " + std::to_string(run) +
                 ", exit code " + std::to_string(end.exitCode) + "); its last lines:\n" + end.tail);
            // What the failed run left is checked too.
            CheckStoredState(ReadStoredState(_folder / "data", _folder / "scratch"));
            return false;
        }
    }
    return false;
}

// Draws how and when the next run is killed. `steps` must be at least 1, because the step is drawn
// from 1 to `steps`.
Trial::Aim Trial::ChooseAim(std::size_t steps) {
    auto uniform = [this](auto low, auto high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(_random);
    };
    Aim aim;
    const auto roll = uniform(0, 99);
    // Out of 100 rolls, 35 aim at a step, 30 at a write, 20 at the clock and 15 at an upload: 64
    // is still a write and 65 is the clock.
    aim.kind = roll < 35 ? AimKind::Step : roll < 65 ? AimKind::Write : roll < 85 ? AimKind::Clock : AimKind::Upload;
    aim.step = static_cast<std::size_t>(uniform(1, static_cast<std::int64_t>(steps)));
    switch (aim.kind) {
        case AimKind::Step:
            aim.delay = std::chrono::microseconds(uniform(0, 20'000));
            break;
        case AimKind::Clock:
            // A resumed run is often shorter than the uninterrupted one, so it can end before this
            // delay; the kill is then not used.
            aim.delay = std::chrono::microseconds(uniform(0, std::chrono::microseconds(_clockRange).count()));
            break;
        case AimKind::Upload:
            // The server holds its answer for 50 to 500 ms, and the kill may come up to 50 ms
            // after that. With 200 ms the delay is drawn from 0 to 250 ms, so it can hit the wait
            // for the answer as well as the app's handling of it.
            aim.serverDelay = static_cast<double>(uniform(50, 500)) / 1000;
            aim.delay =
                std::chrono::microseconds(uniform(0, static_cast<std::int64_t>(aim.serverDelay * 1e6) + 50'000));
            break;
        case AimKind::Write:
        case AimKind::None:
            break;
    }
    return aim;
}

// Call this only for a kill that took place. The returned text is the start of a sentence that the
// next read completes; its times are cut to whole milliseconds, so 1999 microseconds show as 1 ms.
std::string Trial::CountKill(const Aim& aim, std::size_t steps) {
    ++_kills;
    ++_setup.tally->kills;
    const std::string step = "step " + std::to_string(aim.step) + " of " + std::to_string(steps);
    const std::string kill = "kill " + std::to_string(_kills);
    switch (aim.kind) {
        case AimKind::Step:
            ++_setup.tally->stepKills;
            return kill + " (" + std::to_string(aim.delay.count() / 1000) + " ms into " + step + ")";
        case AimKind::Clock:
            ++_setup.tally->clockKills;
            return kill + " (" + std::to_string(aim.delay.count() / 1000) + " ms after the start)";
        case AimKind::Write:
            ++_setup.tally->writeKills;
            return kill + " (a database write after " + step + ")";
        case AimKind::Upload:
            ++_setup.tally->uploadKills;
            return kill + " (" + std::to_string(aim.delay.count() / 1000) +
                   " ms into an upload the server answers after " +
                   std::to_string(static_cast<int>(aim.serverDelay * 1000)) + " ms)";
        case AimKind::None:
            break;
    }
    return kill;
}

// Runs the app once and kills it when the aim comes due. A clock aim knows its time from the
// start; the others set `killAt` when their step, write or request is seen.
Trial::RunEnd Trial::PlayOnce(const fs::path& scriptFile, const Aim& aim, evalserver::EvalServer& server) {
    const fs::path data = _folder / "data";
    fs::create_directories(data);
    // The watch needs the folder and has to be in place before the app starts, or the first writes
    // would be missed.
    WriteWatch writes(data);
    // The server stays up for the whole trial, so syncs of earlier runs are still in its list and
    // must not set off this kill.
    const std::size_t syncsBefore = aim.kind == AimKind::Upload ? SyncRequests(server) : 0;
    std::size_t requestsSeen = server.Requests().size();
    // The slow answer keeps the upload in flight long enough for a kill to land in it.
    if (aim.kind == AimKind::Upload)
        server.InjectFault({evalserver::Endpoint::Sync, {evalserver::FaultKind::Delay, 0, aim.serverDelay}, 1});

    AppRun app(_setup.semilla, {"--headless", "--script", scriptFile.string(), "--data-dir", data.string(), "--content",
                                _setup.content.string(), "--microphone", _setup.microphone.string(), "--set",
                                "WebRequestManager._researcherAUTH_url=" + server.ResearcherUrl(), "--set",
                                "WebRequestManager._morvelUrl=" + server.MorvelUrl(), "--set",
                                "WebRequestManager._palundraUrl=" + server.PalundraUrl()});
    RunEnd end;
    // The closing " of " keeps step 1 from matching the line of step 12.
    const std::string armingLine = "Script step " + std::to_string(aim.step) + " of ";
    bool armed = false;
    std::optional<Clock::time_point> killAt;
    if (aim.kind == AimKind::Clock) killAt = app.StartedAt() + aim.delay;
    bool killSent = false;
    // The loop goes on after the kill until the output ends, so that the last lines are still
    // collected.
    for (bool open = app.Started(); open;) {
        pollfd watched[2] = {{app.Output(), POLLIN, 0}, {writes.Fd(), POLLIN, 0}};
        // The short timeout lets the loop notice a due time or a new request while the app is
        // silent.
        poll(watched, 2, 2);
        if (watched[0].revents)
            open = app.ReadLines([&](const std::string& line) {
                // The first matching line counts; once armed, later lines cannot move the kill.
                if (armed || line.find(armingLine) == std::string::npos) return;
                armed = aim.kind == AimKind::Step || aim.kind == AimKind::Write;
                if (aim.kind == AimKind::Step) killAt = Clock::now() + aim.delay;
            });
        const auto now = Clock::now();
        // The events are read before `armed` is tested, so writes made ahead of the chosen step
        // are used up and do not wait in the queue.
        if (watched[1].revents && writes.DatabaseWritten() && armed && aim.kind == AimKind::Write) killAt = now;
        // The zero wait only asks whether a new request has come, so the full list is searched
        // just when there is one. Requests other than a sync move `requestsSeen` on and leave the
        // kill waiting.
        if (aim.kind == AimKind::Upload && !killAt && server.WaitForRequests(requestsSeen + 1, 0ms)) {
            requestsSeen = server.Requests().size();
            if (SyncRequests(server) > syncsBefore) killAt = now + aim.delay;
        }
        if (!killSent && ((killAt && now >= *killAt) || now - app.StartedAt() > k_RunLimit)) {
            // A kill that no aim asked for by now comes from the time limit, so the run counts as
            // hung.
            end.hung = !killAt || now < *killAt;
            app.Kill();
            killSent = true;
        }
    }
    const AppRun::End ended = app.Wait();
    // The run may have ended before its upload, and the leftover delay would slow the sync of a
    // later run.
    if (aim.kind == AimKind::Upload) server.ClearFaults();
    // All three are needed: the app may end by itself just before the signal, and a kill for the
    // time limit is a failure and not one of the planned kills.
    end.killed = ended.killed && killSent && !end.hung;
    end.exitCode = ended.exitCode;
    end.tail = app.Tail();
    return end;
}

// Returns false only when the evaluation cannot be resumed from what is stored. Duplicate rows and
// lost answers are counted and make the trial fail, but it goes on.
bool Trial::CheckStoredState(const StoredState& state) {
    if (!state.intact) {
        ++_setup.tally->corruptDbs;
        Fail("the database is damaged: " + state.integrity);
        return false;
    }
    if (const int duplicated = state.DuplicateUnfinishedCodes()) {
        _setup.tally->duplicateRows += duplicated;
        Fail(std::to_string(duplicated) + " child code(s) with more than one unfinished row");
    }
    const StoredRow* row = state.Row();
    if (row && !row->assessmentReadable) {
        ++_setup.tally->corruptDbs;
        Fail("the stored assessment of row " + std::to_string(row->id) + " does not read");
        return false;
    }
    // The comparison has to come before `_lastRow` is replaced. On the first read there is nothing
    // to compare with.
    if (_lastRow) _setup.tally->lostAnswers += LostSinceLastRead(row);
    if (row) {
        // Every value ever read is kept, so that `CheckUploads` can tell an answer cut short by a
        // kill from one that was never stored.
        for (const auto& [key, value] : row->answers) _storedValues[key].insert(value);
        _lastRow = *row;
    }
    return true;
}

// Needs `_lastRow` to be set. An answer that changed counts as lost just like one that is gone,
// while new answers are fine. If the row vanishes with 12 answers, the result is 13: one for each
// answer and one for the row.
int Trial::LostSinceLastRead(const StoredRow* row) {
    int lost = 0;
    const StoredAnswers none;
    const StoredAnswers& now = row ? row->answers : none;
    for (const auto& [key, value] : _lastRow->answers) {
        const auto found = now.find(key);
        if (found != now.end() && found->second == value) continue;
        ++lost;
        Fail("the stored answer of " + key.first + " item " + std::to_string(key.second) + " (" + value.first + ", " +
             value.second + ") is " +
             (found == now.end() ? "gone" : "now " + found->second.first + ", " + found->second.second));
    }
    if (!row || StatusRank(row->status) < StatusRank(_lastRow->status)) {
        ++lost;
        Fail("the row went back from status " + std::to_string(_lastRow->status) +
             (row ? " to " + std::to_string(row->status) : " to nothing"));
    } else if (row->status == _lastRow->status && row->sectionIndex < _lastRow->sectionIndex) {
        ++lost;
        Fail("the section index went back from " + std::to_string(_lastRow->sectionIndex) + " to " +
             std::to_string(row->sectionIndex));
    }
    return lost;
}

// Files outside the known set give a note and do not make the trial fail.
void Trial::NoteFilesLeftBehind() const {
    static const std::set<std::string> k_AppFiles = {"semilla.db", "semilla.db-wal", "semilla.db-shm", "semilla.log"};
    std::string left;
    for (const auto& entry : fs::directory_iterator(_folder / "data"))
        if (!k_AppFiles.count(entry.path().filename().string())) left += " " + entry.path().filename().string();
    if (!left.empty()) Report(_name + ": note: files stay on the device after the sync:" + left);
}

void Trial::CheckUploads(const evalserver::EvalServer& server, const Json* reference, std::optional<Json>& last) {
    const auto uploads = server.Uploads();
    if (uploads.empty()) {
        ++_setup.tally->mismatchedUploads;
        Fail("the server accepted no upload although the row is synced");
        return;
    }
    if (uploads.size() > 1)
        Report(_name + ": note: the server accepted the evaluation " + std::to_string(uploads.size()) +
               " times (the app was killed after an upload was stored and before its row was marked synced)");
    // Accepts a shorter detail only when this exact value was once read from the database, the
    // question collects several touches and the detail is part of the complete one. Anything else
    // stays a difference.
    const auto partial = [this](const std::string& section, int item, const std::string& answer,
                                const std::string& detail, const std::string& complete) {
        const auto stored = _storedValues.find({section, item});
        return stored != _storedValues.end() && stored->second.count({answer, detail}) &&
               _setup.script->TouchesSeveralObjects(section, item) && IsPartOfDetail(detail, complete);
    };
    bool mismatched = false;
    for (const evalserver::StoredUpload& upload : uploads) {
        // Overwritten by each upload, so the caller gets the last one.
        last = Json::parse(ReadFile(upload.document), nullptr, false);
        if (!last->is_object()) {
            mismatched = true;
            Fail("an accepted upload is not a JSON document: " + upload.document.string());
            continue;
        }
        if (!reference) continue;
        const bool withImage = !reference->at("assessment").value("imageName", "").empty();
        const bool withStory = !reference->at("assessment").value("audioName", "").empty();
        // The two sides are equal exactly when something is wrong: an image is expected and
        // missing, or present and not expected. The same holds for the recording.
        if (upload.image.empty() == withImage || upload.audio.empty() == withStory) {
            mismatched = true;
            Fail("an accepted upload lacks the name image or the story recording, or has one too many");
        }
        std::vector<std::string> notes;
        for (const std::string& difference : UploadDifferences(*reference, *last, partial, notes)) {
            mismatched = true;
            Fail("upload " + upload.folder.filename().string() + ": " + difference);
        }
        for (const std::string& note : notes)
            Report(_name +
                   ": note: killed between the touches of a question that collects them, it keeps those made: " + note);
    }
    // One evaluation adds at most 1 here, however many uploads or fields differ.
    if (mismatched) ++_setup.tally->mismatchedUploads;
}

}  // namespace chaos
