#pragma once

#include <string>
#include <string_view>

namespace semilla {

// Upper-cases UTF-8 text as the device's Spanish culture does: ASCII letters and the
// letters of Latin-1 Supplement and Latin Extended-A (á, é, ñ, ü, ç, ő, ž ...) become their
// capitals. Letters without a single capital (ß, ŉ, ĸ), other scripts and bytes that are
// not valid UTF-8 are kept as they are.
std::string ToUpperCulture(std::string_view text);

}  // namespace semilla
