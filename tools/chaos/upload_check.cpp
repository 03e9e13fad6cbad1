/*
 * Compares an uploaded document with that of the uninterrupted run. Both are normalised first,
 * which takes out what differs between runs and sets the answer lists apart; the remainder is
 * compared as a single value and the lists item by item, so one wrong answer yields one line.
 * Unequal items go to the caller's check, which sorts them into notes or differences.
 */
#include "upload_check.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace chaos {
namespace {

using Json = nlohmann::json;

// Each digit becomes one '#', so the length and the other characters still have to match:
// "a12.png" becomes "a##.png".
std::string WithoutDigits(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }, '#');
    return text;
}

// The document with what differs between runs taken out, and its answer lists apart.
Json Normalised(Json document, std::map<std::string, Json>& lists) {
    document.erase("date");
    Json& assessment = document["assessment"];
    for (const char* name : {"imageName", "audioName"})
        if (assessment.contains(name) && assessment[name].is_string())
            assessment[name] = WithoutDigits(assessment[name].get<std::string>());
    for (const AnswerList& list : AnswerLists()) {
        // An absent list is kept as null, which the array check in UploadDifferences turns into a
        // difference.
        lists[list.documentKey] = assessment.value(list.documentKey, Json());
        assessment.erase(list.documentKey);
    }
    return document;
}

// Order and repeats are lost in the set: "3|1|1" gives 1 and 3. An empty detail gives one empty
// option, not none.
std::set<std::string> Options(const std::string& detail) {
    std::set<std::string> options;
    for (std::size_t start = 0;;) {
        const std::size_t bar = detail.find('|', start);
        // Without a further bar the length wraps to a huge value, and substr stops at the end of
        // the text.
        options.insert(detail.substr(start, bar - start));
        if (bar == std::string::npos) return options;
        start = bar + 1;
    }
}

}  // namespace

bool IsPartOfDetail(const std::string& stored, const std::string& complete) {
    const std::set<std::string> part = Options(stored);
    const std::set<std::string> whole = Options(complete);
    // The size test rules out equal sets; std::includes relies on the sorted order of std::set.
    return part.size() < whole.size() && std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

std::vector<std::string> UploadDifferences(const Json& reference, const Json& uploaded,
                                           const PartialAnswerCheck& partial, std::vector<std::string>& notes) {
    std::vector<std::string> differences;
    std::map<std::string, Json> expectedLists, uploadedLists;
    const Json expected = Normalised(reference, expectedLists);
    const Json got = Normalised(uploaded, uploadedLists);
    if (expected != got)
        differences.push_back("the document outside the answers: " + got.dump() + " instead of " + expected.dump());
    for (const AnswerList& list : AnswerLists()) {
        const Json& want = expectedLists[list.documentKey];
        const Json& have = uploadedLists[list.documentKey];
        // Lists of unequal length are reported whole; skipping them keeps the index below within
        // both.
        if (!want.is_array() || !have.is_array() || want.size() != have.size()) {
            differences.push_back(std::string(list.documentKey) + ": " + have.dump() + " instead of " + want.dump());
            continue;
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] == have[i]) continue;
            const std::string line = std::string(list.documentKey) + " item " + std::to_string(i + 1) + ": " +
                                     have[i].dump() + " instead of " + want[i].dump();
            if (partial(list.section, static_cast<int>(i) + 1, have[i].value("answer", ""),
                        have[i].value("answer_detail", ""), want[i].value("answer_detail", "")))
                notes.push_back(line);
            else
                differences.push_back(line);
        }
    }
    return differences;
}

}  // namespace chaos
