#pragma once

#include <string>
#include <string_view>

#include "model/evaluation.hpp"

namespace semilla {

// Where the media sections put their files: the persistent data folder, under a name made
// of a prefix, a time stamp, the evaluation's row id and an ending
// ("Screenshot_20240102_030405_7.jpeg"; without an evaluation, "Screenshot_20240102_030405.jpeg").
// The row id keeps apart the files of evaluations created within the same second.
class MediaFile {
public:
    // The time written "yyyyMMdd_HHmmss", 24-hour clock.
    static std::string Timestamp(DateTime time);
    // The current evaluation's creation time, so that an evaluation's file keeps its name
    // however often it is made again; the current local time when no evaluation runs.
    static DateTime CurrentTime();
    // The persistent data folder joined with prefix + Timestamp(CurrentTime()) + "_<row id>" + ending.
    static std::string PathFor(std::string_view prefix, std::string_view ending);
    // The path as the evaluation stores it: every backslash turned into '/'.
    static std::string StoredPath(std::string path);
};

}  // namespace semilla
