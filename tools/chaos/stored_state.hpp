#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "evaluation_script.hpp"

namespace chaos {

// An answer list of the stored assessment: the section it belongs to, its member in the
// stored text and its key in the upload document.
struct AnswerList {
    const char* section;
    const char* storedKey;
    const char* documentKey;
};
const std::vector<AnswerList>& AnswerLists();

// The stored answers of one row: (section, item) -> (answer, detail), for the answered items.
using StoredAnswers = std::map<std::pair<std::string, int>, std::pair<std::string, std::string>>;

struct StoredRow {
    int id = 0;
    std::string code;
    int status = 0;
    int sectionIndex = 0;
    StoredAnswers answers;
    bool assessmentReadable = true;
};

// What the app's database holds, read from a copy of its files, so that the app itself
// recovers its own write-ahead log on its next start.
struct StoredState {
    bool exists = false;
    bool intact = true;     // PRAGMA integrity_check said "ok" (or there is no database yet)
    std::string integrity;  // what it said otherwise, or why the copy could not be read
    bool signedIn = false;
    std::vector<StoredRow> rows;  // by id

    // Codes with more than one unfinished row.
    int DuplicateUnfinishedCodes() const;
    // The evaluation's row (the last one), or null before it is stored.
    const StoredRow* Row() const;
    Progress ToProgress() const;
};

// Copies `dataDir`/semilla.db and its write-ahead log into `scratchDir` and reads the copy.
StoredState ReadStoredState(const std::filesystem::path& dataDir, const std::filesystem::path& scratchDir);

}  // namespace chaos
