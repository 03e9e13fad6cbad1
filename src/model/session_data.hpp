#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace semilla {

// The signed-in evaluator; the one row of table SessionData.
struct SessionData {
    std::int32_t id = 0;
    std::int32_t user_id = 0;
    std::string name;
    std::string email;
    std::string platform;  // "morvel" or "palundra"
    std::string token;     // bearer token, in clear in memory only

    SessionData() = default;
    // There is only ever one session row, so its id is always 1.
    SessionData(std::int32_t user_id, std::string name, std::string email, std::string platform, std::string token)
        : id(1),
          user_id(user_id),
          name(std::move(name)),
          email(std::move(email)),
          platform(std::move(platform)),
          token(std::move(token)) {}

    bool operator==(const SessionData&) const = default;
};

}  // namespace semilla
