#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "stored_state.hpp"

namespace chaos {

// Tells whether an item may legitimately hold (answer, detail) in the upload although the
// uninterrupted run gave it another value, with the detail `complete`.
using PartialAnswerCheck = std::function<bool(const std::string& section, int item, const std::string& answer,
                                              const std::string& detail, const std::string& complete)>;

// The differences between an uploaded document and that of the uninterrupted run of the
// same script, each as a line; none when they agree. What legitimately differs between runs
// is left out: "date" (the day the evaluation was created) and the digits of "imageName" and
// "audioName" (the creation time and the row id in the file names). An answer that
// `partial` accepts is a difference too, reported in `notes` instead.
std::vector<std::string> UploadDifferences(const nlohmann::json& reference, const nlohmann::json& uploaded,
                                           const PartialAnswerCheck& partial, std::vector<std::string>& notes);

// The touches of a question that collects them, stored at each touch: a stored detail made
// of some but not all of the options of the uninterrupted run's detail ("1|5" of "1|3|5").
bool IsPartOfDetail(const std::string& stored, const std::string& complete);

}  // namespace chaos
