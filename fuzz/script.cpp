// The script reader, fed one script file. A script it reads must keep, for each step, the
// step as written: that text read again as a script of one step gives the same step.

#include <string>

#include "app/script.hpp"
#include "fuzz_support.hpp"

namespace {

using semilla::ScriptStep;

bool SamePoint(engine::Vec2 a, engine::Vec2 b) { return a.x == b.x && a.y == b.y; }

bool SameStep(const ScriptStep& a, const ScriptStep& b) {
    return a.kind == b.kind && a.source == b.source && a.maskedSource == b.maskedSource && a.path == b.path &&
           a.toPath == b.toPath && a.text == b.text && a.index == b.index && a.contains == b.contains &&
           a.world == b.world && SamePoint(a.at, b.at) && SamePoint(a.to, b.to) && a.seconds == b.seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzing::Require;
    std::string error;
    const auto steps = semilla::Script::Parse(fuzzing::AsText(data, size), error);
    if (!steps) {
        Require(!error.empty(), "a refused script comes with its reason");
        return 0;
    }
    for (const ScriptStep& step : *steps) {
        const auto again = semilla::Script::Parse("[" + step.source + "]", error);
        Require(again && again->size() == 1 && SameStep(again->front(), step),
                "a step read again from its own text is the same step");
    }
    return 0;
}
