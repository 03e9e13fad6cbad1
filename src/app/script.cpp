#include "app/script.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace semilla {
namespace {

using Json = nlohmann::ordered_json;
using Kind = ScriptStep::Kind;

// What a step type takes. "a|b" in `required` means exactly one of the two.
struct StepType {
    const char* name;
    Kind kind;
    std::vector<std::string> required;
    std::vector<std::string> optional;
};

const std::vector<StepType>& StepTypes() {
    static const std::vector<StepType> types = {
        {"type", Kind::Type, {"path", "text"}, {}},
        {"endEdit", Kind::EndEdit, {"path"}, {}},
        {"choose", Kind::Choose, {"path", "option|index"}, {}},
        {"press", Kind::Press, {"path"}, {}},
        {"hold", Kind::Hold, {"path|at", "seconds"}, {"world"}},
        {"tap", Kind::Tap, {"at"}, {"world"}},
        {"drag", Kind::Drag, {"from", "to", "seconds"}, {"world"}},
        {"wait", Kind::Wait, {"seconds"}, {}},
        {"waitForScene", Kind::WaitForScene, {"scene"}, {"timeout"}},
        {"waitForText", Kind::WaitForText, {"path", "text|contains"}, {"timeout"}},
        {"expectText", Kind::ExpectText, {"path", "text|contains"}, {}},
        {"screenshot", Kind::Screenshot, {"file"}, {}},
    };
    return types;
}

std::string Describe(const StepType& type) {
    std::string members;
    for (const auto* list : {&type.required, &type.optional})
        for (const auto& member : *list) members += (members.empty() ? "" : ", ") + member;
    return std::string(type.name) + " takes " + members + (type.optional.empty() ? "" : " (the last optional)");
}

bool ReadString(const Json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

bool ReadSeconds(const Json& value, double& out) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) return false;
    out = value.get<double>();
    return true;
}

bool ReadPoint(const Json& value, engine::Vec2& out) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
    out = {value[0].get<float>(), value[1].get<float>()};
    return true;
}

// Reads one member into the step; false, with what it should have been, on a bad value.
bool ReadMember(const std::string& name, const Json& value, ScriptStep& step, std::string& expected) {
    if (name == "path" || name == "text" || name == "option" || name == "scene" || name == "file") {
        expected = "a text";
        return ReadString(value, name == "path" ? step.path : step.text);
    }
    if (name == "contains") {
        expected = "a text";
        step.contains = true;
        return ReadString(value, step.text);
    }
    if (name == "index") {
        expected = "a whole number from 0";
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 1'000'000)
            return false;
        step.index = value.get<int>();
        return true;
    }
    if (name == "seconds" || name == "timeout") {
        expected = "a number of seconds from 0";
        return ReadSeconds(value, step.seconds);
    }
    if (name == "at" || name == "from" || name == "to") {
        expected = "a point [x, y]";
        return ReadPoint(value, name == "to" ? step.to : step.at);
    }
    expected = "true or false";  // "world"
    if (!value.is_boolean()) return false;
    step.world = value.get<bool>();
    return true;
}

// Splits "a|b" into its alternatives.
std::vector<std::string> Alternatives(const std::string& member) {
    std::vector<std::string> names;
    std::stringstream in(member);
    for (std::string name; std::getline(in, name, '|');) names.push_back(name);
    return names;
}

std::optional<ScriptStep> ReadStep(const Json& object, std::string& error) {
    if (!object.is_object()) return (error = "is not an object", std::nullopt);
    auto typeMember = object.find("type");
    if (typeMember == object.end() || !typeMember->is_string()) return (error = "has no \"type\" text", std::nullopt);
    const std::string typeName = typeMember->get<std::string>();
    const StepType* type = nullptr;
    for (const auto& candidate : StepTypes())
        if (typeName == candidate.name) type = &candidate;
    if (!type) return (error = "has the unknown type \"" + typeName + "\"", std::nullopt);

    ScriptStep step;
    step.kind = type->kind;
    step.source = object.dump();
    Json masked = object;
    if (masked.contains("text")) masked["text"] = "***";
    step.maskedSource = masked.dump();
    if (step.kind == Kind::WaitForScene || step.kind == Kind::WaitForText) step.seconds = ScriptStep::k_DefaultTimeout;

    auto known = [&](const std::string& name) {
        for (const auto* list : {&type->required, &type->optional})
            for (const auto& member : *list)
                for (const auto& alternative : Alternatives(member))
                    if (alternative == name) return true;
        return false;
    };
    for (const auto& [name, value] : object.items()) {
        if (name == "type") continue;
        if (!known(name)) return (error = "has the unknown member \"" + name + "\"; " + Describe(*type), std::nullopt);
        std::string expected;
        if (!ReadMember(name, value, step, expected))
            return (error = "member \"" + name + "\" must be " + expected, std::nullopt);
    }
    for (const auto& member : type->required) {
        int present = 0;
        for (const auto& alternative : Alternatives(member)) present += object.contains(alternative) ? 1 : 0;
        if (present == 1) continue;
        error = present == 0 ? "needs \"" + member + "\"; " + Describe(*type)
                             : "takes only one of \"" + member + "\"";
        return std::nullopt;
    }
    return step;
}

}  // namespace

std::optional<std::vector<ScriptStep>> Script::Parse(std::string_view text, std::string& error) {
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return (error = std::string("the script is not valid JSON: ") + e.what(), std::nullopt);
    }
    if (!document.is_array()) return (error = "the script must be a JSON list of steps", std::nullopt);
    std::vector<ScriptStep> steps;
    for (std::size_t i = 0; i < document.size(); ++i) {
        std::string reason;
        auto step = ReadStep(document[i], reason);
        if (!step) return (error = "step " + std::to_string(i + 1) + " " + reason, std::nullopt);
        steps.push_back(std::move(*step));
    }
    return steps;
}

std::optional<std::vector<ScriptStep>> Script::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return (error = "cannot read the script " + path, std::nullopt);
    std::ostringstream text;
    text << in.rdbuf();
    auto steps = Parse(text.str(), error);
    if (!steps) error = path + ": " + error;
    return steps;
}

}  // namespace semilla
