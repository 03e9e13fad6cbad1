// The upload document of one evaluation (86 answers): EvaluationToJson::SerializeToJson
// beside building the same document as a nlohmann-json tree and dumping it, the plain
// use of the library. Both must give the same text; the program stops if they do not.
//
// The last line printed is "RATIO upload_document_vs_nlohmann: <value>", the median time
// of SerializeToJson over the median time of the nlohmann build and dump.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "model/evaluation.hpp"
#include "net/evaluation_to_json.hpp"

namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// A finished complete evaluation: every item answered, texts with accents and quotes.
semilla::Evaluation FinishedEvaluation() {
    semilla::AssessmentsStorage storage;
    storage.WriteNameImagePath = "/data/semilla/Screenshot_2024-05-06_09-15-42.jpeg";
    storage.StoryAudioPath = "/data/semilla/Audio_2024-05-06_09-15-42.ogg";
    // These point into storage, so the answers must be filled before storage is moved into the
    // evaluation below.
    semilla::SectionAssessment* lists[] = {
        &storage.verbal_market, &storage.verbal_underSea, &storage.bw_syllable_segmentation, &storage.verbal_space,
        &storage.math_market,   &storage.bw_patterns,     &storage.bw_seriation,             &storage.math_underSea,
        &storage.bw_arithmetic, &storage.math_space};
    // One count runs through all the lists and is raised before either field is set. Every third
    // answer gets "0" and every fifth the text detail; the other details run from "1" to "4". So n
    // = 3 gives "0" and "4", n = 5 gives "1" and the text, and n = 15 gives "0" and the text.
    int n = 0;
    for (auto* list : lists)
        for (auto& answer : list->Answers) {
            answer.answer = (++n % 3) ? "1" : "0";
            // The literal is split after \xB1 because a hex escape takes every hex digit that
            // follows, and the "a" would be read as part of it.
            answer.answer_detail = (n % 5) ? std::to_string(n % 4 + 1) : "caja grande|caja peque\xC3\xB1" "a|caja";
        }
    // The quotes and the backslash have to be escaped in JSON, while the accented letters are
    // multi-byte UTF-8, so the comparison in main covers both.
    semilla::Evaluation evaluation("ESC-2024-0173", std::chrono::local_days{2024y / 5 / 6} + 9h + 15min, "2019-3-14",
                                   "Mar\xC3\xAD" "a Jos\xC3\xA9 \"Pepa\" N\xC3\xBA\xC3\xB1" "ez",
                                   "Escuela Rural N\xC2\xBA 12 \\ Los Andes", "Femenino", "Pre-Kinder", 101,
                                   std::move(storage), semilla::k_StatusFinished);
    evaluation.EvaluationType = semilla::EvaluationType::Complete;
    return evaluation;
}

// ordered_json keeps the keys in the order of insertion, which the text comparison in main depends
// on. Starting from array() makes an empty list come out as [] and not null.
ordered_json AnswersOf(const semilla::SectionAssessment& list) {
    ordered_json array = ordered_json::array();
    for (const auto& answer : list.Answers)
        array.push_back(ordered_json{{"item", answer.item},
                                     {"state", answer.state},
                                     {"answer", answer.answer},
                                     {"answer_detail", answer.answer_detail}});
    return array;
}

// Keeps the first ten characters, the length of a date such as 2024-05-06.
std::string DateOnly(semilla::DateTime date) { return semilla::Evaluation::TransformDateTimeToString(date).substr(0, 10); }

// The same document through the library: a tree, then one dump.
std::string NlohmannDocument(const semilla::Evaluation& e) {
    const auto& a = e.Assessment;
    // Some keys differ from the field names: the bw_ prefix is dropped, as in "patterns" for
    // bw_patterns. The order of the entries is the order in the text.
    ordered_json assessment{{"imageName", engine::Files::FileName(a.WriteNameImagePath)},
                            {"audioName", engine::Files::FileName(a.StoryAudioPath)},
                            {"verbal_market", AnswersOf(a.verbal_market)},
                            {"verbal_underSea", AnswersOf(a.verbal_underSea)},
                            {"syllable_segmentation", AnswersOf(a.bw_syllable_segmentation)},
                            {"verbal_space", AnswersOf(a.verbal_space)},
                            {"math_market", AnswersOf(a.math_market)},
                            {"patterns", AnswersOf(a.bw_patterns)},
                            {"seriation", AnswersOf(a.bw_seriation)},
                            {"math_underSea", AnswersOf(a.math_underSea)},
                            {"arithmetic", AnswersOf(a.bw_arithmetic)},
                            {"math_space", AnswersOf(a.math_space)}};
    // The assessment is moved in, so its subtree is not copied; the evaluation type goes out as a
    // number.
    ordered_json document{{"code", e.Code},
                          {"name", e.Name},
                          {"date", DateOnly(e.Date)},
                          {"birthdate", e.BirthDate},
                          {"school", e.School},
                          {"gender", e.Gender},
                          {"level", e.Level},
                          {"user_id", e.User_id},
                          {"evaluation_type", static_cast<int>(e.EvaluationType)},
                          {"assessment", std::move(assessment)}};
    return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Built on the first call, which main makes before the benchmarks run, so its construction is
// never timed.
const semilla::Evaluation& Sample() {
    static const semilla::Evaluation evaluation = FinishedEvaluation();
    return evaluation;
}

void BM_SerializeToJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(semilla::EvaluationToJson::SerializeToJson(Sample()));
}

void BM_NlohmannBuildAndDump(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NlohmannDocument(Sample()));
}

// The repetitions make the library report a median aggregate, which MedianReporter picks up. Both
// use the same unit, so it cancels out in the ratio.
BENCHMARK(BM_SerializeToJson)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_NlohmannBuildAndDump)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints as usual and keeps the median time of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes, so the last line starts with "RATIO" for whoever reads it.
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    // Single repetitions and other aggregates are only printed. The key is the bare function name,
    // without the repetition suffix of the printed name, so main can look it up.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    // Compared before any timing, since a ratio means nothing if the two do different work.
    std::string ours = semilla::EvaluationToJson::SerializeToJson(Sample());
    std::string library = NlohmannDocument(Sample());
    if (ours != library) {
        std::fprintf(stderr, "The two documents differ:\n%s\n%s\n", ours.c_str(), library.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark that did not run, for example one filtered out on the command line, reads as 0
    // here, and the check below then avoids dividing by zero. Medians of 30 and 120 print 0.250;
    // below 1 means SerializeToJson is faster.
    double serialize = reporter.medians["BM_SerializeToJson"];
    double nlohmann = reporter.medians["BM_NlohmannBuildAndDump"];
    std::printf("RATIO upload_document_vs_nlohmann: %.3f\n", nlohmann > 0 ? serialize / nlohmann : 0.0);
    return 0;
}
