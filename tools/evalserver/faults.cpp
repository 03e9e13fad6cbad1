/*
 * Turns fault descriptions such as "sync:status=503@2" into rules, and decides for each counted
 * request which armed fault it meets. Parsing returns either a complete rule or nothing plus a
 * message in `error`. The plan keeps a running count per endpoint next to its list of armed rules,
 * and arming converts a relative request number into an absolute count that later requests are
 * compared with. No method here takes a lock, so threads sharing a plan must serialize their
 * calls.
 */
#include "faults.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace evalserver {
namespace {

// Read in both directions: by name when parsing a rule, by value in EndpointName. The names must
// stay string literals, because EndpointName hands out data() as a null-terminated string.
constexpr std::array<std::pair<std::string_view, Endpoint>, 4> k_EndpointNames{{
    {"researcher", Endpoint::Researcher},
    {"token", Endpoint::Token},
    {"user", Endpoint::User},
    {"sync", Endpoint::Sync},
}};

std::optional<long> ParseInteger(std::string_view text) {
    std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old value would otherwise look like an overflow.
    errno = 0;
    long value = std::strtol(copy.c_str(), &end, 10);
    // Rejects trailing text, as in "12x", and input with no digits, where `end` stays at the first
    // character.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
    std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    // strtod also accepts "inf" and "nan"; the finite check keeps them out of the delays.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// Reads "KIND[=VALUE]" into a fault.
std::optional<Fault> ParseFault(std::string_view text, std::string& error) {
    // A kind is accepted only if it is listed here and FaultKindName gives its spelling.
    constexpr std::array k_Kinds{FaultKind::ErrorStatus, FaultKind::EmptyBody, FaultKind::NonJsonBody,
                                 FaultKind::Delay,       FaultKind::Hold,      FaultKind::Drop,
                                 FaultKind::Reset,       FaultKind::Stall};
    std::string_view kindName = text.substr(0, text.find('='));
    std::optional<std::string_view> value;
    // An absent value differs from an empty one: "drop" leaves this unset, while "drop=" sets it
    // to empty text and is refused below.
    if (kindName.size() < text.size()) value = text.substr(kindName.size() + 1);

    const auto* kind = std::find_if(k_Kinds.begin(), k_Kinds.end(),
                                    [&](FaultKind candidate) { return kindName == FaultKindName(candidate); });
    if (kind == k_Kinds.end()) {
        error = "unknown fault \"" + std::string(kindName) +
                "\" (use status=CODE, empty, nonjson, delay=SECONDS, hold=SECONDS, drop, reset or stall)";
        return std::nullopt;
    }
    Fault fault{*kind};
    switch (*kind) {
        case FaultKind::ErrorStatus: {
            auto status = value ? ParseInteger(*value) : std::nullopt;
            if (!status || *status < 400 || *status > 599) {
                error = "status needs an HTTP error status between 400 and 599";
                return std::nullopt;
            }
            fault.status = static_cast<int>(*status);
            return fault;
        }
        case FaultKind::Delay:
        case FaultKind::Hold: {
            auto seconds = value ? ParseSeconds(*value) : std::nullopt;
            if (!seconds) {
                error = std::string(kindName) + " needs a number of seconds, 0 or more";
                return std::nullopt;
            }
            fault.seconds = *seconds;
            return fault;
        }
        default:
            if (value) {
                error = "fault \"" + std::string(kindName) + "\" takes no value";
                return std::nullopt;
            }
            return fault;
    }
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::ErrorStatus: return "status";
        case FaultKind::EmptyBody: return "empty";
        case FaultKind::NonJsonBody: return "nonjson";
        case FaultKind::Delay: return "delay";
        case FaultKind::Hold: return "hold";
        case FaultKind::Drop: return "drop";
        case FaultKind::Reset: return "reset";
        case FaultKind::Stall: return "stall";
    }
    return "?";
}

const char* EndpointName(Endpoint endpoint) {
    for (const auto& [name, value] : k_EndpointNames)
        if (value == endpoint) return name.data();
    return "?";
}

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "a fault reads ENDPOINT:KIND[=VALUE][@N]";
        return std::nullopt;
    }
    FaultRule rule;
    std::string_view endpointName = text.substr(0, colon);
    bool knownEndpoint = false;
    for (const auto& [name, value] : k_EndpointNames) {
        if (name == endpointName) {
            rule.endpoint = value;
            knownEndpoint = true;
        }
    }
    if (!knownEndpoint) {
        error = "unknown endpoint \"" + std::string(endpointName) +
                "\" (use researcher, token, user or sync)";
        return std::nullopt;
    }

    std::string_view faultText = text.substr(colon + 1);
    rule.nth = 0;
    // The suffix is cut off before the fault is parsed, so "status=503@2" gives nth 2 and leaves
    // "status=503". Without a suffix nth stays 0, which means every request.
    if (auto at = faultText.find('@'); at != std::string_view::npos) {
        auto nth = ParseInteger(faultText.substr(at + 1));
        // The upper bound keeps the cast to int below in range.
        if (!nth || *nth < 1 || *nth > 1'000'000'000) {
            error = "@N needs a request number of 1 or more";
            return std::nullopt;
        }
        rule.nth = static_cast<int>(*nth);
        faultText = faultText.substr(0, at);
    }
    auto fault = ParseFault(faultText, error);
    if (!fault) return std::nullopt;
    rule.fault = *fault;
    return rule;
}

void FaultPlan::Arm(const FaultRule& rule) {
    // With 5 requests counted so far, nth 2 gives target 7. Target 0 marks a lasting rule and
    // cannot match a real count, since counting starts at 1.
    long long target = rule.nth > 0 ? _counts[static_cast<std::size_t>(rule.endpoint)] + rule.nth : 0;
    _armed.push_back({rule, target});
}

// The counts survive, and rules armed later still work because Arm starts from the current count.
void FaultPlan::Clear() { _armed.clear(); }

// Counts the request even when no fault applies. Rules are tried in arming order and the first
// match wins; a lasting rule stays armed, a numbered one is removed once it fires.
std::optional<Fault> FaultPlan::NextRequest(Endpoint endpoint) {
    long long count = ++_counts[static_cast<std::size_t>(endpoint)];
    for (auto it = _armed.begin(); it != _armed.end(); ++it) {
        if (it->rule.endpoint != endpoint) continue;
        if (it->targetCount == 0) return it->rule.fault;
        if (it->targetCount == count) {
            // Copied first, because erase destroys the rule and invalidates the iterator.
            Fault fault = it->rule.fault;
            _armed.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

}  // namespace evalserver
