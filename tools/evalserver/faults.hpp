#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalserver {

// The four endpoints a fault can be aimed at.
enum class Endpoint { Researcher, Token, User, Sync };

const char* EndpointName(Endpoint endpoint);

enum class FaultKind {
    ErrorStatus,  // answer with `status` and a short JSON message
    EmptyBody,    // answer 200 with no body
    NonJsonBody,  // answer 200 with a body that is not JSON
    Delay,        // wait `seconds`, then answer normally
    Hold,         // answer normally (an upload is stored), but send the answer `seconds` later
    Drop,         // close the connection without any answer
    Reset,        // abort the connection with a TCP reset; an upload is cut off halfway through its body
    Stall,        // never answer; the connection closes when the server stops
};

// The name the command line uses for a kind: "status", "empty", "nonjson", "delay", "hold",
// "drop", "reset", "stall".
const char* FaultKindName(FaultKind kind);

struct Fault {
    FaultKind kind = FaultKind::ErrorStatus;
    int status = 500;
    double seconds = 0;
};

// Aims a fault at the nth request to an endpoint counted from the moment the rule is
// armed (1 = the next one), or at every later request when nth is 0.
struct FaultRule {
    Endpoint endpoint = Endpoint::Sync;
    Fault fault;
    int nth = 1;
};

// Reads the command-line form "ENDPOINT:KIND[=VALUE][@N]", e.g. "sync:status=503@2",
// "user:empty", "token:delay=1.5", "sync:hold=30@1", "sync:reset@1". Without "@N" the
// fault hits every request. Gives nothing and fills `error` when the text is not a valid rule.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error);

// The armed rules and the request counts they are measured against. Not thread-safe;
// its owner serialises calls.
class FaultPlan {
public:
    void Arm(const FaultRule& rule);
    void Clear();

    // Counts one more request to `endpoint` and gives the fault it must suffer, if any.
    // The first armed rule that matches wins; a one-shot rule is used up.
    std::optional<Fault> NextRequest(Endpoint endpoint);

private:
    struct ArmedRule {
        FaultRule rule;
        long long targetCount;  // 0 for rules that hit every request
    };

    std::array<long long, 4> _counts{};
    std::vector<ArmedRule> _armed;
};

}  // namespace evalserver
