#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "engine/io/http.hpp"
#include "engine/io/json_record.hpp"
#include "model/evaluations_data.hpp"

namespace semilla {

// The member's name is the HTTP method of a request.
enum class RequestType { GET = 0, POST = 1, PUT = 2 };

// Body of the researcher check: {"email":...,"test_id":...}.
struct ResearcherRequestData {
    std::string email;
    int test_id = 0;

    static constexpr auto DescribeJson() {
        return engine::JsonRecord<ResearcherRequestData>()
            .Field("email", &ResearcherRequestData::email)
            .Field("test_id", &ResearcherRequestData::test_id);
    }
};

// Body of the token request: {"email":...,"password":...,"device_name":...}.
struct RequestTokenData {
    std::string email;
    std::string password;
    std::string device_name;

    static constexpr auto DescribeJson() {
        return engine::JsonRecord<RequestTokenData>()
            .Field("email", &RequestTokenData::email)
            .Field("password", &RequestTokenData::password)
            .Field("device_name", &RequestTokenData::device_name);
    }
};

// The user record the user request answers with.
struct ServerResponse {
    int id = 0;
    std::string name;
    std::string profile_photo_url;  // read but not used

    // The id and the name make the session: a value of another kind there refuses the
    // record (rather than a session for user 0); the unused photo URL is only skipped.
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<ServerResponse>()
            .Field("id", &ServerResponse::id)
            .Field("name", &ServerResponse::name)
            .Field("profile_photo_url", &ServerResponse::profile_photo_url, engine::JsonMismatch::Ignore);
    }
    // Members the text lacks (or holds as null) keep their defaults; extra ones are
    // ignored. Empty, with the reason, when the text is not a JSON object or "id" or
    // "name" is of another kind ("id" a text, say) or "id" is out of int's range.
    static std::optional<ServerResponse> FromJson(std::string_view text, std::string& error);
};

// The answer to an upload; only whether it reads matters: any JSON object does, and
// "success" is kept only when it is a text.
struct SyncServerResponse {
    std::string success;

    static constexpr auto DescribeJson() {
        return engine::JsonRecord<SyncServerResponse>().Field("success", &SyncServerResponse::success,
                                                                engine::JsonMismatch::Ignore);
    }
    static std::optional<SyncServerResponse> FromJson(std::string_view text, std::string& error);
};

// The end of a sign-in chain: the last request it made, finished, and what it learnt.
struct RequestedInformation {
    std::unique_ptr<engine::HttpRequest> request;
    std::string email;
    std::string token;     // "fail" when the token request failed
    std::string platform;  // "morvel" or "palundra"

    RequestedInformation(std::unique_ptr<engine::HttpRequest> request, std::string email, std::string token,
                         std::string platform);
};

using LoginCallback = std::function<void(RequestedInformation)>;
using UiCallback = std::function<void(bool)>;
using UploadCallback = std::function<void(std::unique_ptr<engine::HttpRequest>, EvaluationsData, UiCallback)>;

inline constexpr std::string_view k_MorvelPlatform = "morvel";
inline constexpr std::string_view k_PalundraPlatform = "palundra";

// Every HTTP exchange with the evaluation servers: the sign-in chain and the upload of
// one evaluation. Holds the server settings only; each exchange is a routine that the
// caller starts on this component, owns its requests and ends by calling its callback
// once. Stopping the routine (or destroying the component) cancels its request, and
// the callback is then never called.
class WebRequestManager : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<WebRequestManager>& type);

    // Researcher check, choice of platform, then RequestTokenAndUser.
    engine::Routine StartLoginWebRequest(std::string email, std::string password, std::string deviceName,
                                         LoginCallback callback);
    engine::Routine RequestTokenAndUser(std::string email, std::string password, std::string deviceName,
                                        std::string requestTokenUrl, std::string getUserUrl, LoginCallback callback);
    // Posts one evaluation as a form; absent bytes leave their file part out.
    engine::Routine UploadEvaluation(std::string jsonData, std::string token,
                                     std::optional<std::vector<std::uint8_t>> imageBytes, std::string imageName,
                                     std::optional<std::vector<std::uint8_t>> audioBytes, std::string audioName,
                                     std::string platform, EvaluationsData eData, UploadCallback callback,
                                     UiCallback uiCallback);

    // A request with the method of `type` to `path`; the record, when given, is its
    // compact JSON body.
    std::unique_ptr<engine::HttpRequest> CreateRequest(const std::string& path, RequestType type) const;
    std::unique_ptr<engine::HttpRequest> CreateRequest(const std::string& path, RequestType type,
                                                       const ResearcherRequestData& data) const;
    std::unique_ptr<engine::HttpRequest> CreateRequest(const std::string& path, RequestType type,
                                                       const RequestTokenData& data) const;
    ResearcherRequestData CreateResearcherRequestData(const std::string& email) const;
    RequestTokenData CreateRequestTokenData(const std::string& email, const std::string& password,
                                            const std::string& deviceName) const;
    // The upload URL of a platform key; empty (logged) for an unknown key.
    std::string GetSyncUrlByPlatform(const std::string& platform) const;

private:
    std::unique_ptr<engine::HttpRequest> CreateJsonRequest(const std::string& path, RequestType type,
                                                           std::string body) const;

    int _qevTestID = 1;
    // Researcher Authentication Url
    std::string _researcherAUTH_url = "https://morvel.example.invalid/api/v1/researcher";
    // Morvel base URL
    std::string _morvelUrl = "https://morvel.example.invalid";
    // Palundra base URL
    std::string _palundraUrl = "https://palundra.example.invalid";
    // Url's Endpoints
    std::string _requestToken_Endpoint = "/api/v1/sanctum/token";
    std::string _getUser_Endpoint = "/api/v1/user";
    std::string _syncData_Endpoint = "/api/v1/app/sync";
    // A request that moves no byte for this long ends as a connection error.
    double _stallTimeoutSeconds = engine::HttpClient::k_DefaultStallTimeout;
};

}  // namespace semilla
