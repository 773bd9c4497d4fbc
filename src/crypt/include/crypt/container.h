#pragma once
// The crypted container (".vx"): its layout, the steps that turn plain bytes into stored bytes
// and back, and the reader's checks. No I/O policy of its own: files are touched only through
// the file helpers, and every message is the caller's.
//
//   offset      length  field
//   0           1       several-entries mark, "1" or "0"
//   1           10      D, the data-area length, right-aligned decimal
//   11          D       the crypted blocks of all file entries, back to back
//   11 + D      10      C, the info-row length
//   21 + D      10      T, the info-text length
//   31 + D      11      check value of the info text, signed decimal
//   42 + D      C       the crypted info text
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypt/engine.h"
#include "crypt/key_layer.h"
#include "crypt/wipe.h"
#include "platform/buffer.h"
#include "platform/file.h"
#include "platform/fs.h"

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

// The lines of an info text after the version: split at CR LF only, so quotes, apostrophes and
// lone CR or LF inside a path come back unchanged. An empty text has no lines.
std::vector<std::string> split_lines(const std::string& text);
// The whole entries among the lines; a tail that is not a whole entry is ignored.
std::vector<Entry> entries_of(const std::vector<std::string>& lines);

// --- service rows -----------------------------------------------------------------------------

std::string placeholder_row();  // 11 spaces
std::string first_service_row(bool several, std::uint32_t data_length);
std::string second_service_row(std::uint32_t info_row_length, std::uint32_t info_text_length,
                               std::int32_t check_value);

// --- storing and restoring ----------------------------------------------------------------------

// The check value of the bytes zero-padded to a multiple of 4. The padding is added for the call
// only: the buffer keeps its bytes and its size.
std::int32_t padded_check_value(CipherEngine& engine, Buffer& bytes);
// Pads to a multiple of 8, applies the key layer, crypts with the engine. False when the engine
// reports an error.
bool seal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes);
// Decrypts with the engine, applies the key layer, keeps the first 'length' bytes (never more
// than there are). False when the engine reports an error.
bool unseal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes,
            std::size_t length);

struct SealedInfo {
    Buffer row;               // the crypted info text, C bytes
    std::string service_row;  // the second service row, 31 characters
};
bool seal_info(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
               const std::string& info_text, SealedInfo& out);

// True when the end of the container's info row stays below the 4 GiB that readers address with
// 32-bit offsets: 42 + D + C must stay below 2^32. Writers check it before appending.
bool fits_format(std::uint64_t data_length, std::uint64_t info_row_length);

// --- reading ------------------------------------------------------------------------------------

class ContainerReader {
public:
    // The outcome of opening, in the order the checks run.
    enum class Open {
        ok,
        missing,        // the container does not exist
        unreadable,     // it cannot be opened, or a service row or the info row cannot be read
        service_row_1,  // D is no number text
        service_row_2,  // C, T or the check value is no number text
        info_check,     // the info text's check value differs (the usual wrong key), or the info
                        // row is no whole number of 8-byte units
        version,        // the info text does not start with "0001"
        no_entry,       // a non-empty info text without a whole entry
        engine_error,   // the engine could not prepare the key
    };
    // The outcome of restoring one entry's block.
    enum class Restore {
        ok,
        unsound,       // its name leaves the target folder, or its lengths do not fit its block,
                       // the data area or whole 8-byte units
        unreadable,    // the block cannot be read from the container
        unzip_failed,  // its compressed payload cannot be expanded, or would pass one block
        check_failed,  // the check value of its plain bytes differs
        engine_error,  // the engine could not prepare the key
        stopped,       // the user stopped the run while it was unzipped
        elsewhere,     // the unzip given cannot expand it (another method): restore it again
                       // with one that can
    };
    // 'elsewhere': not here, but perhaps with another archiver.
    enum class Unzipped { ok, failed, stopped, elsewhere };
    // Expands a compressed payload in place to at most 'limit' bytes, or fails (having asked or
    // told the user whatever it asks or tells).
    using Unzip = std::function<Unzipped(const Entry& entry, Buffer& payload, std::size_t limit)>;

    ContainerReader(CipherEngine& engine, const CCodeStr& layer, const std::string& key)
        : engine_(engine), layer_(layer), key_(key) {}
    ~ContainerReader() { wipe(key_); }
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // Opens the container and keeps it open until close() or the end of the reader, so that every
    // block comes from the file that was checked, whatever happens to its name meanwhile.
    Open open(const std::string& path);
    void close();

    const std::string& path() const { return path_; }
    // The open container itself, whatever its name is now.
    std::optional<fs::FileId> identity() const { return identity_; }
    std::uint32_t data_length() const { return data_length_; }
    const std::string& info_text() const { return info_text_; }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<Entry>& entries() const { return entries_; }
    std::uint64_t container_size() const { return size_; }
    // Where the info row ends: 42 + D + C. A sound container ends there too.
    std::uint64_t info_row_end() const { return info_row_end_; }
    // Where entry 'index''s block starts within the data area: the sum of the block lengths of
    // the entries before it (a length that is no positive number counts 0). offset(entries().size())
    // is where the last block ends.
    std::uint64_t offset(std::size_t index) const { return offsets_[index]; }

    // Whether an entry can be used at all: a safe name and, for a file block, number-text lengths
    // with 0 <= payload <= block, a block of whole 8-byte units that lies inside the data area.
    bool is_sound(std::size_t index) const;
    // Restores entry 'index''s payload: checks that it is sound, reads its block, decrypts it and
    // applies the key layer, keeps the first payload-length bytes, expands them through 'unzip'
    // when they are compressed (no 'unzip': unzip_failed), and compares the check value of the
    // plain bytes with the stored one. An entry without a block gives ok and an empty payload.
    // The engine must not be in use by another thread meanwhile.
    Restore restore(std::size_t index, Buffer& payload, const Unzip& unzip = {}) const;

private:
    bool read_at(std::uint64_t offset, Buffer& buffer) const;

    CipherEngine& engine_;
    const CCodeStr& layer_;
    std::string key_;
    std::string path_;
    mutable File file_;
    std::optional<fs::FileId> identity_;
    std::uint64_t size_ = 0;
    std::uint32_t data_length_ = 0;
    std::uint64_t info_row_end_ = 0;
    std::string info_text_;
    std::vector<std::string> lines_;
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> offsets_;
};

}  // namespace vx
