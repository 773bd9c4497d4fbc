#include "crypt/container.h"

#include <cinttypes>
#include <cstdio>

#include "crypt/messages.h"
#include "crypt/wipe.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace vx {

// --- texts and buffers ------------------------------------------------------------------------

void zero_pad(Buffer& buffer, std::size_t n) {
    std::size_t rest = buffer.size() % n;
    if (rest != 0) buffer.resize(buffer.size() + (n - rest), 0);
}

bool is_number_text(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') continue;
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
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    return true;
}

}  // namespace

std::optional<std::int32_t> number_value(const std::string& text) {
    bool negative = false;
    std::uint64_t m = 0;
    if (!parse_number(text, negative, m)) return std::nullopt;
    if (negative ? m > 0x80000000ull : m > 0x7FFFFFFFull) return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(m))
                    : static_cast<std::int32_t>(m);
}

std::optional<std::uint32_t> unsigned_value(const std::string& text) {
    bool negative = false;
    std::uint64_t m = 0;
    if (!parse_number(text, negative, m)) return std::nullopt;
    std::uint32_t v = static_cast<std::uint32_t>(m);
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

// --- relative paths ---------------------------------------------------------------------------

std::optional<std::string> to_stored_path(const std::string& native_relative) {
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

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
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
    e.has_block = !e.folder && e.payload.value_or(0) >= 1;
    return e;
}

bool continues(const Entry& entry, const Entry& next) {
    return !entry.folder && !next.folder && entry.part && next.part &&
           entry.number == next.number && entry.path == next.path;
}

std::vector<Entry> entries_of(const std::vector<std::string>& lines) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i + 8 <= lines.size(); i += 8) entries.push_back(Entry::read(&lines[i]));
    return entries;
}

// --- service rows -----------------------------------------------------------------------------

std::string placeholder_row() { return std::string(kFirstRowLength, ' '); }

std::string first_service_row(bool several, std::uint32_t data_length) {
    char row[16];
    std::snprintf(row, sizeof row, "%c%10" PRIu32, several ? '1' : '0', data_length);
    return row;
}

std::string second_service_row(std::uint32_t info_row_length, std::uint32_t info_text_length,
                               std::int32_t check_value) {
    char row[40];
    std::snprintf(row, sizeof row, "%10" PRIu32 "%10" PRIu32 "%11" PRId32, info_row_length,
                  info_text_length, check_value);
    return row;
}

// --- storing and restoring ----------------------------------------------------------------------

std::int32_t padded_check_value(CipherEngine& engine, Buffer& bytes) {
    const std::size_t size = bytes.size();
    zero_pad(bytes, 4);
    const std::int32_t value = engine.check_value(bytes.data(), bytes.size());
    bytes.resize(size);
    return value;
}

bool seal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes) {
    zero_pad(bytes, 8);
    layer.apply_in_place(bytes, key);
    return engine.crypt(bytes.data(), bytes.size(), key);
}

bool unseal(CipherEngine& engine, const CCodeStr& layer, const std::string& key, Buffer& bytes,
            std::size_t length) {
    if (!engine.decrypt(bytes.data(), bytes.size(), key)) return false;
    layer.apply_in_place(bytes, key);
    if (length < bytes.size()) bytes.resize(length);
    return true;
}

bool seal_info(CipherEngine& engine, const CCodeStr& layer, const std::string& key,
               const std::string& info_text, SealedInfo& out) {
    Buffer text(info_text.begin(), info_text.end());
    std::int32_t g = padded_check_value(engine, text);
    if (!seal(engine, layer, key, text)) return false;
    out.service_row = second_service_row(static_cast<std::uint32_t>(text.size()),
                                         static_cast<std::uint32_t>(info_text.size()), g);
    out.row = std::move(text);
    return true;
}

bool fits_format(std::uint64_t data_length, std::uint64_t info_row_length) {
    return kDataStart + data_length + kSecondRowLength + info_row_length <= 0xFFFFFFFFull;
}

// --- reading ------------------------------------------------------------------------------------

bool ContainerReader::read_at(std::uint64_t offset, Buffer& buffer) const {
    std::size_t got = 0;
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
    path_ = path;
    file_.close();
    identity_.reset();
    info_text_.clear();
    lines_.clear();
    entries_.clear();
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
    if (!read_at(1, row1)) return Open::unreadable;
    std::string d_text = trim_spaces(std::string(row1.begin(), row1.end()));
    if (!is_number_text(d_text)) return Open::service_row_1;
    auto d = unsigned_value(d_text);
    if (!d) return Open::service_row_1;
    data_length_ = *d;

    // Second service row: C, T and the info text's check value. The rows lie below 4 GiB.
    const std::uint64_t row2_at = kDataStart + data_length_;
    Buffer row2(kSecondRowLength);
    if (row2_at + kSecondRowLength > size_) return cut_off();
    if (!read_at(row2_at, row2)) return Open::unreadable;
    std::string text2(row2.begin(), row2.end());
    std::string c_text = trim_spaces(text2.substr(0, 10));
    std::string t_text = trim_spaces(text2.substr(10, 10));
    std::string k_text = trim_spaces(text2.substr(20, 11));
    if (!is_number_text(c_text) || !is_number_text(t_text) || !is_number_text(k_text)) {
        return Open::service_row_2;
    }
    auto c = number_value(c_text);
    auto t = number_value(t_text);
    if (!c || !t || !number_value(k_text)) return Open::service_row_2;

    // The info row: never more than the file holds.
    const std::uint64_t info_at = row2_at + kSecondRowLength;
    if (*c < 0 || info_at + static_cast<std::uint64_t>(*c) > size_) return cut_off();
    info_row_end_ = info_at + static_cast<std::uint64_t>(*c);
    Buffer info(static_cast<std::size_t>(*c));
    if (!read_at(info_at, info)) return Open::unreadable;
    // A text longer than its row, or a row that is no whole number of units, cannot pass.
    if (*t < 0 || *t > *c || *c % 8 != 0) return Open::info_check;
    if (!unseal(engine_, layer_, key_, info, static_cast<std::size_t>(*t))) {
        return Open::engine_error;
    }
    if (std::to_string(padded_check_value(engine_, info)) != k_text) return Open::info_check;

    info_text_.assign(info.begin(), info.end());
    if (info_text_.size() < 4 || info_text_.compare(0, 4, kFormatVersion) != 0) {
        return Open::version;
    }
    std::string rest = info_text_.substr(4);
    lines_ = split_lines(rest);
    entries_ = entries_of(lines_);
    // Every entry's block offset, once: only positive block lengths count.
    for (const Entry& e : entries_) {
        const std::int32_t length = e.block.value_or(0);
        offsets_.push_back(offsets_.back() + (length > 0 ? static_cast<std::uint64_t>(length) : 0));
    }
    if (entries_.empty() && !rest.empty()) return Open::no_entry;
    return Open::ok;
}

bool ContainerReader::is_sound(std::size_t index) const {
    const Entry& e = entries_[index];
    if (!is_safe_relative_path(e.path)) return false;
    if (e.folder) return true;
    if (!e.payload || !e.block || *e.block < 0) return false;
    if (*e.payload < 1) return true;  // an empty file: nothing is read
    const std::uint64_t at = offsets_[index];
    const auto block = static_cast<std::uint64_t>(*e.block);
    return *e.payload <= *e.block && block % 8 == 0 && at + block <= data_length_ &&
           kDataStart + at + block <= size_;
}

ContainerReader::Restore ContainerReader::restore(std::size_t index, Buffer& payload,
                                                  const Unzip& unzip) const {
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
    if (!read_at(kDataStart + offsets_[index], payload)) return Restore::unreadable;
    if (!unseal(engine_, layer_, key_, payload, static_cast<std::size_t>(*e.payload))) {
        return Restore::engine_error;
    }
    if (e.compressed) {
        if (!unzip) return Restore::unzip_failed;
        switch (unzip(e, payload, kBlockSize)) {
            case Unzipped::ok: break;
            case Unzipped::failed: return Restore::unzip_failed;
            case Unzipped::stopped: return Restore::stopped;
            case Unzipped::elsewhere: return Restore::elsewhere;
        }
        if (payload.size() > kBlockSize) return Restore::unzip_failed;  // no block is larger
    }
    if (!e.check || *e.check != padded_check_value(engine_, payload)) return Restore::check_failed;
    return Restore::ok;
}

}  // namespace vx
