// Synchronising finished evaluations with the reference server on loopback, each with the
// name image and the story recording the app makes (a JPEG capture of the WriteName scene
// with a name written on its board, and an Ogg Vorbis recording of the OralCommunication
// scene, ten seconds of narration heard by the headless microphone).
//
// Time: the app in this process, headless on its own content and pointed at an in-process
// reference server, is signed in; with 200 finished evaluations waiting (rows written by
// its DBHandler, media files in its data folder) the main menu's sync button is pressed
// and frames are stepped until the report says that all 200 were accepted. Beside it, in
// turn in the same loop, one curl process posts the same 200 forms one after another (the
// fields json, userId, image and audio with the bearer header, joined by --next). One
// process for all the forms, as the app is one process for its whole sync: what is
// compared is the uploading, not 200 process start-ups. Both open a connection per form,
// since the server closes each after its answer.
//
// The frames of the app follow each other as fast as they go, as in a headless scripted
// run (BM_Sync200VsCurl/0, the ratio printed last), or at 60 per second on the wall clock,
// as in the window (BM_Sync200VsCurl/1, counter ratio_at_60_fps): an upload is advanced
// only at a frame's network stage and exactly one is under way at a time, so there each
// form costs whole frames whatever the network does.
//
// Memory: the real `semilla` executable, headless, plays a script that presses sync and
// waits for the report, with a data folder prepared here holding the signed-in session and
// 20, then 200, finished evaluations; its peak resident size is its VmHWM.
//
// Usage: bench_sync_200 [--benchmark_repetitions=N] [--data-dir=FOLDER]
// The last lines printed are "PEAK_RSS_KB sync_20: <kb>", "PEAK_RSS_KB sync_200: <kb>",
// "RATIO sync_peak_memory_200_vs_20: <ratio>" and "RATIO sync_200_vs_curl: <ratio>", the
// median over iterations (and repetitions) of the app's time over curl's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/components.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/microphone.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/io/files.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_driver.hpp"
#include "eval_server.hpp"
#include "flow/game_manager.hpp"
#include "media/media_file.hpp"
#include "model/global_data.hpp"
#include "net/evaluation_to_json.hpp"
#include "storage/db_handler.hpp"
#include "tool_comparison.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int k_Many = 200;
constexpr int k_Few = 20;
constexpr double k_Step = 1.0 / 60.0;
constexpr const char* k_Email = "banco@morvel.example";
constexpr const char* k_Password = "banco-clave-1";
constexpr int k_UserId = 101;
constexpr const char* k_SyncButton = "Canvas/SafeArea/SyncButton";
constexpr const char* k_SyncMessage = "Canvas/SafeArea/SyncPanel/Panel/Message";
constexpr const char* k_SyncClose = "Canvas/SafeArea/SyncPanel/Panel/CloseButton";

fs::path g_folder;

std::string Report(int count) {
    return "Fin de la sincronización.\nSe sincronizaron con éxito " + std::to_string(count) +
           " evaluaciones de un total de " + std::to_string(count) + ".";
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PrintProblems(engine::LogLevel level, std::string_view message) {
    if (level != engine::LogLevel::Info)
        std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
}

// The reference server with the one evaluator, its inbox in the work folder.
class Server {
public:
    Server() : _server(Config()) {}
    bool Start() { return _server.Start(); }
    const evalserver::EvalServer& Get() const { return _server; }

    std::vector<std::string> AppSettings() const {
        return {"WebRequestManager._morvelUrl=" + _server.MorvelUrl(),
                "WebRequestManager._palundraUrl=" + _server.PalundraUrl(),
                "WebRequestManager._researcherAUTH_url=" + _server.ResearcherUrl()};
    }
    std::string SyncUrl() const { return _server.MorvelUrl() + std::string(evalserver::k_SyncPath); }

    // Accepted uploads since the last Clear.
    int Accepted() const {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Platform(), ec))
            count += fs::exists(entry.path() / evalserver::k_UploadInfoFileName);
        return count;
    }
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Platform(), ec)) fs::remove_all(entry.path());
    }

private:
    static evalserver::EvalServerConfig Config() {
        evalserver::EvalServerConfig config;
        config.accounts = {{k_Email, evalserver::HashPassword(k_Password), k_UserId, "Ana Banco",
                            std::string(evalserver::k_Morvel), "", {1}}};
        config.inboxDir = g_folder / "inbox";
        config.recordRequests = false;
        config.log = [](evalserver::LogLevel level, std::string_view line) {
            if (level != evalserver::LogLevel::Info)
                std::fprintf(stderr, "evalserver %s: %.*s\n", evalserver::LogLevelName(level),
                             static_cast<int>(line.size()), line.data());
        };
        return config;
    }
    fs::path Platform() const { return _server.InboxDir() / evalserver::k_Morvel; }

    evalserver::EvalServer _server;
};

Server* g_server = nullptr;

// The bytes of one evaluation's media, as the app writes them.
struct Media {
    std::string image;
    std::string audio;
};

Media g_media;

// Runs frames of a headless engine until `done` holds or `seconds` of wall-clock time
// pass; at 60 per second on the wall clock when `paced`, else as fast as they go.
template <class Done>
bool StepUntil(engine::Engine& engine, Done&& done, double seconds, bool paced = false) {
    const auto start = Clock::now();
    const auto limit = start + std::chrono::duration<double>(seconds);
    for (long frame = 1; !done(); ++frame) {
        if (Clock::now() > limit) return false;
        engine.Step(k_Step);
        if (paced) std::this_thread::sleep_until(start + std::chrono::duration<double>(frame * k_Step));
    }
    return true;
}

void StepSeconds(engine::Engine& engine, double seconds) {
    for (double t = 0; t < seconds; t += k_Step) engine.Step(k_Step);
}

// Makes the media through the two media scenes of the app's content, without an evaluation.
class MediaMaker {
public:
    MediaMaker() : _platform(Folder()), _engine(_platform), _renderer(_platform), _loader(SEMILLA_CONTENT_DIR) {
        auto microphone = std::make_unique<engine::FakeMicrophone>();
        microphone->SetSignal(engine::FakeMicrophone::Recording(
            engine::LoadAudioClip(SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg")));
        engine::Microphone::SetBackend(std::move(microphone));
        _engine.Scenes().SetSource(_loader.Source());
    }
    ~MediaMaker() { engine::Microphone::SetBackend(nullptr); }

    std::optional<Media> Make() {
        Media media{NameImage(), StoryRecording()};
        if (media.image.empty() || media.audio.empty()) return std::nullopt;
        return media;
    }

private:
    static std::string Folder() {
        const fs::path folder = g_folder / "media";
        fs::create_directories(folder);
        return folder.string();
    }

    std::string FileStartingWith(const std::string& prefix) const {
        for (const auto& entry : fs::directory_iterator(_platform.PersistentDataPath()))
            if (entry.path().filename().string().starts_with(prefix)) return ReadFile(entry.path());
        return {};
    }

    // Three letters written with a finger, captured with the interface hidden as the
    // section captures it.
    std::string NameImage() {
        _engine.Scenes().LoadScene("WriteName");
        StepSeconds(_engine, 0.5);
        engine::Input& input = _engine.GetInput();
        for (int letter = 0; letter < 3; ++letter) {
            const float x = 640.0f + 260.0f * static_cast<float>(letter);
            input.FingerDown(0, {x, 380});
            for (int i = 1; i <= 40; ++i) {
                _engine.Step(k_Step);
                const float t = static_cast<float>(i) / 40;
                input.FingerMove(0, {x + 180 * t, 380 + 300 * t * (1 - t) * static_cast<float>(letter + 2)});
            }
            _engine.Step(k_Step);
            input.FingerUp(0, {x + 180, 380});
            _engine.Step(k_Step);
        }
        if (auto* canvas = _engine.Scenes().Find("Canvas")) canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
        const std::string path = semilla::MediaFile::PathFor("Screenshot_", ".jpeg");
        return _platform.CaptureScreen(path) ? ReadFile(path) : std::string();
    }

    // A recording of the whole allowed length, which the section stops and saves itself.
    std::string StoryRecording() {
        _engine.Scenes().LoadScene("OralCommunication");
        StepSeconds(_engine, 0.5);
        if (!engine::UiDriver::Press("Canvas/SafeArea/StartStopButton")) return {};
        StepSeconds(_engine, 11);
        return FileStartingWith("Audio_");
    }

    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    engine::SoftwareRenderer _renderer;
    engine::SceneLoader _loader;
};

// A finished complete evaluation with every item answered, its media paths in `folder`.
semilla::Evaluation FinishedEvaluation(int number, const fs::path& folder) {
    semilla::AssessmentsStorage storage;
    for (int section = 0; section <= static_cast<int>(semilla::Sections::EndTest); ++section)
        if (auto* list = storage.ListOf(static_cast<semilla::Sections>(section)))
            for (semilla::Answer& answer : list->Answers) {
                answer.answer = (answer.item + number) % 3 ? "1" : "0";
                answer.answer_detail = std::to_string(answer.item % 4 + 1);
            }
    const semilla::DateTime date =
        std::chrono::local_days{2024y / 5 / 6} + 9h + std::chrono::minutes(number);
    const std::string stamp = semilla::MediaFile::Timestamp(date);
    storage.WriteNameImagePath = (folder / ("Screenshot_" + stamp + ".jpeg")).string();
    storage.StoryAudioPath = (folder / ("Audio_" + stamp + ".ogg")).string();
    semilla::Evaluation evaluation("BANCO-" + std::to_string(number), date, "2019-3-14",
                                   "NIÑA " + std::to_string(number), "Escuela Los Aromos", "Femenino", "Kínder",
                                   k_UserId, std::move(storage), semilla::k_StatusFinished);
    evaluation.EvaluationType = semilla::EvaluationType::Complete;
    return evaluation;
}

// Writes an evaluation's two media files; false when either cannot be written.
bool WriteMedia(const semilla::Evaluation& evaluation) {
    return WriteFile(evaluation.Assessment.WriteNameImagePath, g_media.image) &&
           WriteFile(evaluation.Assessment.StoryAudioPath, g_media.audio);
}

engine::FieldOverrides Settings() {
    engine::FieldOverrides overrides;
    std::string error;
    for (const std::string& setting : g_server->AppSettings()) overrides.Add(setting, error);
    return overrides;
}

// The app in this process: a headless engine on the app's content, pointed at the server.
class App {
public:
    explicit App(const fs::path& dataDir)
        : _platform(dataDir.string()), _engine(_platform), _loader(SEMILLA_CONTENT_DIR, Settings()) {
        _engine.Scenes().SetSource(_loader.Source());
    }
    ~App() {
        semilla::GlobalData::Session.reset();
        semilla::GlobalData::ClearEvaluation();
    }

    // Opens the first scene and signs in through the app, which stores the session.
    bool SignIn() {
        _engine.Scenes().LoadScene("Boot");
        auto& scenes = _engine.Scenes();
        if (!StepUntil(_engine, [&] { return scenes.ActiveScene().Name() == "Login"; }, 10)) return false;
        semilla::GameManager::Instance()->TryToLogIn(k_Email, k_Password, [](engine::RequestResult) {});
        return StepUntil(_engine, [&] { return scenes.ActiveScene().Name() == "MainMenu"; }, 10);
    }

    // Stores `count` finished evaluations through the app's DBHandler, with their media.
    bool StoreFinished(int count) {
        auto* db = _engine.Scenes().Find("PersistentManagers")->GetComponent<semilla::DBHandler>();
        for (int number = 1; number <= count; ++number) {
            semilla::Evaluation evaluation = FinishedEvaluation(number, _platform.PersistentDataPath());
            const std::int64_t id = db->SaveEvaluation(evaluation);
            if (id == 0 || !WriteMedia(evaluation)) return false;
            _rows.push_back({static_cast<int>(id), std::move(evaluation)});
        }
        return true;
    }

    // The stored evaluations waiting again, their media back in place.
    bool Rewind() {
        auto* db = _engine.Scenes().Find("PersistentManagers")->GetComponent<semilla::DBHandler>();
        for (const Row& row : _rows)
            if (!db->UpdateEvaluationStatus(row.id, semilla::k_StatusFinished) || !WriteMedia(row.evaluation))
                return false;
        return true;
    }

    // Presses sync and runs frames until the report; false unless every row was accepted.
    bool Sync(bool paced, std::string& error) {
        if (!engine::UiDriver::Press(k_SyncButton)) return (error = "the sync button cannot be pressed", false);
        const auto* message = _engine.Scenes().Find(k_SyncMessage)->GetComponent<engine::Text>();
        auto reported = [message] { return message->GetText().starts_with("Fin de la sincronización"); };
        const bool ended = StepUntil(_engine, reported, 600, paced);
        if (ended && message->GetText() == Report(static_cast<int>(_rows.size())) &&
            engine::UiDriver::Press(k_SyncClose))
            return true;
        return (error = "the sync did not end with every evaluation accepted: " + message->GetText(), false);
    }

    // The form of each stored row exactly as the app posts it, for curl: the document in a
    // file of `folder`, the media as copies in it under the same names.
    bool WriteFormsFor(const fs::path& folder, std::vector<std::string>& arguments) const {
        const std::string bearer = "Authorization: Bearer " + semilla::GlobalData::Session->token;
        for (const Row& row : _rows) {
            const auto& assessment = row.evaluation.Assessment;
            const fs::path document = folder / (std::to_string(row.id) + ".json");
            const fs::path image = folder / engine::Files::FileName(assessment.WriteNameImagePath);
            const fs::path audio = folder / engine::Files::FileName(assessment.StoryAudioPath);
            if (!WriteFile(document, semilla::EvaluationToJson::SerializeToJson(row.evaluation)) ||
                !WriteFile(image, g_media.image) || !WriteFile(audio, g_media.audio))
                return false;
            if (!arguments.empty()) arguments.push_back("--next");
            arguments.insert(arguments.end(),
                             {"--silent", "--show-error", "--fail", "--output", "/dev/null", "--header", bearer,
                              "--header", "Expect:", "--form", "json=<" + document.string(), "--form",
                              "userId=" + std::to_string(k_UserId), "--form",
                              "image=@" + image.string() + ";type=image/jpeg", "--form",
                              "audio=@" + audio.string() + ";type=audio/ogg", g_server->SyncUrl()});
        }
        return true;
    }

private:
    struct Row {
        int id;
        semilla::Evaluation evaluation;
    };

    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    engine::SceneLoader _loader;
    std::vector<Row> _rows;
};

// A fresh private folder below the work folder.
fs::path Folder(const std::string& name) {
    const fs::path folder = g_folder / name;
    fs::remove_all(folder);
    std::string error;
    engine::Files::CreatePrivateFolder(folder.string(), error);
    return folder;
}

bool CurlPosts(const std::vector<std::string>& forms, std::string& error) {
    std::vector<std::string> command{"curl"};
    command.insert(command.end(), forms.begin(), forms.end());
    if (!bench::RunTool(command, error)) return false;
    if (g_server->Accepted() == k_Many) return true;
    return (error = "curl's uploads were not all accepted", false);
}

// Argument 0: frames as fast as they go, as a headless scripted run plays them (the ratio
// printed last); 1: at 60 per second, as in the window, where each upload waits for frames.
void BM_Sync200VsCurl(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    App app(Folder("app-data"));
    const fs::path curlFolder = Folder("curl-forms");
    std::vector<std::string> forms;
    if (!app.SignIn() || !app.StoreFinished(k_Many) || !app.WriteFormsFor(curlFolder, forms))
        return state.SkipWithError("the app could not be prepared (the log says why)");
    std::vector<double> appTimes, curlTimes;
    std::string error;
    bool ok = true;
    auto runApp = [&] {
        g_server->Clear();
        appTimes.push_back(bench::MillisecondsOf([&] { ok = ok && app.Sync(paced, error); }));
    };
    auto runCurl = [&] {
        g_server->Clear();
        curlTimes.push_back(bench::MillisecondsOf([&] { ok = ok && CurlPosts(forms, error); }));
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (!app.Rewind()) return state.SkipWithError("the evaluations could not be made to wait again");
        state.ResumeTiming();
        if (appTimes.size() % 2 == 0) {
            runApp();
            runCurl();
        } else {
            runCurl();
            runApp();
        }
        if (!ok) return state.SkipWithError(error.c_str());
    }
    state.counters["app_ms"] = bench::Median(appTimes);
    state.counters["curl_ms"] = bench::Median(curlTimes);
    state.counters[paced ? "ratio_at_60_fps" : "ratio"] = bench::Median(appTimes) / bench::Median(curlTimes);
}

BENCHMARK(BM_Sync200VsCurl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// Peak memory of the real app doing a sync.

// A data folder with the session and `count` finished evaluations waiting.
bool PrepareDataFolder(const fs::path& folder, int count) {
    App app(folder);
    return app.SignIn() && app.StoreFinished(count);
}

fs::path WriteSyncScript(int count) {
    const fs::path path = g_folder / ("sync_" + std::to_string(count) + ".json");
    std::string report = Report(count);
    report.replace(report.find('\n'), 1, "\\n");
    std::ofstream(path) << R"([{"type": "waitForScene", "scene": "MainMenu", "timeout": 10},
 {"type": "press", "path": ")" << k_SyncButton << R"("},
 {"type": "waitForText", "path": ")" << k_SyncMessage << R"(", "text": ")" << report << R"(", "timeout": 600}])";
    return path;
}

// The peak resident size of a running process in KiB (VmHWM), 0 once it is gone.
long HighWaterMark(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// Runs the app with these arguments, its output to a file of the work folder; its peak
// resident size in KiB, or nothing when it cannot be run or fails. The peak is read from
// the app itself while it runs: wait4's ru_maxrss would also count the memory of this
// process, which the child shares until it starts the app.
std::optional<long> PeakOfApp(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string output = (g_folder / "app-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::nullopt;
    long peak = 0;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, HighWaterMark(child));
        std::this_thread::sleep_for(2ms);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "The app's sync failed; its output is in %s\n", output.c_str());
        return std::nullopt;
    }
    return peak;
}

std::optional<long> PeakOfSync(int count) {
    const fs::path data = Folder("rss-" + std::to_string(count));
    if (!PrepareDataFolder(data, count)) return std::nullopt;
    g_server->Clear();
    std::vector<std::string> arguments{SEMILLA_EXECUTABLE, "--headless", "--script", WriteSyncScript(count).string(),
                                       "--data-dir", data.string(), "--content", SEMILLA_CONTENT_DIR};
    for (const std::string& setting : g_server->AppSettings()) arguments.insert(arguments.end(), {"--set", setting});
    return PeakOfApp(arguments);
}

}  // namespace

int main(int argc, char** argv) {
    g_folder = bench::WorkFolder(argc, argv, "semilla-bench-sync");
    semilla::RegisterAppComponents();
    engine::SdlRenderTarget::SetFontFolder(SEMILLA_CONTENT_DIR "/fonts");
    engine::Log::AddSink(PrintProblems);
    bench::RatioReporter reporter;
    std::optional<long> few, many;
    {
        Server server;
        g_server = &server;
        std::optional<Media> media = server.Start() ? MediaMaker().Make() : std::nullopt;
        if (!media) {
            std::fprintf(stderr, "The server or the media could not be prepared (the log says why)\n");
            return 1;
        }
        g_media = std::move(*media);
        std::printf("Media of each evaluation: name image %zu bytes, story recording %zu bytes\n",
                    g_media.image.size(), g_media.audio.size());
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        few = PeakOfSync(k_Few);
        many = PeakOfSync(k_Many);
    }
    if (!few || !many) return 1;
    fs::remove_all(g_folder);
    std::printf("PEAK_RSS_KB sync_%d: %ld\n", k_Few, *few);
    std::printf("PEAK_RSS_KB sync_%d: %ld\n", k_Many, *many);
    std::printf("RATIO sync_peak_memory_200_vs_20: %.3f\n", static_cast<double>(*many) / static_cast<double>(*few));
    std::printf("RATIO sync_200_vs_curl: %.3f\n", bench::Median(reporter.ratios));
    return 0;
}
