// The cost of making one answer durable: GameManager::SaveAnswer plus
// UpdateEvaluationAssessment on a real database file (WAL, synchronous=FULL), beside the
// floor a plain sqlite3 UPDATE of the same text reaches on the same disk in the same run.
// Each iteration changes the content, since SQLite skips byte-identical writes.
//
// Usage: bench_answer_durability [--benchmark_repetitions=N] [--data-dir=FOLDER]
// The last line printed is "RATIO answer_durable_vs_raw_sqlite: <value>": the median
// time of the app's write over that of the plain UPDATE, both measured in turn in one
// loop (the median over repetitions when there are several).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/components.hpp"
#include "ratio_report.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"
#include "storage/db_handler.hpp"

namespace {

std::string g_dataDir;

constexpr const char* k_Update = "UPDATE EvaluationsData SET assessment = ? WHERE id = ?";

// Resolves references at once in the active scene, as the scene builder does.
class ImmediateContext : public engine::FieldContext {
public:
    void DeferReference(const std::string& path, std::function<bool(engine::GameObject&, std::string&)> assign) override {
        std::string why;
        if (auto* target = engine::Engine::Instance().Scenes().Find(path)) assign(*target, why);
    }
    std::shared_ptr<void> LoadAsset(std::type_index, const std::string&, std::string& error) override {
        error = "no assets";
        return nullptr;
    }
};

void SetTextField(engine::Component& component, const std::string& field, const std::string& text) {
    const auto* type = engine::ComponentRegistry::Get().Find(std::type_index(typeid(component)));
    ImmediateContext context;
    std::string error;
    type->FindField(field)->decode(component, engine::Value(text), context, error);
}

// A headless engine with the persistent manager root and a running complete evaluation.
class EvaluationRig {
public:
    explicit EvaluationRig(const std::string& folder) : _platform(folder), _engine(_platform) {
        _engine.BeginDeferAwake();
        auto& root = _engine.Scenes().ActiveScene().CreateObject("Managers");
        SetTextField(root.AddComponent<engine::SqlConnection>(), "_databaseName", "semilla.db");
        auto& db = root.AddComponent<semilla::DBHandler>();
        _manager = &root.AddComponent<semilla::GameManager>();
        SetTextField(db, "_dbManager", "Managers");
        SetTextField(*_manager, "_dbHandler", "Managers");
        _engine.EndDeferAwake();
        semilla::GlobalData::Session = semilla::SessionData(1, "Bench", "bench@example.org", "morvel", "t");
        _manager->CreateNewEvaluation("BENCH", "2019-1-1", "Niña Banco", "Escuela", "Femenino", "Kinder");
        _manager->AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(semilla::EvaluationType::Complete);
    }
    ~EvaluationRig() {
        semilla::GlobalData::Session.reset();
        semilla::GlobalData::ClearEvaluation();
        std::error_code ec;
        std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
    }
    semilla::GameManager& Manager() { return *_manager; }

private:
    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    semilla::GameManager* _manager = nullptr;
};

std::string FreshFolder(const char* name) {
    std::string folder = g_dataDir + "/" + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A detail that differs on every call, so each write is new content.
std::string Detail(std::int64_t i) { return std::to_string(i % 100000000); }

// One durable answer through the app: saved in memory, then the assessment written.
void WriteAnswer(semilla::GameManager& manager, std::int64_t i) {
    manager.SaveAnswer(semilla::Sections::Math_Market, static_cast<int>(i % 19) + 1, "1", Detail(i));
    manager.UpdateEvaluationAssessment();
}

// The floor: one prepared UPDATE of a same-sized text through sqlite3 itself, on a file
// in the same mode.
class RawUpdater {
public:
    explicit RawUpdater(const std::string& folder) : _text(semilla::AssessmentsStorage().ToStoredText()) {
        sqlite3_open((folder + "/raw.db").c_str(), &_db);
        sqlite3_exec(_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        sqlite3_exec(_db, "CREATE TABLE EvaluationsData (id INTEGER PRIMARY KEY, assessment TEXT)", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(_db, "INSERT INTO EvaluationsData (id, assessment) VALUES (1, '')", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(_db, k_Update, -1, &_update, nullptr);
    }
    ~RawUpdater() {
        sqlite3_finalize(_update);
        sqlite3_close(_db);
    }
    bool Write(std::int64_t i) {
        std::string detail = Detail(i);
        std::memcpy(_text.data() + 40, detail.data(), detail.size());
        sqlite3_bind_text(_update, 1, _text.data(), static_cast<int>(_text.size()), SQLITE_STATIC);
        sqlite3_bind_int64(_update, 2, 1);
        bool done = sqlite3_step(_update) == SQLITE_DONE;
        sqlite3_reset(_update);
        return done;
    }
    const char* Error() const { return sqlite3_errmsg(_db); }

private:
    std::string _text;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _update = nullptr;
};

void BM_AnswerDurable(benchmark::State& state) {
    std::string folder = FreshFolder("answer-durable");
    {
        EvaluationRig rig(folder);
        std::int64_t i = 0;
        for (auto _ : state) WriteAnswer(rig.Manager(), ++i);
    }
    std::filesystem::remove_all(folder);
}

void BM_RawSqliteUpdate(benchmark::State& state) {
    std::string folder = FreshFolder("raw-sqlite");
    {
        RawUpdater raw(folder);
        std::int64_t i = 0;
        for (auto _ : state)
            if (!raw.Write(++i)) state.SkipWithError(raw.Error());
    }
    std::filesystem::remove_all(folder);
}

// Both writes in turn, on the same disk at the same moments, so the load of the machine
// falls on both alike; the order alternates each iteration. The ratio of the medians is
// the figure that counts.
void BM_DurableVsRawPaired(benchmark::State& state) {
    std::string folder = FreshFolder("paired");
    std::vector<double> durable, raw;
    {
        EvaluationRig rig(folder);
        RawUpdater plain(folder);
        std::int64_t i = 0;
        auto timed = [](auto&& write) {
            auto start = std::chrono::steady_clock::now();
            write();
            return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        };
        for (auto _ : state) {
            ++i;
            auto app = [&] { WriteAnswer(rig.Manager(), i); };
            auto floor = [&] { plain.Write(i); };
            if (i % 2) {
                durable.push_back(timed(app));
                raw.push_back(timed(floor));
            } else {
                raw.push_back(timed(floor));
                durable.push_back(timed(app));
            }
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["durable_us"] = bench::Median(durable);
    state.counters["raw_us"] = bench::Median(raw);
    state.counters["ratio"] = bench::Median(durable) / bench::Median(raw);
}

BENCHMARK(BM_AnswerDurable)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RawSqliteUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_DurableVsRawPaired)->Unit(benchmark::kMicrosecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
    g_dataDir = std::filesystem::temp_directory_path().string();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data-dir=", 11) == 0)
            g_dataDir = argv[i] + 11;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    semilla::RegisterAppComponents();
    engine::Log::AddSink([](engine::LogLevel level, std::string_view message) {
        if (level != engine::LogLevel::Info) std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level),
                                                          static_cast<int>(message.size()), message.data());
    });
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("RATIO answer_durable_vs_raw_sqlite: %.3f\n", bench::Median(reporter.ratios));
    return 0;
}
