// The readers of what the evaluation server answers, fed one answer body: as the user
// record, as the sync answer, and as the token (the whole body of the token answer, which
// the session keeps sealed by the key store). A record that reads must read back the same
// from its own JSON text; any token must open again to the same bytes, and a stored token
// that this key did not seal must not open.

#include <string>

#include "engine/io/json_record.hpp"
#include "engine/io/key_store.hpp"
#include "fuzz_support.hpp"
#include "net/web_request_manager.hpp"
#include "support/temp_dir.hpp"

namespace {

using fuzzing::Require;

// A record that reads must read back the same from its own JSON text.
template <class Record, class Same>
void CheckReadsBack(std::string_view body, Same same) {
    std::string error;
    const auto record = Record::FromJson(body, error);
    if (!record) {
        Require(!error.empty(), "a refused answer comes with its reason");
        return;
    }
    const auto again = Record::FromJson(engine::ToJson(*record), error);
    Require(again && same(*again, *record), "an answer written and read back is the same");
}

// The key store's folder, private to this process and removed at its end.
const engine::KeyStore& Keys() {
    static const testing_support::TempDir k_Folder;
    static const engine::KeyStore k_Keys((k_Folder / "keys").string());
    return k_Keys;
}

void CheckToken(std::string_view body) {
    const auto sealed = Keys().Seal(body);
    Require(sealed.has_value(), "any token can be sealed");
    Require(Keys().Open(*sealed) == std::string(body), "a sealed token opens to the same bytes");
    // What a damaged database may hold in the token's place; this key never sealed it.
    Require(!Keys().Open(body).has_value(), "a text the key did not seal does not open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SilenceLog();
    const std::string_view body = fuzzing::AsText(data, size);
    CheckReadsBack<semilla::ServerResponse>(body, [](const auto& a, const auto& b) {
        return a.id == b.id && a.name == b.name && a.profile_photo_url == b.profile_photo_url;
    });
    CheckReadsBack<semilla::SyncServerResponse>(body, [](const auto& a, const auto& b) { return a.success == b.success; });
    CheckToken(body);
    return 0;
}
