// The stored-assessment reader, fed the assessment text of a database row as a damaged or
// hand-edited file may hold it. A text it reads must write back to the same storage, the
// row must make an evaluation exactly when the text reads, and that evaluation's upload
// document must carry the same answers.

#include <string>
#include <vector>

#include "engine/io/json_record.hpp"
#include "fuzz_support.hpp"
#include "model/assessments_storage.hpp"
#include "model/evaluation.hpp"
#include "net/evaluation_to_json.hpp"

namespace {

using semilla::Answer;
using semilla::AssessmentsStorage;

// The answer lists of the upload document, under the document's own names.
struct DocumentAssessment {
    // These names follow the upload text, not AssessmentsStorage, where syllable_segmentation,
    // patterns, seriation and arithmetic carry a bw_ prefix.
    std::vector<Answer> verbal_market, verbal_underSea, syllable_segmentation, verbal_space, math_market, patterns,
        seriation, math_underSea, arithmetic, math_space;

    static constexpr auto DescribeJson() {
        using D = DocumentAssessment;
        // ReadJson can fill only the lists tied to a key here. One left out could not receive its
        // answers, and the comparison in SameAnswers would fail once the stored list has some.
        return engine::JsonRecord<D>()
            .Field("verbal_market", &D::verbal_market)
            .Field("verbal_underSea", &D::verbal_underSea)
            .Field("syllable_segmentation", &D::syllable_segmentation)
            .Field("verbal_space", &D::verbal_space)
            .Field("math_market", &D::math_market)
            .Field("patterns", &D::patterns)
            .Field("seriation", &D::seriation)
            .Field("math_underSea", &D::math_underSea)
            .Field("arithmetic", &D::arithmetic)
            .Field("math_space", &D::math_space);
    }
};

struct Document {
    DocumentAssessment assessment;

    static constexpr auto DescribeJson() {
        return engine::JsonRecord<Document>().Field("assessment", &Document::assessment);
    }
};

// The lists are compared as whole vectors, so the number and order of the answers count as well as
// their values. The pairs are matched by hand: a further section needs a field, a key in
// DescribeJson and a line here.
bool SameAnswers(const DocumentAssessment& sent, const AssessmentsStorage& stored) {
    return sent.verbal_market == stored.verbal_market.Answers && sent.verbal_underSea == stored.verbal_underSea.Answers &&
           sent.syllable_segmentation == stored.bw_syllable_segmentation.Answers &&
           sent.verbal_space == stored.verbal_space.Answers && sent.math_market == stored.math_market.Answers &&
           sent.patterns == stored.bw_patterns.Answers && sent.seriation == stored.bw_seriation.Answers &&
           sent.math_underSea == stored.math_underSea.Answers && sent.arithmetic == stored.bw_arithmetic.Answers &&
           sent.math_space == stored.math_space.Answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzing::Require;
    fuzzing::SilenceLog();
    const std::string_view text = fuzzing::AsText(data, size);

    std::string error;
    const auto storage = AssessmentsStorage::FromStoredText(text, error);
    semilla::EvaluationsData row;
    // Code and date are fixed and well formed, so the assessment text alone decides whether the
    // row makes an evaluation.
    row.code = "FUZZ-01";
    row.date = "2024-03-05 10:20:30";
    row.assessment = std::string(text);
    const auto evaluation = semilla::Evaluation::FromData(row);
    // Checks both directions, so it has to come before the early return: a refused text must give
    // no evaluation either. It also guarantees that `evaluation` holds a value where it is
    // dereferenced below.
    Require(evaluation.has_value() == storage.has_value(), "a row makes an evaluation exactly when its text reads");
    if (!storage) {
        Require(!error.empty(), "a refused stored text comes with its reason");
        return 0;
    }
    Require(evaluation->Assessment == *storage, "the row's evaluation holds the storage its text reads as");

    // Compares the two storages and not the two texts, because the input may be spelled
    // differently from what ToStoredText writes.
    const auto again = AssessmentsStorage::FromStoredText(storage->ToStoredText(), error);
    Require(again && *again == *storage, "a storage written and read back is the same");

    // Starts with ten empty lists, so answers found in it afterwards can only have come from the
    // upload text.
    Document sent;
    Require(engine::ReadJson(semilla::EvaluationToJson::SerializeToJson(*evaluation), sent, error),
            "the upload document reads as JSON of its own shape");
    Require(SameAnswers(sent.assessment, *storage), "the upload document carries the stored answers");
    return 0;
}
