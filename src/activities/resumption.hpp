#pragma once

#include "model/sections.hpp"

namespace semilla {

// Where an interrupted activity goes on: the number of items of the section's answer list,
// in item order, that are answered before its first unanswered one ("N/A" answer). 0, logged,
// without a current evaluation.
int AnsweredItemsBeforeFirstGap(Sections section);

// The number of items of the section's answer list in a new evaluation.
int ItemCount(Sections section);

}  // namespace semilla
