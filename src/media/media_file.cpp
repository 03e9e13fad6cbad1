/*
 * Builds a media file's name from one time source, the evaluation's date or else the local clock,
 * and joins it to the persistent data folder. The path is in the platform's form until StoredPath
 * converts it for the evaluation.
 */
#include "media/media_file.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/platform.hpp"
#include "engine/io/files.hpp"
#include "model/global_data.hpp"

namespace semilla {

std::string MediaFile::Timestamp(DateTime time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    // What is left after taking off midnight is the time of day: 15:04:05 gives "150405".
    const std::chrono::hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u_%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

DateTime MediaFile::CurrentTime() {
    return GlobalData::CurrentEvaluation ? GlobalData::CurrentEvaluation->Date : Evaluation::LocalNow();
}

std::string MediaFile::PathFor(std::string_view prefix, std::string_view ending) {
    std::string name = std::string(prefix) + Timestamp(CurrentTime());
    // Only a row id above 0 is added: 7 puts "_7" before the ending, 0 leaves prefix and stamp
    // alone.
    if (GlobalData::CurrentEvaluation && GlobalData::CurrentEvaluationRowID > 0)
        name += "_" + std::to_string(GlobalData::CurrentEvaluationRowID);
    name += ending;
    return engine::Files::Combine(engine::Platform::Get().PersistentDataPath(), name);
}

std::string MediaFile::StoredPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace semilla
