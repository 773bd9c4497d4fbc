#pragma once
// Lines of text as the product writes them: ended by CR LF.
#include <string>
#include <vector>

namespace vx {

// The lines of a text, split at CR LF and nowhere else: quotes, apostrophes and a lone CR or LF
// inside a line come back unchanged. An empty text has no lines; a text ending in CR LF has an
// empty last line.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace vx
