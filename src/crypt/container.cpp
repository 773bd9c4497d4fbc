/*
 * Builds and reads the container: a first service row holding the data length, the sealed blocks
 * from kDataStart on, a second service row with the info row's sealed and plain lengths and check
 * value, then the sealed info text. seal pads bytes with zeros by zero_pad(…, 8), applies the
 * layer and then the engine; unseal undoes both in reverse order and cuts back to the plain
 * length. ContainerReader::open must succeed before entries are read: it checks both rows and the
 * info text, parses the entries and computes each block's offset once, which is_sound and restore
 * then use.
 */
#include "crypt/container.h"

#include <cinttypes>
#include <cstdio>

#include "crypt/wipe.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "texts/messages.h"

namespace vx {

// --- storing and restoring ----------------------------------------------------------------------

std::int32_t padded_check_value(CipherEngine& engine, Buffer& bytes) {
    // The check value is taken over the bytes padded by zero_pad(…, 4); the padding is cut off
    // again, so the caller's bytes keep their length.
    const std::size_t size = bytes.size();
    zero_pad(bytes, 4);
    const std::int32_t value = engine.check_value(bytes.data(), bytes.size());
    bytes.resize(size);
    return value;
}

bool seal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes) {
    zero_pad(bytes, 8);
    // The layer goes on before the engine, so unseal removes the engine first.
    layer.apply_in_place(bytes, key);
    return engine.crypt(bytes.data(), bytes.size(), key);
}

bool unseal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes,
            std::size_t length) {
    if (!engine.decrypt(bytes.data(), bytes.size(), key)) return false;
    layer.apply_in_place(bytes, key);
    // Cuts the zero padding back to the plain length; a length not below the size keeps every
    // byte.
    if (length < bytes.size()) bytes.resize(length);
    return true;
}

bool seal_info(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
               const std::string& info_text, SealedInfo& out) {
    Buffer text(info_text.begin(), info_text.end());
    // The check value is taken over the plain text, before sealing changes it.
    std::int32_t g = padded_check_value(engine, text);
    if (!seal(engine, layer, key, text)) return false;
    // The row carries the sealed length, the plain length and the check value, which open reads
    // back as C, T and the check text.
    out.service_row = second_service_row(static_cast<std::uint32_t>(text.size()),
                                         static_cast<std::uint32_t>(info_text.size()), g);
    out.row = std::move(text);
    return true;
}

Buffer SealedInfo::tail() const {
    // Service row first, since open reads the info row right after it.
    Buffer out(service_row.begin(), service_row.end());
    out.insert(out.end(), row.begin(), row.end());
    return out;
}

bool assemble_container(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
                        bool several, std::vector<Buffer> blocks, const std::string& info_text,
                        Buffer& out) {
    // out is written only once every block and the info text are sealed, so a failure leaves it as
    // it was.
    Buffer data;
    for (Buffer& b : blocks) {
        if (!seal(engine, layer, key, b)) return false;
        data.insert(data.end(), b.begin(), b.end());
    }
    SealedInfo info;
    if (!seal_info(engine, layer, key, info_text, info)) return false;
    const std::string head = first_service_row(several, static_cast<std::uint32_t>(data.size()));
    out.assign(head.begin(), head.end());
    out.insert(out.end(), data.begin(), data.end());
    const Buffer tail = info.tail();
    out.insert(out.end(), tail.begin(), tail.end());
    return true;
}

// --- reading ------------------------------------------------------------------------------------

bool ContainerReader::read_at(std::uint64_t offset, Buffer& buffer) const {
    std::size_t got = 0;
    // A read that succeeds but brings fewer bytes than asked means a cut-off file.
    if (!file_.read_at(offset, buffer.data(), buffer.size(), got)) return false;
    if (got == buffer.size()) return true;
    error::note(msg::kCutOff);
    return false;
}

namespace {

ContainerReader::Open cut_off() {
    error::note(msg::kCutOff);
    return ContainerReader::Open::unreadable;
}

}  // namespace

void ContainerReader::close() { file_.close(); }

ContainerReader::Open ContainerReader::open(const std::string& path) {
    // Every field is reset first, so a failed open leaves nothing of an earlier container.
    path_ = path;
    file_.close();
    identity_.reset();
    info_text_.clear();
    lines_.clear();
    entries_.clear();
    // offsets_ starts at 0 and grows by one per entry, so offsets_[n] is the end of the last
    // block.
    offsets_.assign(1, 0);
    data_length_ = 0;
    info_row_end_ = 0;
    if (!fs::exists(path)) return Open::missing;
    if (!file_.open(path, File::Access::read_shared, File::Disposition::open_existing)) {
        return Open::unreadable;
    }
    identity_ = file_.identity();
    auto size = file_.size();
    if (!size) return Open::unreadable;
    size_ = *size;

    // First service row: D.
    Buffer row1(10);
    // Ten bytes from offset 1 hold D, the data area's length, trimmed of spaces below.
    if (!read_at(1, row1)) return Open::unreadable;
    std::string d_text = trim_spaces(std::string(row1.begin(), row1.end()));
    if (!is_number_text(d_text)) return Open::service_row_1;
    auto d = unsigned_value(d_text);
    if (!d) return Open::service_row_1;
    data_length_ = *d;

    // Second service row: C, T and the info text's check value. The rows lie below 4 GiB.
    const std::uint64_t row2_at = kDataStart + data_length_;
    Buffer row2(kSecondRowLength);
    // The row must lie wholly inside the file before it is read.
    if (row2_at + kSecondRowLength > size_) return cut_off();
    if (!read_at(row2_at, row2)) return Open::unreadable;
    std::string text2(row2.begin(), row2.end());
    std::string c_text = trim_spaces(text2.substr(0, 10));
    std::string t_text = trim_spaces(text2.substr(10, 10));
    // C is in the first ten characters, T in the next ten and the check value in eleven; each must
    // be a number.
    std::string k_text = trim_spaces(text2.substr(20, 11));
    if (!is_number_text(c_text) || !is_number_text(t_text) || !is_number_text(k_text)) {
        return Open::service_row_2;
    }
    auto c = number_value(c_text);
    auto t = number_value(t_text);
    if (!c || !t || !number_value(k_text)) return Open::service_row_2;

    // The info row: never more than the file holds.
    const std::uint64_t info_at = row2_at + kSecondRowLength;
    // Checked before the buffer is allocated, so C can never ask for more than the file holds.
    if (*c < 0 || info_at + static_cast<std::uint64_t>(*c) > size_) return cut_off();
    info_row_end_ = info_at + static_cast<std::uint64_t>(*c);
    Buffer info(static_cast<std::size_t>(*c));
    if (!read_at(info_at, info)) return Open::unreadable;
    // A text longer than its row, or a row that is no whole number of units, cannot pass.
    if (*t < 0 || *t > *c || *c % 8 != 0) return Open::info_check;
    // Unsealing cuts the row back to T bytes, the plain text.
    if (!unseal(engine_, layer_, key_, info, static_cast<std::size_t>(*t))) {
        return Open::engine_error;
    }
    // The check value is compared as decimal text, as it stands in the row.
    if (std::to_string(padded_check_value(engine_, info)) != k_text) return Open::info_check;

    info_text_.assign(info.begin(), info.end());
    if (info_text_.size() < 4 || info_text_.compare(0, 4, kFormatVersion) != 0) {
        return Open::version;
    }
    // The text after the four-character version holds the entry lines.
    std::string rest = info_text_.substr(4);
    lines_ = split_lines(rest);
    entries_ = entries_of(lines_);
    // Every entry's block offset, once: only positive block lengths count.
    for (const Entry& e : entries_) {
        const std::int32_t length = e.block.value_or(0);
        offsets_.push_back(offsets_.back() + (length > 0 ? static_cast<std::uint64_t>(length) : 0));
    }
    // Text that yields no entry is refused, while an empty rest with no entries opens as ok.
    if (entries_.empty() && !rest.empty()) return Open::no_entry;
    return Open::ok;
}

bool ContainerReader::is_sound(std::size_t index) const {
    const Entry& e = entries_[index];
    if (!is_safe_relative_path(e.path)) return false;
    if (e.folder) return true;
    // A file needs both lengths and a block length that is not negative.
    if (!e.payload || !e.block || *e.block < 0) return false;
    if (*e.payload < 1) return true;  // an empty file: nothing is read
    const std::uint64_t at = offsets_[index];
    const auto block = static_cast<std::uint64_t>(*e.block);
    // The block must be whole units of 8, hold the payload, and end within both the data area and
    // the file.
    return *e.payload <= *e.block && block % 8 == 0 && at + block <= data_length_ &&
           kDataStart + at + block <= size_;
}

ContainerReader::Restore ContainerReader::restore(std::size_t index, Buffer& payload,
                                                  const Unzip& unzip) const {
    // restore checks soundness itself, so it never reads outside the data area.
    if (!is_sound(index)) return Restore::unsound;
    const Entry& e = entries_[index];
    if (!e.has_block) {  // nothing stored for it
        payload.clear();
        return Restore::ok;
    }
    // Room for any block: buffers passed from block to block keep their memory (and its pages),
    // whichever block they held before.
    if (payload.capacity() < kBlockSize + kBlockSlack) payload.reserve(kBlockSize + kBlockSlack);
    payload.resize(static_cast<std::size_t>(*e.block));  // every byte is read into
    // Reads from kDataStart plus the entry's offset; a short read counts as unreadable.
    if (!read_at(kDataStart + offsets_[index], payload)) return Restore::unreadable;
    // Unsealing cuts the block back to the entry's payload length.
    if (!unseal(engine_, layer_, key_, payload, static_cast<std::size_t>(*e.payload))) {
        return Restore::engine_error;
    }
    if (e.compressed) {
        // A compressed block without an unzip callback cannot be expanded; elsewhere lets
        // BlockFetcher::take restore it again with the caller's unzip.
        if (!unzip) return Restore::unzip_failed;
        switch (unzip(e, payload, kBlockSize)) {
            case Unzipped::ok: break;
            case Unzipped::failed: return Restore::unzip_failed;
            case Unzipped::stopped: return Restore::stopped;
            case Unzipped::elsewhere: return Restore::elsewhere;
        }
        if (payload.size() > kBlockSize) return Restore::unzip_failed;  // no block is larger
    }
    // The check value is taken over the restored bytes, unzipped if they were zipped; an entry
    // without a check fails.
    if (!e.check || *e.check != padded_check_value(engine_, payload)) return Restore::check_failed;
    return Restore::ok;
}

}  // namespace vx
