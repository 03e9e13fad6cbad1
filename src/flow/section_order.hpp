#pragma once

#include <string>
#include <vector>

#include "model/sections.hpp"

namespace semilla {

// The steps that the video scene plays on their own.
bool IsVideoStep(Sections section);

// The order an evaluation type plays when the scene data sets none.
std::vector<Sections> DefaultSectionOrder(EvaluationType type);

// Why an order cannot be walked by an evaluation of the type, or empty when it can: it
// must not be empty, must open with a video step, hold StartVideo only first, hold only
// video steps and sections that have a scene, and a video step that the flow advances
// past (StartVideo; EndVerbalVideo outside a verbal evaluation) must be followed by a
// section that has a scene.
std::string SectionOrderProblem(const std::vector<Sections>& order, EvaluationType type);

}  // namespace semilla
