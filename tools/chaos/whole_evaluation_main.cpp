// whole_evaluation: prints the script of one uninterrupted evaluation of a type, from the
// sign-in to the sync, composed of the fragments of tests/e2e/scripts/whole/, for
// `semilla --script`.
//   whole_evaluation TYPE [--scripts DIR] [--content DIR]     (TYPE: Complete, Verbal, Math)

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "evaluation_script.hpp"

int main(int argc, char** argv) {
    std::string scripts = CHAOS_SCRIPTS;
    std::string content = CHAOS_CONTENT;
    std::string type;
    bool usable = argc >= 2;
    for (int i = 2; usable && i < argc; i += 2) {
        const std::string option = argv[i];
        usable = i + 1 < argc && (option == "--scripts" || option == "--content");
        if (usable) (option == "--scripts" ? scripts : content) = argv[i + 1];
    }
    if (usable) type = argv[1];
    std::string error;
    std::optional<chaos::EvaluationScript> script;
    if (usable) script = chaos::EvaluationScript::Load(scripts, content, error);
    if (script) {
        const std::vector<std::string> types = script->Types();
        usable = std::find(types.begin(), types.end(), type) != types.end();
    }
    if (!usable) {
        std::fprintf(stderr, "usage: whole_evaluation Complete|Verbal|Math [--scripts DIR] [--content DIR]\n");
        return 2;
    }
    if (!script) {
        std::fprintf(stderr, "whole_evaluation: %s\n", error.c_str());
        return 1;
    }
    chaos::Steps steps = script->ToTheEnd(type);
    for (const auto& step : script->Sync()) steps.push_back(step);
    std::printf("%s\n", steps.dump(1).c_str());
    return 0;
}
