/*
 * Reads what the app has stored from a copy of its database and turns it into plain rows, then
 * into the `Progress` from which a script can resume. `ReadStoredState` copies the files, runs the
 * integrity check and loads the rows in id order, while `ReadAnswers` parses the assessment text
 * of each row. Problems are reported in the returned state and not thrown by the database steps,
 * so a caller looks at `intact` and `assessmentReadable` before it relies on the rows.
 */
#include "stored_state.hpp"

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace chaos {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_DatabaseName = "semilla.db";
// The stored text keeps an entry for an item without an answer and marks it with this value.
constexpr const char* k_Unanswered = "N/A";
constexpr int k_StatusUnfinished = -1;
constexpr int k_StatusFinished = 0;

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Runs a query and hands each row to `row`; false when the statement cannot run.
bool Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves the statement null, so there is nothing to finalize on this path.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
    // Any other code means the reading stopped on an error, possibly after some rows were already
    // handed over.
    return rc == SQLITE_DONE;
}

// A NULL column gives a null pointer, which std::string must not be built from. The text is copied
// because SQLite's buffer does not last beyond the next step.
std::string Text(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The answered items of a stored assessment text; false when it does not read.
bool ReadAnswers(const std::string& text, StoredAnswers& answers) {
    const auto stored = nlohmann::json::parse(text, nullptr, false);
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object. An empty column ends here too.
    if (!stored.is_object()) return false;
    for (const AnswerList& list : AnswerLists()) {
        const auto found = stored.find(list.storedKey);
        // A missing list makes the whole text unreadable, so that it is not mistaken for a section
        // without answers.
        if (found == stored.end() || !found->contains("Answers")) return false;
        for (const auto& answer : (*found)["Answers"]) {
            const std::string value = answer.value("answer", k_Unanswered);
            if (value != k_Unanswered)
                answers[{list.section, answer.value("item", 0)}] = {value, answer.value("answer_detail", "")};
        }
    }
    return true;
}

// The scratch folder is emptied first so that an old log cannot be paired with a newer database. A
// missing log is normal; the shared-memory file is left out because SQLite rebuilds it from the
// log. The app must not be running, or the two files could come from different moments.
bool CopyDatabase(const fs::path& dataDir, const fs::path& scratchDir) {
    std::error_code error;
    fs::remove_all(scratchDir, error);
    fs::create_directories(scratchDir, error);
    for (const char* suffix : {"", "-wal"}) {
        const fs::path file = dataDir / (std::string(k_DatabaseName) + suffix);
        if (fs::exists(file) && !fs::copy_file(file, scratchDir / file.filename(), error)) return false;
    }
    return true;
}

}  // namespace

// The stored key and the upload key differ for the sections that start with BW: "BW_Patterns" is
// stored under "bw_patterns" and uploaded as "patterns".
const std::vector<AnswerList>& AnswerLists() {
    static const std::vector<AnswerList> k_Lists = {
        {"Verbal_Market", "verbal_market", "verbal_market"},
        {"Verbal_UnderSea", "verbal_underSea", "verbal_underSea"},
        {"BW_Syllable_Segmentation", "bw_syllable_segmentation", "syllable_segmentation"},
        {"Verbal_Space", "verbal_space", "verbal_space"},
        {"Math_Market", "math_market", "math_market"},
        {"BW_Patterns", "bw_patterns", "patterns"},
        {"BW_Seriation", "bw_seriation", "seriation"},
        {"Math_UnderSea", "math_underSea", "math_underSea"},
        {"BW_Arithmetic", "bw_arithmetic", "arithmetic"},
        {"Math_Space", "math_space", "math_space"},
    };
    return k_Lists;
}

// Counts codes and not surplus rows, so three unfinished rows of one code give 1. Finished and
// synced rows may share a code.
int StoredState::DuplicateUnfinishedCodes() const {
    std::map<std::string, int> unfinished;
    for (const StoredRow& row : rows)
        if (row.status == k_StatusUnfinished) ++unfinished[row.code];
    int duplicated = 0;
    for (const auto& [code, count] : unfinished) duplicated += count > 1;
    return duplicated;
}

// The pointer leads into `rows`, so it is good only while this state lives unchanged.
const StoredRow* StoredState::Row() const { return rows.empty() ? nullptr : &rows.back(); }

// Without a row only the sign-in is known. Any status other than -1 and 0 is taken as synced, and
// the answers are reduced to the item numbers of each section.
Progress StoredState::ToProgress() const {
    Progress progress;
    progress.signedIn = signedIn;
    const StoredRow* row = Row();
    if (!row) return progress;
    progress.row = row->status == k_StatusUnfinished ? Progress::Row::Unfinished
                   : row->status == k_StatusFinished ? Progress::Row::Finished
                                                     : Progress::Row::Synced;
    progress.sectionIndex = row->sectionIndex;
    for (const auto& [key, value] : row->answers) progress.answered[key.first].insert(key.second);
    return progress;
}

StoredState ReadStoredState(const fs::path& dataDir, const fs::path& scratchDir) {
    StoredState state;
    state.exists = fs::exists(dataDir / k_DatabaseName);
    // No database yet is not damage: `intact` keeps its default of true.
    if (!state.exists) return state;
    // From here the state counts as damaged until the check says otherwise, so each early return
    // needs to give only its reason.
    state.intact = false;
    if (!CopyDatabase(dataDir, scratchDir)) {
        state.integrity = "the database files cannot be copied";
        return state;
    }
    sqlite3* handle = nullptr;
    const std::string copy = (scratchDir / k_DatabaseName).string();
    // Recovering the copied log needs write access. Without the create flag a missing copy is an
    // error and not a new, empty database.
    const int opened = sqlite3_open_v2(copy.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually gives a handle even when opening fails, and it must be closed, so it gets its
    // owner before the result is tested.
    Database db(handle, &sqlite3_close);
    if (opened != SQLITE_OK) {
        state.integrity = std::string("cannot be opened: ") + sqlite3_errstr(opened);
        return state;
    }
    std::vector<std::string> said;
    if (!Query(db.get(), "PRAGMA integrity_check", [&](sqlite3_stmt* s) { said.push_back(Text(s, 0)); })) {
        state.integrity = std::string("the integrity check cannot run: ") + sqlite3_errmsg(db.get());
        return state;
    }
    // The check answers with the single row "ok", or with one row for each problem it found.
    state.intact = said.size() == 1 && said[0] == "ok";
    for (const std::string& line : said) state.integrity += line + "\n";
    // Either table is missing until the app has first used it.
    Query(db.get(), "SELECT COUNT(*) FROM SessionData",
          [&](sqlite3_stmt* s) { state.signedIn = sqlite3_column_int(s, 0) > 0; });
    Query(
        db.get(), "SELECT id, code, status, evaluationSectionIndex, assessment FROM EvaluationsData ORDER BY id",
        [&](sqlite3_stmt* s) {
            StoredRow row{sqlite3_column_int(s, 0), Text(s, 1), sqlite3_column_int(s, 2), sqlite3_column_int(s, 3), {}};
            row.assessmentReadable = ReadAnswers(Text(s, 4), row.answers);
            state.rows.push_back(std::move(row));
        });
    return state;
}

}  // namespace chaos
