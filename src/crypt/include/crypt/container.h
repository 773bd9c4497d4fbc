#pragma once
// The crypted container (".vx"): the steps that turn plain bytes into stored bytes and back, and
// the reader's checks. Its layout is format/format.h. No I/O policy of its own: files are touched
// only through the file helpers, and every message is the caller's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypt/engine.h"
#include "crypt/key_layer.h"
#include "crypt/wipe.h"
#include "format/format.h"
#include "platform/buffer.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace vx {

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
    // What follows the data area: the second service row, then the info row.
    Buffer tail() const;
};
bool seal_info(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
               const std::string& info_text, SealedInfo& out);

// A whole container in memory, laid out as the crypting run writes it to the disk: the first
// service row, the blocks sealed one after another, the sealed info text. For containers put
// together from their pieces (fixtures, fuzzing). False when the engine reports an error.
bool assemble_container(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
                        bool several, std::vector<Buffer> blocks, const std::string& info_text,
                        Buffer& out);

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
    // the entries before it (a length that is no positive number counts 0).
    // offset(entries().size()) is where the last block ends.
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
