#pragma once
// The crypted container's (".vx") layout and its texts: the numbers, the stored paths, the info
// text and the service rows. Plain text and bytes only: the engine's steps and the reader are the
// crypting core's.
//
//   offset      length  field
//   0           1       several-entries mark, "1" or "0"
//   1           10      D, the data-area length, right-aligned decimal
//   11          D       the crypted blocks of all file entries, back to back
//   11 + D      10      C, the info-row length
//   21 + D      10      T, the info-text length
//   31 + D      11      check value of the info text, signed decimal
//   42 + D      C       the crypted info text
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/buffer.h"
#include "platform/text.h"

namespace vx {

constexpr std::uint32_t kBlockSize = 10485760;  // 10 MiB: files are cut into blocks of this size
// What a zipped block may take beyond a block (the zip archive's own bytes), for buffer sizes.
constexpr std::uint32_t kBlockSlack = 64 * 1024;
constexpr const char* kFormatVersion = "0001";
constexpr const char* kDefaultContainerName = "CryptedFiles.vx";
constexpr std::size_t kFirstRowLength = 11;
constexpr std::size_t kSecondRowLength = 31;
constexpr std::uint64_t kDataStart = kFirstRowLength;
// The largest data area a container can have: its rows must lie below 4 GiB.
constexpr std::uint64_t kLargestDataArea = 0xFFFFFFFFull - kFirstRowLength - kSecondRowLength;

// --- texts and buffers ------------------------------------------------------------------------

// Appends zero bytes until the length is a multiple of n (nothing when it already is).
void zero_pad(Buffer& buffer, std::size_t n);
// Every character a decimal digit, but a leading "-" when the text has two or more characters;
// the empty text counts as a number text.
bool is_number_text(const std::string& text);
std::string trim_spaces(const std::string& text);
// The value of a number text as a signed 32-bit number, as the readers take lengths and check
// values ("" is 0). None when the text is no number text or does not fit.
std::optional<std::int32_t> number_value(const std::string& text);
// The same as an unsigned 32-bit number (a leading "-" wraps, as an unsigned reading does).
std::optional<std::uint32_t> unsigned_value(const std::string& text);

// --- relative paths ---------------------------------------------------------------------------

// The stored form of a relative path uses "\" on every platform. On a platform whose separator
// is "/", a name that itself holds a "\" cannot be stored faithfully: none.
std::optional<std::string> to_stored_path(const std::string& native_relative);
std::string from_stored_path(const std::string& stored);
// A stored relative path that stays inside the target folder: not empty, no root, no drive, no
// ":", no "." or ".." component (nor one of only dots and spaces), no empty component inside,
// no control character. A folder's trailing "\" is allowed.
bool is_safe_relative_path(const std::string& stored);

// --- the info text ----------------------------------------------------------------------------

// One entry: its eight lines as they stand in the container, and what they say, read once.
struct Entry {
    std::string number;
    std::string kind;  // "D" folder; anything else a file block or an empty file
    std::string path;  // stored relative path
    std::string payload_length;
    std::string block_length;
    std::string check_value;
    std::string part_mark;         // "1" one of several blocks, "0" the whole file
    std::string compression_mark;  // "1" compressed

    // The numbers of lines 4 to 6 as signed 32-bit values (none when a line is no number text or
    // does not fit), and the marks.
    std::optional<std::int32_t> payload;
    std::optional<std::int32_t> block;
    std::optional<std::int32_t> check;
    bool folder = false;
    bool part = false;
    bool compressed = false;
    bool has_block = false;  // a file entry with a payload of at least one byte

    // An entry from its eight lines.
    static Entry read(const std::string* lines);
};

// Whether 'next', right after 'entry', is a further block of the same file: both blocks of a
// file stored in several, with the same number and the same path.
bool continues(const Entry& entry, const Entry& next);

// Builds the info text: the version, then the entries' lines joined by CR LF, none after the
// last line. Also keeps the entry counter of a crypting run.
class InfoTextBuilder {
public:
    InfoTextBuilder() : text_(kFormatVersion) {}

    // Reads the counter as a number, adds one, writes it back with "%i", returns it.
    const std::string& next_number();
    const std::string& number() const { return counter_; }

    void add_folder(const std::string& stored_path);
    void add_empty_file(const std::string& stored_path);
    void add_block(const std::string& stored_path, std::uint32_t payload_length,
                   std::uint32_t block_length, std::int32_t check_value, bool part,
                   bool compressed);

    const std::string& text() const { return text_; }
    std::size_t entries() const { return entries_; }

private:
    void add(const std::string lines[8]);

    std::string text_;
    std::string counter_ = "0";
    std::size_t entries_ = 0;
};

// The lines of an info text after the version come from split_lines (platform/text.h): split at
// CR LF only, so quotes, apostrophes and a lone CR or LF inside a path come back unchanged.

// The whole entries among the lines; a tail that is not a whole entry is ignored.
std::vector<Entry> entries_of(const std::vector<std::string>& lines);

// --- service rows -----------------------------------------------------------------------------

std::string placeholder_row();  // 11 spaces
std::string first_service_row(bool several, std::uint32_t data_length);
std::string second_service_row(std::uint32_t info_row_length, std::uint32_t info_text_length,
                               std::int32_t check_value);

// True when the end of the container's info row stays below the 4 GiB that readers address with
// 32-bit offsets: 42 + D + C must stay below 2^32. Writers check it before appending.
bool fits_format(std::uint64_t data_length, std::uint64_t info_row_length);

}  // namespace vx
