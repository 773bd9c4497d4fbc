#include "crypt/crypting_run.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "archive/archiver.h"
#include "crypt/container.h"
#include "crypt/decrypting_run.h"
#include "crypt/temporary.h"
#include "crypt/zip_pool.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "texts/messages.h"

namespace vx {

namespace {

std::string crypting_status(std::size_t i, std::size_t n, const std::string& p) {
    return "Crypting file " + std::to_string(i) + " of " + std::to_string(n) + ": " + p;
}

std::string megabytes(std::uint64_t end, std::uint64_t size) {
    char text[64];
    std::snprintf(text, sizeof text, " (%0.2f of %0.2f MB)", static_cast<double>(end) / 1048576.0,
                  static_cast<double>(size) / 1048576.0);
    return text;
}

int percent(std::size_t done, std::size_t n) { return static_cast<int>(100 * done / n); }

class CryptingRun {
public:
    CryptingRun(WorkerContext& context, ProgressCrypting& job)
        : ctx_(context),
          job_(job),
          owner_(*job.owner),
          list_(owner_.file_list),
          target_(job.target) {}

    void run();

private:
    enum class Result { done, failed, declined };

    // An entry on its way into the container. With the pool, a block's bytes are zipped on a
    // worker meanwhile; entries still reach the info text and the file in list order.
    struct Pending {
        enum class Kind { folder, empty, block };
        Kind kind = Kind::block;
        std::string path;  // the source, for messages
        std::string stored;
        bool first = true;  // the item's first entry: it takes the next entry number
        bool part = false;
        std::int32_t check = 0;
    };

    Result write_container();
    bool add_item(std::size_t i, const std::string& p);
    bool add_block(const std::string& p, const std::string& stored, std::uint64_t start,
                   std::uint64_t end, bool part);
    // Finishes pending entries in order: all of them, or as many as keep the pool's hands free.
    bool settle(bool all);
    bool finish(const Pending& e);
    // Seals a payload (the plain or the zipped bytes) and appends it with its entry.
    bool store(const Pending& e, Buffer& payload);
    bool read_block(const std::string& p, std::uint64_t start, std::uint64_t end, Buffer& plain);
    bool append(const Buffer& bytes);
    bool write_at_start(const std::string& row);
    bool sync_temporary();
    Result take_target_name();
    bool verify();
    void delete_sources();
    void email();

    bool engine_failed() {
        ctx_.warn(CipherEngine::error_message());
        return false;
    }
    bool not_saved() {
        const std::string cause = error::last();  // before the removal notes its own
        if (!temp_.empty()) fs::remove_file(temp_);
        ctx_.warn_because(msg::not_saved(target_), cause, Owner::main_window);
        return false;
    }
    bool critical() {
        ctx_.ask({msg::critical_error(), msg::kError, mb::kWarning, Owner::progress_dialog});
        return false;
    }

    WorkerContext& ctx_;
    ProgressCrypting& job_;
    RunOwner& owner_;
    const FileList& list_;
    const std::string target_;
    std::string temp_;  // the container in the making, under its temporary name
    std::string base_;
    bool replace_ = false;
    InfoTextBuilder info_;
    std::uint64_t data_length_ = 0;
    Buffer plain_, zipped_;  // the block at hand (their memory is kept from block to block)
    std::deque<Pending> pending_;
    std::unique_ptr<ZipPool> pool_;  // zipping in memory: on worker threads
    std::vector<Buffer> spare_;      // plain buffers back from the pool, for the next blocks
    Progress progress_;              // the items, and the bytes of the files read so far
};

void CryptingRun::run() {
    owner_.temporary.clear();
    Result r = list_.empty() ? Result::failed : write_container();
    if (r != Result::done && !temp_.empty()) fs::remove_file(temp_);
    owner_.temporary.clear();
    owner_.crypting_failed = r == Result::done ? 0 : 1;
    owner_.crypting_declined = r == Result::declined ? 1 : 0;
    if (r != Result::done) return;
    if (job_.delete_sources) {
        delete_sources();
    } else if (job_.email) {
        email();
    }
}

CryptingRun::Result CryptingRun::write_container() {
    const std::size_t n = list_.size();
    base_ = base_folder(list_.front());
    ctx_.report_text(msg::kPreparing);
    ctx_.report_position(0);

    // The container never replaces one of its sources, nor goes where they go afterwards.
    if (auto conflict = target_conflict(list_, target_, job_.delete_sources || job_.email)) {
        ctx_.warn(*conflict);
        return Result::failed;
    }
    // What the format cannot hold is refused before anything is written. Compressed, the sizes
    // are not known before the blocks are: the writer's own check stays for that.
    const SelectionSize size = selection_size(list_);
    if (!job_.zipping && !fits_format(size.data, 0)) {
        ctx_.warn(msg::too_large(size.data, kLargestDataArea));
        return Result::failed;
    }
    if (fs::exists(target_)) {
        if (!ctx_.ask_yes(msg::target_exists(target_), msg::kAttention)) return Result::declined;
        replace_ = true;  // the old file goes only when the new one is complete
    }

    const std::string folder = path::folder(target_);
    remove_stale_temporaries(folder);
    remove_stale_work_folders(default_archiver_setup());
    auto temporary = create_temporary(folder);
    if (!temporary) {
        not_saved();
        return Result::failed;
    }
    temp_ = *temporary;
    owner_.temporary = temp_;  // for the window, should the run have to be ended by force

    const Buffer placeholder(kFirstRowLength, ' ');
    if (!write_buffer(temp_, placeholder, true, MoveMethod::begin, 0)) {
        not_saved();
        return Result::failed;
    }

    // Zipping in memory goes on worker threads, one a core, while the run reads on.
    if (job_.zipping && owner_.archiver->in_process()) pool_ = std::make_unique<ZipPool>();
    progress_ = Progress{0, n, 0, size.bytes};
    for (std::size_t i = 1; i <= n; ++i) {
        if (ctx_.stop_requested()) return Result::failed;
        const std::string& p = list_[i - 1];
        ctx_.report_text(crypting_status(i, n, p));
        ctx_.report_position(percent(i - 1, n));
        progress_.item = i;
        ctx_.report_progress(progress_);
        if (!add_item(i, p)) return Result::failed;
    }
    if (!settle(true)) return Result::failed;
    pool_.reset();
    progress_.done = progress_.total;
    ctx_.report_progress(progress_);
    if (data_length_ == 0) {
        critical();
        return Result::failed;
    }
    if (!write_at_start(first_service_row(owner_.several_entries != 0,
                                          static_cast<std::uint32_t>(data_length_)))) {
        return Result::failed;
    }
    ctx_.report_text("Crypting completed");
    ctx_.report_position(100);

    SealedInfo sealed;
    if (!seal_info(*owner_.engine, owner_.layer, job_.key, info_.text(), sealed)) {
        engine_failed();
        return Result::failed;
    }
    if (!fits_format(data_length_, sealed.row.size())) {
        critical();
        return Result::failed;
    }
    if (!append(sealed.tail())) return Result::failed;
    if (ctx_.stop_requested()) return Result::failed;
    // What replaces an old container, or stands in for the sources, is on the disk and checked
    // before it takes the name.
    if ((replace_ || job_.delete_sources) && !sync_temporary()) return Result::failed;
    if (job_.delete_sources && !verify()) {
        if (!ctx_.stop_requested()) ctx_.warn(msg::not_verified(target_));
        return Result::failed;
    }
    return take_target_name();
}

bool CryptingRun::add_item(std::size_t i, const std::string& p) {
    auto attrs = fs::attributes(p);
    if (!attrs) {
        ctx_.warn_because(msg::path_not_found(p), error::last());
        return false;
    }
    auto stored = to_stored_path(relative_path(p, base_));
    if (!stored || !is_safe_relative_path(*stored)) {
        ctx_.warn(msg::name_not_storable(p));
        return false;
    }
    Pending entry;
    entry.path = p;
    entry.stored = *stored;
    if (*attrs & fs::kDirectory) {
        entry.kind = Pending::Kind::folder;
        pending_.push_back(entry);
        return settle(false);
    }
    auto size = file_size(p);
    if (!size) {
        ctx_.warn_because(msg::size_unknown(p), error::last());
        return false;
    }
    if (*size == 0) {
        entry.kind = Pending::Kind::empty;
        pending_.push_back(entry);
        return settle(false);
    }
    if (*size <= kBlockSize) {
        if (!add_block(p, *stored, 0, *size, false)) return false;
    } else {
        for (std::uint64_t start = 0; start < *size; start += kBlockSize) {
            if (ctx_.stop_requested()) return false;
            std::uint64_t end = std::min<std::uint64_t>(start + kBlockSize, *size);
            ctx_.report_text(crypting_status(i, list_.size(), p) + megabytes(end, *size));
            if (!add_block(p, *stored, start, end, true)) return false;
        }
    }
    // A file that grew meanwhile would be stored cut off: that is no copy of it.
    if (file_size(p) != size) {
        ctx_.warn(msg::changed_while_crypted(p));
        return false;
    }
    return true;
}

bool CryptingRun::read_block(const std::string& p, std::uint64_t start, std::uint64_t end,
                             Buffer& plain) {
    plain.resize(static_cast<std::size_t>(end - start));  // every byte is read into
    if (!read_part(p, plain, start)) {
        ctx_.warn_because(msg::part_not_read(p), error::last());
        return false;
    }
    progress_.done += plain.size();
    ctx_.report_progress(progress_);
    return true;
}

bool CryptingRun::add_block(const std::string& p, const std::string& stored, std::uint64_t start,
                            std::uint64_t end, bool part) {
    Pending entry;
    entry.path = p;
    entry.stored = stored;
    entry.first = start == 0;
    entry.part = part;
    if (pool_) {
        Buffer plain;
        if (!spare_.empty()) {
            plain.swap(spare_.back());
            spare_.pop_back();
        }
        if (!read_block(p, start, end, plain)) return false;
        entry.check = padded_check_value(*owner_.engine, plain);
        pool_->submit(std::move(plain));
        pending_.push_back(entry);
        return settle(false);
    }
    if (!settle(true) || !read_block(p, start, end, plain_)) return false;
    entry.check = padded_check_value(*owner_.engine, plain_);
    if (!job_.zipping) return store(entry, plain_);
    return owner_.archiver->zip(ctx_, p, plain_, zipped_) && store(entry, zipped_);
}

bool CryptingRun::settle(bool all) {
    while (!pending_.empty()) {
        const bool waits = pending_.front().kind == Pending::Kind::block && !all &&
                           pool_->in_hand() < pool_->depth();
        if (waits) break;
        const Pending e = pending_.front();
        pending_.pop_front();
        if (!finish(e)) return false;
    }
    return true;
}

bool CryptingRun::finish(const Pending& e) {
    switch (e.kind) {
        case Pending::Kind::folder:
            info_.next_number();
            info_.add_folder(e.stored);
            return true;
        case Pending::Kind::empty:
            info_.next_number();
            info_.add_empty_file(e.stored);
            return true;
        case Pending::Kind::block: break;
    }
    Buffer plain;
    const bool zipped = pool_->take(plain, zipped_);
    // Only memory running out fails there: zipping again here says so.
    if (!zipped && !owner_.archiver->zip(ctx_, e.path, plain, zipped_)) return false;
    spare_.push_back(std::move(plain));
    return store(e, zipped_);
}

bool CryptingRun::store(const Pending& e, Buffer& payload) {
    if (e.first) info_.next_number();
    const auto payload_length = static_cast<std::uint32_t>(payload.size());
    std::string key = job_.key;
    const bool sealed = seal(*owner_.engine, owner_.layer, key, payload);
    wipe(key);
    if (!sealed) return engine_failed();
    if (!fits_format(data_length_ + payload.size(), 0)) return critical();
    info_.add_block(e.stored, payload_length, static_cast<std::uint32_t>(payload.size()), e.check,
                    e.part, job_.zipping != 0);
    if (!append(payload)) return false;
    data_length_ += payload.size();
    return true;
}

bool CryptingRun::append(const Buffer& bytes) {
    return write_buffer(temp_, bytes, false, MoveMethod::end, 0) || not_saved();
}

bool CryptingRun::write_at_start(const std::string& row) {
    return write_buffer(temp_, Buffer(row.begin(), row.end()), false, MoveMethod::begin, 0) ||
           not_saved();
}

bool CryptingRun::sync_temporary() {
    File f;
    return (f.open(temp_, File::Access::write_exclusive, File::Disposition::open_existing) &&
            f.sync()) ||
           not_saved();
}

CryptingRun::Result CryptingRun::take_target_name() {
    if (!replace_) {
        if (fs::rename(temp_, target_, false)) return Result::done;
        not_saved();
        return Result::failed;
    }
    while (!fs::rename(temp_, target_, true)) {
        if (!ctx_.ask_yes(msg::old_target_not_deleted(target_), msg::kAttention, error::last())) {
            return Result::declined;
        }
    }
    return Result::done;
}

// Reads the finished container back, every block restored and checked as decrypting would, and
// holds its info text against the one written.
bool CryptingRun::verify() {
    const std::size_t n = list_.size();
    ContainerReader reader(*owner_.engine, owner_.layer, job_.key);
    if (reader.open(temp_) != ContainerReader::Open::ok) return false;
    if (reader.info_text() != info_.text()) return false;
    const ContainerReader::Unzip unzip = archiver_unzip(*owner_.archiver, ctx_, target_);

    const auto& entries = reader.entries();
    Buffer payload;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (ctx_.stop_requested()) return false;
        const Entry& e = entries[k];
        auto number = number_value(e.number);
        if (!number || *number < 1 || static_cast<std::size_t>(*number) > n) return false;
        if (k == 0 || e.number != entries[k - 1].number) {
            const std::size_t i = static_cast<std::size_t>(*number);
            ctx_.report_text("Verifying file " + std::to_string(i) + " of " + std::to_string(n) +
                             ": " + list_[i - 1]);
            ctx_.report_position(percent(i - 1, n));
        }
        ctx_.report_progress(
            Progress{k + 1, entries.size(), reader.offset(k), reader.offset(entries.size())});
        if (reader.restore(k, payload, unzip) != ContainerReader::Restore::ok) return false;
    }
    const std::uint64_t end = reader.offset(entries.size());
    ctx_.report_progress(Progress{entries.size(), entries.size(), end, end});
    return end == data_length_;
}

void CryptingRun::delete_sources() {
    const std::size_t n = list_.size();
    for (std::size_t i = 1; i <= n; ++i) {
        if (ctx_.stop_requested()) return;
        const std::string& p = list_[i - 1];
        ctx_.report_text("Deleting file " + std::to_string(i) + " of " + std::to_string(n) + ": " +
                         p);
        ctx_.report_position(percent(i - 1, n));
        ctx_.report_progress(Progress{i, n, 0, 0});
        if (!fs::exists(p)) continue;  // below a folder that went before
        // Without a trash there is no use going on with the others.
        if (trash_asking(*owner_.services, ctx_, p, msg::source_not_deleted(p)) ==
            fs::Trashed::no_trash) {
            break;
        }
    }
    ctx_.report_text("Crypting and deleting completed");
    ctx_.report_position(100);
}

void CryptingRun::email() {
    ctx_.report_text("Emailing file: " + target_);
    ctx_.report_position(100);
    Services::Mail r =
        owner_.services->send_mail(target_, path::name(target_), ctx_.window_handle());
    if (r == Services::Mail::sent || r == Services::Mail::handed_over) {
        ctx_.report_text("Crypting and emailing completed");
        ctx_.report_position(100);
        if (r == Services::Mail::sent) {
            fs::remove_file(target_);
        } else {
            // The mail client reads it later: it stays, and the user is told where.
            ctx_.ask({msg::mail_handed_over(target_), msg::kAttention, mb::kNotice});
        }
        return;
    }
    ctx_.report_text("Crypting completed. Emailing failed");
    ctx_.report_position(100);
    ctx_.warn(r == Services::Mail::library_missing    ? msg::mail_library_missing(target_)
              : r == Services::Mail::function_missing ? msg::mail_function_missing(target_)
                                                      : msg::mail_failed(target_));
}

}  // namespace

int crypting_run(WorkerContext& context, ProgressCrypting& job) {
    CryptingRun(context, job).run();
    return 1;
}

}  // namespace vx
