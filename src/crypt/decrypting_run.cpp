#include "crypt/decrypting_run.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "archive/archiver.h"
#include "archive/zip.h"
#include "crypt/block_fetcher.h"
#include "crypt/temporary.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "texts/messages.h"

namespace vx {

CDirectory::CDirectory(const std::string& folder) : path_(path::add_trailing_separator(folder)) {}

bool CArrayOpers::contains(const std::string& number) const {
    return std::find(items_.begin(), items_.end(), number) != items_.end();
}

std::optional<std::string> decrypt_summary(const DecryptReport& report, const std::string& td) {
    constexpr std::size_t kNamed = 10;
    if (!report.entries_walked || report.not_restored.empty()) return std::nullopt;
    const std::size_t named = std::min(report.not_restored.size(), kNamed);
    const std::vector<std::string> first(report.not_restored.begin(),
                                         report.not_restored.begin() + named);
    return msg::decrypted_partly(td, report.restored, first, report.not_restored.size() - named);
}

std::string open_failure(ContainerReader::Open outcome, const std::string& cp) {
    using Open = ContainerReader::Open;
    switch (outcome) {
        case Open::ok: break;
        case Open::missing: return msg::m1_missing(cp);
        case Open::unreadable: return msg::m2_unreadable(cp);
        case Open::service_row_1: return msg::m3_service_row_1(cp);
        case Open::service_row_2: return msg::m4_service_row_2(cp);
        case Open::info_check: return msg::m5_info_check(cp);
        case Open::version: return msg::m6_version(cp);
        case Open::no_entry: return msg::m7_no_entry(cp);
        case Open::engine_error: return CipherEngine::error_message();
    }
    return std::string();
}

ContainerReader::Unzip archiver_unzip(Archiver& archiver, WorkerContext& context,
                                      const std::string& container) {
    return [&archiver, &context, container](const Entry& e, Buffer& payload, std::size_t limit) {
        using Unzipped = ContainerReader::Unzipped;
        if (archiver.unzip(context, from_stored_path(e.path), container, payload, limit)) {
            return Unzipped::ok;
        }
        return context.stop_requested() ? Unzipped::stopped : Unzipped::failed;
    };
}

ContainerReader::Unzip memory_unzip() {
    return [](const Entry&, Buffer& payload, std::size_t limit) {
        using Unzipped = ContainerReader::Unzipped;
        switch (zip::expand(payload, limit)) {
            case zip::Read::ok: return Unzipped::ok;
            case zip::Read::damaged: return Unzipped::failed;
            case zip::Read::other_method: break;
        }
        return Unzipped::elsewhere;
    };
}

namespace {

using Restore = ContainerReader::Restore;

// A block of this size or more is fetched alone; smaller ones are fetched in runs of at most
// kRunEntries entries and kRunBytes stored bytes.
constexpr std::int32_t kLargeBlock = 256 * 1024;
constexpr std::size_t kRunEntries = 256;
constexpr std::int64_t kRunBytes = BlockFetcher::kRunBytes;

// A file is known by its entry number and its stored path together: a crafted container may give
// one number to several paths.
using FileKey = std::pair<std::string, std::string>;
FileKey key_of(const Entry& e) { return {e.number, e.path}; }

class DecryptingRun {
public:
    DecryptingRun(WorkerContext& context, ProgressDecrypting& job)
        : ctx_(context),
          job_(job),
          owner_(*job.owner),
          cp_(job.container),
          td_(CDirectory(job.target).path()),
          reader_(*owner_.engine, owner_.layer, job.key),
          fetcher_(reader_,
                   owner_.archiver->in_process() ? memory_unzip() : ContainerReader::Unzip()),
          unzip_(archiver_unzip(*owner_.archiver, context, cp_)) {}

    void run();

private:
    enum class Step { next, stop };

    // The file whose blocks are being written, under its temporary name.
    struct Current {
        FileKey key;
        std::string target;
        std::string temporary;
        bool replace = false;  // a file of the target's name was there and is to be replaced
        File file;             // the temporary file, open for writing until it takes its name
    };

    bool open_container();
    void entries();
    Step entry(std::size_t index);
    Step file(std::size_t index, const std::string& rp, const std::string& target);
    // The first block of a file: asks about an existing target and makes the temporary file.
    // False when the file is passed over (the user refused, or nothing could be made).
    bool begin_file(std::size_t index, const std::string& rp, const std::string& target,
                    Step& step);
    void publish();
    void discard();
    Step damaged(const Entry& e, const std::string& question,
                 const std::string& cause = std::string());
    void refuse(const Entry& e, const std::string& target);
    // Notes a file that is not restored, once.
    void not_restored(const FileKey& key);
    void not_restored(const Entry& e) { not_restored(key_of(e)); }
    void fetch_from(std::size_t first);
    void finish();

    void fail(const std::string& message, const std::string& cause = std::string()) {
        ctx_.warn_because(message, cause);
        failed_ = 1;
    }

    WorkerContext& ctx_;
    ProgressDecrypting& job_;
    RunOwner& owner_;
    const std::string cp_;
    const std::string td_;
    ContainerReader reader_;
    BlockFetcher fetcher_;
    const ContainerReader::Unzip unzip_;
    std::uint32_t failed_ = 0;
    CArrayOpers yes_to_all_, refused_, failed_list_;
    std::set<FileKey> claimed_;       // files this run has put in place
    std::optional<Current> current_;  // the file being written
    std::set<std::string> swept_;     // folders already cleared of stale temporary files
    std::set<FileKey> not_restored_;  // files noted in the report as not restored
    std::size_t next_fetch_ = 0;      // where the search for blocks to fetch goes on
    Buffer payload_;
};

void DecryptingRun::run() {
    owner_.decrypt_report = DecryptReport();
    ctx_.report_text(msg::kPreparing);
    ctx_.report_position(0);
    remove_stale_work_folders(default_archiver_setup());
    if (open_container()) entries();
    finish();
}

bool DecryptingRun::open_container() {
    const ContainerReader::Open r = reader_.open(cp_);
    if (r != ContainerReader::Open::ok) {
        fail(open_failure(r, cp_), r == ContainerReader::Open::unreadable ? error::last() : "");
        return false;
    }
    if (!fs::exists(td_) && !fs::create_directory(td_)) {
        fail(msg::m8_target_folder(cp_, td_), error::last());
        return false;
    }
    return true;
}

void DecryptingRun::entries() {
    owner_.decrypt_report.entries_walked = true;
    const std::size_t n = reader_.entries().size();
    fetch_from(0);  // the first blocks are on their way while the first entries are seen to
    for (std::size_t e = 0; e < n; ++e) {
        if (ctx_.stop_requested() || entry(e) == Step::stop) {
            discard();  // a file cut off by the stop never takes its name
            failed_ = 1;
            return;
        }
    }
}

DecryptingRun::Step DecryptingRun::entry(std::size_t index) {
    const auto& list = reader_.entries();
    const Entry& e = list[index];
    if (refused_.contains(e.number) || failed_list_.contains(e.number)) return Step::next;

    const std::string rp = from_stored_path(e.path);
    const std::string target = td_ + rp;
    ctx_.report_text("Decrypting block " + std::to_string(index + 1) + " of " +
                     std::to_string(list.size()) + ": " + target);
    ctx_.report_position(static_cast<int>(100 * index / list.size()));
    ctx_.report_progress(
        Progress{index + 1, list.size(), reader_.offset(index), reader_.offset(list.size())});

    // An entry whose name leaves the target folder, or whose lengths do not fit, is damage:
    // nothing is written for it, nothing by its name is touched.
    if (!reader_.is_sound(index)) return damaged(e, msg::m15_check(rp, cp_), msg::kDoesNotFit);

    if (e.folder) {
        if (!fs::exists(target) && !fs::create_directory(target)) {
            fail(msg::m9_folder(target), error::last());
        }
        return Step::next;
    }
    return file(index, rp, target);
}

DecryptingRun::Step DecryptingRun::file(std::size_t index, const std::string& rp,
                                        const std::string& target) {
    const auto& list = reader_.entries();
    const Entry& e = list[index];
    if (!current_) {
        Step step = Step::next;
        if (!begin_file(index, rp, target, step)) return step;
    }

    if (e.has_block) {
        const Restore got = fetcher_.take(index, payload_, unzip_);
        fetch_from(index + 1);
        switch (got) {
            case Restore::ok: break;
            case Restore::unsound: return damaged(e, msg::m15_check(rp, cp_), msg::kDoesNotFit);
            case Restore::check_failed: return damaged(e, msg::m15_check(rp, cp_));
            case Restore::unreadable:
                return damaged(e, msg::m13_block_unreadable(rp, cp_), error::last());
            case Restore::unzip_failed:
            case Restore::elsewhere: return damaged(e, msg::m14_unzip(rp, cp_));
            case Restore::engine_error: fail(CipherEngine::error_message()); return Step::stop;
            case Restore::stopped: return Step::stop;
        }
        if (!current_->file.write(payload_.data(), payload_.size())) {
            const std::string cause = error::last();
            discard();
            failed_list_.append(e.number);
            not_restored(e);
            fail(msg::m16_not_saved(target), cause);
            return Step::next;
        }
    }
    // The file takes its name after its last block.
    if (index + 1 == list.size() || !continues(e, list[index + 1])) publish();
    return Step::next;
}

bool DecryptingRun::begin_file(std::size_t index, const std::string& rp, const std::string& target,
                               Step& step) {
    const auto& list = reader_.entries();
    const Entry& e = list[index];
    bool replace = false;
    if (claimed_.count(key_of(e))) {
        // Written by this run already. A whole file again replaces it; a block of a file stored
        // in several that comes apart from its file's other blocks is damage, and the file it
        // belongs to is incomplete.
        if (e.part) {
            fs::remove_file(target);
            claimed_.erase(key_of(e));
            --owner_.decrypt_report.restored;
            step = damaged(e, msg::m15_check(rp, cp_), msg::kDoesNotFit);
            return false;
        }
        replace = true;
    } else if (fs::exists(target)) {
        const auto id = fs::identity(target);
        if (id && id == reader_.identity()) {
            refused_.append(e.number);
            not_restored(e);
            fail(msg::over_container(target));
            return false;
        }
        if (!yes_to_all_.contains(e.number)) {
            YesToAll a = ctx_.ask_yes_to_all(msg::m10_exists(target), msg::kAttention);
            if (a == YesToAll::no) {
                refuse(e, target);
                return false;
            }
            if (a == YesToAll::yes_to_all) {
                // Every later entry, whatever its kind.
                for (std::size_t k = index + 1; k < list.size(); ++k) {
                    yes_to_all_.append(list[k].number);
                }
            }
        }
        replace = true;
    }

    const std::string folder = path::folder(target);
    if (swept_.insert(folder).second) remove_stale_temporaries(folder);
    File file;
    auto temporary = create_temporary(folder, &file);
    if (!temporary) {
        failed_list_.append(e.number);
        not_restored(e);
        fail(msg::m16_not_saved(target), error::last());
        return false;
    }
    current_ = Current{key_of(e), target, *temporary, replace, std::move(file)};
    owner_.temporary = *temporary;  // for the window, should the run have to be ended by force
    return true;
}

void DecryptingRun::publish() {
    Current c = std::move(*current_);
    current_.reset();
    owner_.temporary.clear();
    auto not_saved = [&] {
        const std::string cause = error::last();
        c.file.close();
        fs::remove_file(c.temporary);
        failed_list_.append(c.key.first);
        not_restored(c.key);
        fail(msg::m16_not_saved(c.target), cause);
    };
    // What replaces an old file, or outlives the container, is on the disk before it takes the
    // name.
    if ((c.replace || job_.delete_container) && !c.file.sync()) return not_saved();
    c.file.close();  // a file that is open cannot take another name everywhere
    if (c.replace) {
        while (!fs::rename(c.temporary, c.target, true)) {
            if (!ctx_.ask_yes(msg::m11_old_not_deleted(c.target), msg::kAttention, error::last())) {
                fs::remove_file(c.temporary);
                refused_.append(c.key.first);
                not_restored(c.key);
                fail(msg::m12_refused(c.target));
                return;
            }
        }
    } else if (!fs::rename(c.temporary, c.target, false)) {
        // The name was taken meanwhile, or the folder refuses it: nothing is overwritten.
        return not_saved();
    }
    claimed_.insert(c.key);
    ++owner_.decrypt_report.restored;
}

void DecryptingRun::discard() {
    if (!current_) return;
    current_->file.close();
    fs::remove_file(current_->temporary);
    current_.reset();
    owner_.temporary.clear();
}

DecryptingRun::Step DecryptingRun::damaged(const Entry& e, const std::string& question,
                                           const std::string& cause) {
    discard();
    failed_list_.append(e.number);
    not_restored(e);
    failed_ = 1;
    return ctx_.ask_yes(question, msg::kWarning, cause) ? Step::next : Step::stop;
}

void DecryptingRun::refuse(const Entry& e, const std::string& target) {
    refused_.append(e.number);
    not_restored(e);
    fail(msg::m12_refused(target));
}

void DecryptingRun::not_restored(const FileKey& key) {
    if (key.second.empty() || !not_restored_.insert(key).second) return;
    owner_.decrypt_report.not_restored.push_back(from_stored_path(key.second));
}

// Asks for the blocks of the next entries from 'first' on, as many jobs as the fetcher runs at
// once: a large block alone, small ones in runs. The search goes on where the last one ended, so
// that every entry is looked at once.
void DecryptingRun::fetch_from(std::size_t first) {
    const auto& list = reader_.entries();
    std::size_t asked = fetcher_.asked_from(first);
    next_fetch_ = std::max(next_fetch_, first);
    while (next_fetch_ < list.size() && asked < fetcher_.depth()) {
        const std::size_t from = next_fetch_;
        if (!list[from].has_block) {
            ++next_fetch_;
            continue;
        }
        std::size_t end = from + 1;
        if (list[from].block.value_or(0) < kLargeBlock) {
            std::int64_t bytes = std::max(0, list[from].block.value_or(0));  // stored bytes
            for (; end < list.size() && end - from < kRunEntries && bytes < kRunBytes; ++end) {
                const Entry& e = list[end];
                if (e.has_block && e.block.value_or(0) >= kLargeBlock) break;
                if (e.has_block) bytes += std::max(0, e.block.value_or(0));
            }
        }
        fetcher_.start(from, end);
        next_fetch_ = end;
        ++asked;
    }
}

void DecryptingRun::finish() {
    fetcher_.wait_idle();  // nothing reads the container any more
    const auto container = reader_.identity();
    reader_.close();  // let go of it before it may be deleted
    owner_.decrypting_failed = failed_;
    if (failed_ == 0 && job_.delete_container) {
        ctx_.report_text("Deleting file: " + cp_);
        ctx_.report_position(100);
        // Only the container that was decrypted: not a file put in its place meanwhile.
        if (fs::exists(cp_) && (!container || fs::identity(cp_) == container)) {
            trash_asking(*owner_.services, ctx_, cp_, msg::m17_container_not_deleted(cp_));
        }
    }
    // Shown last in every case, also after a stop.
    ctx_.report_text("Decryption completed");
    ctx_.report_position(100);
    const std::size_t n = reader_.entries().size();
    ctx_.report_progress(Progress{n, n, reader_.offset(n), reader_.offset(n)});
}

}  // namespace

int decrypting_run(WorkerContext& context, ProgressDecrypting& job) {
    DecryptingRun(context, job).run();
    return 1;
}

}  // namespace vx
