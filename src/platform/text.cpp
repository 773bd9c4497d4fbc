/*
 * Splits text into lines at CRLF pairs only; a lone LF or CR stays inside its line.
 */
#include "platform/text.h"

namespace vx {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines, but a trailing CRLF gives a final empty line: "a\r\n" yields "a"
    // and "".
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

}  // namespace vx
