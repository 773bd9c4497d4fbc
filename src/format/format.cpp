/*
 * Builds and reads the container's texts. Number texts are checked and turned into 32-bit values,
 * and relative paths move between native and stored form and are checked to stay inside the
 * target. InfoTextBuilder appends eight-line entries after the version and counts them, while
 * Entry::read turns eight lines back into an entry. The service rows are printed at fixed widths.
 */
#include "format/format.h"

#include <cinttypes>
#include <cstdio>

#include "platform/path.h"

namespace vx {

// --- texts and buffers ------------------------------------------------------------------------

void zero_pad(Buffer& buffer, std::size_t n) {
    // Example: 25 bytes padded to 8 leave a rest of 1, so 7 zero bytes are added to reach 32.
    std::size_t rest = buffer.size() % n;
    if (rest != 0) buffer.resize(buffer.size() + (n - rest), 0);
}

bool is_number_text(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') continue;
        // A minus counts only in front of at least one more character, so "-" alone is no number
        // text, while "" passes the loop.
        if (c == '-' && i == 0 && text.size() >= 2) continue;
        return false;
    }
    return true;
}

std::string trim_spaces(const std::string& text) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    std::size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

namespace {

// The magnitude of a number text and its sign; none when it is no number text or exceeds 2^32.
bool parse_number(const std::string& text, bool& negative, std::uint64_t& magnitude) {
    if (!is_number_text(text)) return false;
    negative = !text.empty() && text[0] == '-';
    magnitude = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checked after each digit, so the 64-bit magnitude never wraps however long the text is;
        // "" gives 0.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    return true;
}

}  // namespace

std::optional<std::int32_t> number_value(const std::string& text) {
    bool negative = false;
    std::uint64_t m = 0;
    if (!parse_number(text, negative, m)) return std::nullopt;
    // The negative side may reach 2^31, because -2147483648 fits in int32_t; the positive side
    // stops at 2147483647.
    if (negative ? m > 0x80000000ull : m > 0x7FFFFFFFull) return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(m))
                    : static_cast<std::int32_t>(m);
}

std::optional<std::uint32_t> unsigned_value(const std::string& text) {
    bool negative = false;
    std::uint64_t m = 0;
    if (!parse_number(text, negative, m)) return std::nullopt;
    std::uint32_t v = static_cast<std::uint32_t>(m);
    // A minus wraps modulo 2^32: "-1" gives 4294967295, and "-0" gives 0.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

// --- relative paths ---------------------------------------------------------------------------

std::optional<std::string> to_stored_path(const std::string& native_relative) {
    // On a "/" platform, from_stored_path would turn such a backslash into a separator when
    // reading back, so the name is refused.
    if (path::kSeparator == '/' && native_relative.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::string s = native_relative;
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

std::string from_stored_path(const std::string& stored) {
    std::string s = stored;
    if (path::kSeparator == '/') {
        for (char& c : s) {
            if (c == '\\') c = '/';
        }
    }
    return s;
}

bool is_safe_relative_path(const std::string& stored) {
    if (stored.empty()) return false;
    for (unsigned char c : stored) {
        if (c < 0x20 || c == ':') return false;
    }
    if (stored[0] == '\\' || stored[0] == '/') return false;
    std::size_t start = 0;
    // Walks the parts between separators; "<=" lets the loop see the empty part after a trailing
    // separator. Example: "a\b\" gives "a", "b" and then a final "", which passes, while "a\\b"
    // has an empty part inside and fails.
    while (start <= stored.size()) {
        std::size_t end = stored.find_first_of("\\/", start);
        bool last = end == std::string::npos;
        std::string part = stored.substr(start, last ? std::string::npos : end - start);
        if (part.empty()) {
            // Only a folder's trailing separator may leave an empty component.
            if (!(start == stored.size() && start > 0)) return false;
        } else if (part.find_first_not_of(". ") == std::string::npos) {
            return false;  // ".", "..", "...", " " : nothing that names a parent or nothing
        }
        if (last) break;
        start = end + 1;
    }
    return true;
}

// --- the info text ----------------------------------------------------------------------------

const std::string& InfoTextBuilder::next_number() {
    // A counter that is no number text, or does not fit, starts again from 0, so the next number
    // is 1.
    auto n = number_value(counter_);
    counter_ = std::to_string((n ? *n : 0) + 1);
    return counter_;
}

void InfoTextBuilder::add(const std::string lines[8]) {
    for (int i = 0; i < 8; ++i) {
        if (entries_ > 0 || i > 0) text_ += "\r\n";
        text_ += lines[i];
    }
    ++entries_;
}

void InfoTextBuilder::add_folder(const std::string& stored_path) {
    // Folders and empty files carry zeros for the lengths, the check value and both marks, so
    // Entry::read gives them no block.
    const std::string lines[8] = {counter_, "D", stored_path, "0", "0", "0", "0", "0"};
    add(lines);
}

void InfoTextBuilder::add_empty_file(const std::string& stored_path) {
    const std::string lines[8] = {counter_, "F", stored_path, "0", "0", "0", "0", "0"};
    add(lines);
}

void InfoTextBuilder::add_block(const std::string& stored_path, std::uint32_t payload_length,
                                std::uint32_t block_length, std::int32_t check_value, bool part,
                                bool compressed) {
    // The entry takes the counter as it stands, without advancing it: several blocks written
    // between two next_number calls share one number, which is what continues matches.
    const std::string lines[8] = {counter_,
                                  "F",
                                  stored_path,
                                  std::to_string(payload_length),
                                  std::to_string(block_length),
                                  std::to_string(check_value),
                                  part ? "1" : "0",
                                  compressed ? "1" : "0"};
    add(lines);
}

Entry Entry::read(const std::string* lines) {
    Entry e;
    e.number = lines[0];
    e.kind = lines[1];
    e.path = lines[2];
    e.payload_length = lines[3];
    e.block_length = lines[4];
    e.check_value = lines[5];
    e.part_mark = lines[6];
    e.compression_mark = lines[7];
    e.payload = number_value(e.payload_length);
    e.block = number_value(e.block_length);
    e.check = number_value(e.check_value);
    e.folder = e.kind == "D";
    e.part = e.part_mark == "1";
    e.compressed = e.compression_mark == "1";
    // A payload line that is missing or unreadable counts as 0, so such a file entry has no block
    // to read.
    e.has_block = !e.folder && e.payload.value_or(0) >= 1;
    return e;
}

bool continues(const Entry& entry, const Entry& next) {
    return !entry.folder && !next.folder && entry.part && next.part &&
           entry.number == next.number && entry.path == next.path;
}

std::vector<Entry> entries_of(const std::vector<std::string>& lines) {
    std::vector<Entry> entries;
    // Example: 20 lines give two entries, and the last four lines are dropped.
    for (std::size_t i = 0; i + 8 <= lines.size(); i += 8)
        entries.push_back(Entry::read(&lines[i]));
    return entries;
}

// --- service rows -----------------------------------------------------------------------------

std::string placeholder_row() { return std::string(kFirstRowLength, ' '); }

std::string first_service_row(bool several, std::uint32_t data_length) {
    char row[16];
    // One mark character, then the length right-aligned in ten places: several with 42 gives "1",
    // eight spaces and "42", eleven characters in all.
    std::snprintf(row, sizeof row, "%c%10" PRIu32, several ? '1' : '0', data_length);
    return row;
}

std::string second_service_row(std::uint32_t info_row_length, std::uint32_t info_text_length,
                               std::int32_t check_value) {
    char row[40];
    // Widths of ten, ten and eleven make the 31-character row; the eleven leave room for a minus
    // in front of ten digits.
    std::snprintf(row, sizeof row, "%10" PRIu32 "%10" PRIu32 "%11" PRId32, info_row_length,
                  info_text_length, check_value);
    return row;
}

bool fits_format(std::uint64_t data_length, std::uint64_t info_row_length) {
    // The sum is taken in 64 bits so it cannot wrap: the end of the info row, 11 + D + 31 + C,
    // must not pass 0xFFFFFFFF.
    return kDataStart + data_length + kSecondRowLength + info_row_length <= 0xFFFFFFFFull;
}

}  // namespace vx
