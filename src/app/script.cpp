/*
 * Turns a JSON script into a list of ScriptStep values. Load reads the file and passes its text to
 * Parse, which has ReadStep convert the elements in order and gives up at the first bad one.
 * ReadStep looks the type up in the StepTypes table, which decides the members a step may and must
 * have, while ReadMember converts their values. An error message grows on its way out: ReadStep
 * gives the reason, Parse puts the step's number before it and Load the path.
 */
#include "app/script.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/io/json_value.hpp"

namespace semilla {
namespace {

using engine::Value;
using Kind = ScriptStep::Kind;

// What a step type takes. "a|b" in `required` means exactly one of the two.
struct StepType {
    const char* name;
    Kind kind;
    std::vector<std::string> required;
    std::vector<std::string> optional;
};

// Built on the first call and kept until the process ends, so ReadStep can hold a pointer to a
// row.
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
        {"tapObject", Kind::TapObject, {"path"}, {}},
        {"dragObject", Kind::DragObject, {"path", "to|toObject", "seconds"}, {"world"}},
        {"waitForObject", Kind::WaitForObject, {"path"}, {"timeout"}},
    };
    return types;
}

// For "drag" this gives "drag takes from, to, seconds, world (the last optional)". The wording
// fits one optional member at most; a row with two would need another.
std::string Describe(const StepType& type) {
    std::string members;
    for (const auto* list : {&type.required, &type.optional})
        for (const auto& member : *list) members += (members.empty() ? "" : ", ") + member;
    return std::string(type.name) + " takes " + members + (type.optional.empty() ? "" : " (the last optional)");
}

bool ReadString(const Value& value, std::string& out) {
    if (!value.IsString()) return false;
    out = value.AsString();
    return true;
}

bool ReadSeconds(const Value& value, double& out) {
    // NaN would pass the test for negative numbers, and an infinite time would never run out,
    // hence the test for a finite number.
    if (!value.IsNumber() || !std::isfinite(value.AsNumber()) || value.AsNumber() < 0) return false;
    out = value.AsNumber();
    return true;
}

// Negative coordinates are accepted; whether a point is in pixels or world units depends on
// "world", which may come later in the object.
bool ReadPoint(const Value& value, engine::Vec2& out) {
    if (!value.IsArray() || value.AsArray().size() != 2) return false;
    const Value& x = value.AsArray()[0];
    const Value& y = value.AsArray()[1];
    if (!x.IsNumber() || !y.IsNumber()) return false;
    out = {static_cast<float>(x.AsNumber()), static_cast<float>(y.AsNumber())};
    return true;
}

// Reads one member into the step; false, with what it should have been, on a bad value.
bool ReadMember(const std::string& name, const Value& value, ScriptStep& step, std::string& expected) {
    if (name == "path" || name == "text" || name == "option" || name == "scene" || name == "file") {
        expected = "a text";
        // These names can share `text` because no step type takes two of them together.
        return ReadString(value, name == "path" ? step.path : step.text);
    }
    if (name == "toObject") {
        expected = "a text";
        return ReadString(value, step.toPath);
    }
    if (name == "contains") {
        expected = "a text";
        // Marks how `text` is to be compared. "text" and "contains" fill the same field, and the
        // table allows only one of them in a step.
        step.contains = true;
        return ReadString(value, step.text);
    }
    if (name == "index") {
        expected = "a whole number from 0";
        if (!value.IsNumber()) return false;
        double index = value.AsNumber();
        // Refuses 2.5 and -1 and accepts 1000000. The upper bound keeps the cast to int in range,
        // and the lower one leaves -1 free to mean that no index was given.
        if (index != std::floor(index) || index < 0 || index > 1'000'000) return false;
        step.index = static_cast<int>(index);
        return true;
    }
    if (name == "seconds" || name == "timeout") {
        expected = "a number of seconds from 0";
        return ReadSeconds(value, step.seconds);
    }
    if (name == "at" || name == "from" || name == "to") {
        expected = "a point [x, y]";
        // "at" and "from" share `step.at`; no step type takes both.
        return ReadPoint(value, name == "to" ? step.to : step.at);
    }
    // Reached only for "world", because ReadStep has already refused names outside the table. A
    // new member in the table needs its own branch above, or it would be read as this one.
    expected = "true or false";  // "world"
    if (!value.IsBool()) return false;
    step.world = value.AsBool();
    return true;
}

// Splits "a|b" into its alternatives.
std::vector<std::string> Alternatives(const std::string& member) {
    std::vector<std::string> names;
    std::stringstream in(member);
    for (std::string name; std::getline(in, name, '|');) names.push_back(name);
    return names;
}

// The step with its "text" member shown as "***".
Value Masked(const Value& object) {
    // Works on a copy, so the step itself keeps the real text.
    Value::Members members = object.AsObject();
    for (auto& [name, value] : members)
        if (name == "text") value = Value("***");
    return Value(std::move(members));
}

// The messages have no subject, since Parse puts "step N " in front of them.
std::optional<ScriptStep> ReadStep(const Value& object, std::string& error) {
    if (!object.IsObject()) return (error = "is not an object", std::nullopt);
    const Value* typeMember = object.Find("type");
    if (!typeMember || !typeMember->IsString()) return (error = "has no \"type\" text", std::nullopt);
    const std::string typeName = typeMember->AsString();
    const StepType* type = nullptr;
    for (const auto& candidate : StepTypes())
        if (typeName == candidate.name) type = &candidate;
    if (!type) return (error = "has the unknown type \"" + typeName + "\"", std::nullopt);

    ScriptStep step;
    step.kind = type->kind;
    step.source = engine::ToJson(object);
    step.maskedSource = engine::ToJson(Masked(object));
    // Set before the members are read, so that a "timeout" in the script replaces it.
    if (step.kind == Kind::WaitForScene || step.kind == Kind::WaitForText || step.kind == Kind::WaitForObject)
        step.seconds = ScriptStep::k_DefaultTimeout;

    auto known = [&](const std::string& name) {
        for (const auto* list : {&type->required, &type->optional})
            for (const auto& member : *list)
                for (const auto& alternative : Alternatives(member))
                    if (alternative == name) return true;
        return false;
    };
    for (const auto& [name, value] : object.AsObject()) {
        // "type" has chosen the row and is not listed in it, so the check below would call it
        // unknown.
        if (name == "type") continue;
        if (!known(name)) return (error = "has the unknown member \"" + name + "\"; " + Describe(*type), std::nullopt);
        std::string expected;
        if (!ReadMember(name, value, step, expected))
            return (error = "member \"" + name + "\" must be " + expected, std::nullopt);
    }
    // Counts how many alternatives of each required entry are there. For "path|at", a step with
    // neither counts 0 and needs one, a step with both counts 2 and is refused, and exactly 1
    // passes.
    for (const auto& member : type->required) {
        int present = 0;
        for (const auto& alternative : Alternatives(member)) present += object.Find(alternative) ? 1 : 0;
        if (present == 1) continue;
        error = present == 0 ? "needs \"" + member + "\"; " + Describe(*type)
                             : "takes only one of \"" + member + "\"";
        return std::nullopt;
    }
    return step;
}

}  // namespace

// An empty list is valid and gives an empty vector, which differs from the nullopt of a failure.
std::optional<std::vector<ScriptStep>> Script::Parse(std::string_view text, std::string& error) {
    std::string why;
    std::optional<Value> document = engine::ParseJson(text, why);
    if (!document) return (error = "the script is not valid JSON: " + why, std::nullopt);
    if (!document->IsArray()) return (error = "the script must be a JSON list of steps", std::nullopt);
    const Value::Array& list = document->AsArray();
    std::vector<ScriptStep> steps;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string reason;
        auto step = ReadStep(list[i], reason);
        // Steps are numbered from 1 for the reader, so a fault in `list[1]` is reported as step 2.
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
