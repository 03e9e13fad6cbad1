#pragma once

#include <string>

#include "model/evaluation.hpp"

namespace semilla {

// The JSON document the server receives in the upload's "json" field: one compact
// object whose member names, order and number types the server parses.
class EvaluationToJson {
public:
    // Written in one pass into one buffer; text values are escaped as JSON strings.
    static std::string SerializeToJson(const Evaluation& evaluation);
};

}  // namespace semilla
