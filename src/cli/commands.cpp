/*
 * Carries out the four command-line commands, crypt, decrypt, list and verify, each on a Session
 * holding the options, the console, the terminal context and a thread watching for Ctrl-C. run
 * handles version and help first and then dispatches; run_command_line parses the arguments before
 * it. Each command loads the cipher engine and obtains a key from a key file, VX_KEY or the
 * terminal; crypt and decrypt hand a job to a run with the in-memory archiver and a
 * NotingServices, while list and verify open the container through a ContainerReader. The exit
 * status comes from the run's owner flags, the services' notes and whether the run was
 * interrupted.
 */
#include "cli/commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "archive/archiver.h"
#include "cli/console.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "crypt/container.h"
#include "crypt/crypting_run.h"
#include "crypt/decrypting_run.h"
#include "crypt/run_owner.h"
#include "crypt/wipe.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "selection/file_list.h"
#include "selection/window_rules.h"
#include "texts/messages.h"

namespace vx::cli {

namespace {

using terminal::Stream;

// Watches for Ctrl-C on a thread of its own. While nothing has been written yet (the selection)
// the program ends at once; during a run the stop flag is raised and the run ends as a cancelled
// run ends.
class InterruptWatch {
public:
    // thread_ is declared last, so the mutex, condition variable and flags it uses are constructed
    // before the thread starts in the initializer list.
    InterruptWatch(TerminalContext& context, Console& console)
        : context_(context), console_(console), thread_([this] { watch(); }) {}
    // end_ is set under the lock, so the watcher sees it either before it waits or on being woken;
    // join then waits for the thread to leave.
    ~InterruptWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = true;
        }
        woken_.notify_all();  // the program ends now, not at the next look
        thread_.join();
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Atomic because the main thread sets it without the mutex while the watcher reads it.
    void exit_at_once(bool on) { at_once_ = on; }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!end_) {
            woken_.wait_for(lock, std::chrono::milliseconds(50));
            if (end_ || !terminal::interrupted()) continue;
            if (at_once_) {
                // std::_Exit runs no destructors and flushes nothing, so the status line is
                // cleared first; this path is set only around the selection, when nothing has been
                // written.
                console_.clear_status();
                std::_Exit(stopped_status());
            }
            // During a run the stop is only requested; the run ends itself and the command learns
            // of it through poll_interrupt.
            context_.request_stop();
        }
    }

    TerminalContext& context_;
    Console& console_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool end_ = false;
    std::atomic<bool> at_once_{false};
    std::thread thread_;
};

// The system's services, noting what did not happen: a source or container left in place, a
// mail not handed over. The runs count those as done; vx reports them in its exit status.
class NotingServices : public Services {
public:
    // A path stays listed once however often it fails, and leaves the list when a later call moves
    // it; moved_ counts every successful move. Example: a failure then a success on one path
    // leaves left_ empty and moved_ at 1.
    fs::Trashed move_to_trash(const std::string& path) override {
        const fs::Trashed r = Services::move_to_trash(path);
        if (r == fs::Trashed::moved) {
            left_.erase(std::remove(left_.begin(), left_.end(), path), left_.end());
            ++moved_;
        } else if (std::find(left_.begin(), left_.end(), path) == left_.end()) {
            left_.push_back(path);
        }
        return r;
    }
    Mail send_mail(const std::string& file, const std::string& subject,
                   std::uintptr_t parent) override {
        // Only the latest mail counts: a later sent or handed_over clears an earlier failure.
        Mail r = Services::send_mail(file, subject, parent);
        mail_failed_ = r != Mail::sent && r != Mail::handed_over;
        return r;
    }
    bool incomplete() const { return !left_.empty() || mail_failed_; }
    // Items now in the trash.
    std::size_t moved() const { return moved_; }

private:
    std::vector<std::string> left_;
    std::size_t moved_ = 0;
    bool mail_failed_ = false;
};

// Member order matters: the console is built before the context that uses it, and the watch last,
// so its thread starts once both exist and is joined before they are destroyed.
struct Session {
    explicit Session(const Options& o)
        : options(o), console(o.quiet), context(console, o.answer), watch(context, console) {}

    const Options& options;
    Console console;
    TerminalContext context;
    InterruptWatch watch;
};

// not_found and broken get different messages; every caller ends its command with kFailed on
// false.
bool load_engine(CipherEngine& engine, Console& console) {
    switch (engine.load()) {
        case CipherEngine::Status::ok: return true;
        case CipherEngine::Status::not_found:
            console.message(msg::kWarning, CipherEngine::not_found_message());
            return false;
        case CipherEngine::Status::broken: break;
    }
    console.message(msg::kWarning, CipherEngine::error_message());
    return false;
}

// The first line of a key file, without its line end, a byte-order mark before it or blanks
// after it. A pipe is read too (--key-file <(...)).
bool read_key_file(const std::string& file, std::string& key) {
    // One read of up to 4096 bytes: only what it returns is searched for a line end, and with none
    // the whole read is the key. Example: a UTF-8 byte-order mark, 12345678, a blank and CR LF
    // give 12345678.
    File f;
    if (!f.open(file, File::Access::read_any, File::Disposition::open_existing)) return false;
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    if (!f.read(bytes.data(), bytes.size(), got)) {
        wipe(bytes);
        return false;
    }
    bytes.resize(got);
    key = bytes.substr(0, bytes.find('\n'));
    wipe(bytes);
    if (key.compare(0, 3, "\xEF\xBB\xBF") == 0) key.erase(0, 3);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) {
        key.pop_back();
    }
    return true;
}

// Reads a key typed on the terminal, not shown. None once Ctrl-C has been pressed.
std::optional<std::string> typed_key(Session& s, const std::string& prompt) {
    // The newline is written because the hidden input echoes none. A line that could not be read
    // becomes an empty key, judged by key_warning like any other.
    s.console.prompt(prompt);
    std::optional<std::string> line = terminal::read_line(false);
    s.console.prompt("\n");
    if (s.context.poll_interrupt()) return std::nullopt;
    return line ? line : std::optional<std::string>(std::string());
}

// The key from --key-file, VX_KEY or the terminal, checked. kDone when 'key' holds a sound key,
// else the exit status. On the terminal a key that is not 8 digits is asked again, and a key to
// crypt with is typed twice: a typo would leave a container nobody can open (and with
// --delete-sources, no sources either).
int obtain_key(Session& s, bool crypting, std::string& key) {
    // Sources in order: key file, VX_KEY, terminal. When none applies the key stays empty, and the
    // final check names no source, using key_from_nowhere, if it warns.
    key.clear();
    std::string from;
    if (s.options.key_file) {
        const std::string file = absolute_path(*s.options.key_file);
        if (!read_key_file(file, key)) {
            s.console.message(msg::kWarning, text::key_file_unreadable(file), error::last());
            return kUsage;
        }
        from = text::key_from_file(file);
    } else if (auto env = fs::environment_variable("VX_KEY")) {
        key = *env;
        wipe(*env);
        from = text::key_from_environment();
    } else if (terminal::is_terminal(Stream::input) && terminal::is_terminal(Stream::error)) {
        // Asked only where the prompt can be seen: questions go to standard error.
        constexpr int kAttempts = 3;
        // A warning, including keys that differ, uses up one of the three attempts; after the
        // third obtain_key returns kUsage. The key is wiped before each new prompt.
        for (int attempt = 1;; ++attempt) {
            std::optional<std::string> typed = typed_key(s, text::key_prompt(crypting));
            if (!typed) {
                s.console.notice(msg::kAttention, text::stopped(terminal::interrupt_signal()));
                return stopped_status();
            }
            key = *typed;
            wipe(*typed);
            std::optional<std::string> warning = key_warning(key, crypting);
            if (!warning && crypting) {
                std::optional<std::string> again = typed_key(s, text::key_again_prompt());
                if (!again) {
                    wipe(key);
                    s.console.notice(msg::kAttention, text::stopped(terminal::interrupt_signal()));
                    return stopped_status();
                }
                if (*again != key) warning = text::keys_differ();
                wipe(*again);
            }
            if (!warning) return kDone;
            wipe(key);
            s.console.message(msg::kWarning, *warning);
            if (attempt == kAttempts) return kUsage;
        }
    }
    if (auto warning = key_warning(key, crypting)) {
        wipe(key);
        s.console.message(msg::kWarning, *warning, from.empty() ? text::key_from_nowhere() : from);
        return kUsage;
    }
    return kDone;
}

// Consecutive entries that continue one another count as one file; each entry with a block counts
// as a block. Example: a folder, two entries of one file continuing each other and one more file
// give 4 entries, 1 folder, 2 files.
text::Totals totals_of(const std::vector<Entry>& entries, std::uint64_t data_length) {
    text::Totals t;
    t.entries = entries.size();
    t.bytes = data_length;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        if (e.folder) {
            ++t.folders;
            continue;
        }
        if (k == 0 || !continues(entries[k - 1], e)) ++t.files;
        if (e.has_block) ++t.blocks;
    }
    return t;
}

// --- crypt ------------------------------------------------------------------------------------

int crypt(Session& s) {
    const Options& o = s.options;
    CipherEngine engine;
    if (!load_engine(engine, s.console)) return kFailed;

    std::vector<std::string> paths;
    for (const auto& p : o.paths) paths.push_back(absolute_path(p));

    // The selection: folders walked, every problem of it noted; nothing is written yet, so
    // Ctrl-C simply ends the program. Each item once: a repeat, or an item inside another
    // selected folder, comes along anyway.
    FileList list;
    Problems problems;
    // Exiting at once is enabled only for the selection; from here on Ctrl-C stops the run
    // instead.
    s.watch.exit_at_once(true);
    const std::vector<std::string> tops = select_paths(list, s.context, paths, problems);
    s.watch.exit_at_once(false);
    s.console.clear_status();
    if (!list.empty() && !same_folder_rule(list, s.context)) return kUsage;
    if (auto refusal = selection_refusal(list, std::move(problems), true)) {
        s.console.message(msg::kWarning, *refusal);
        return kFailed;
    }

    const std::string target =
        o.output ? absolute_path(*o.output) : default_target(tops.front(), tops.size(), true);
    if (fs::is_directory(target)) {
        s.console.message(msg::kWarning, text::target_is_folder(target));
        return kUsage;
    }
    if (auto conflict = target_conflict(list, target, o.delete_sources || o.email)) {
        s.console.message(msg::kWarning, *conflict);
        return kUsage;
    }

    std::string key;
    // The if treats a zero status as kDone and goes on; any other status ends the command.
    if (int r = obtain_key(s, true, key)) return r;

    NotingServices services;
    RunOwner owner;
    owner.archiver = &Archiver::in_memory();
    owner.file_list = std::move(list);
    owner.several_entries = tops.size() > 1 ? 1 : 0;
    owner.engine = &engine;
    owner.services = &services;

    ProgressCrypting job;
    job.owner = &owner;
    // The key is copied into the job and the local string wiped; job.key is wiped once the run
    // returns.
    job.key = key;
    wipe(key);
    job.zipping = o.zip ? 1 : 0;
    job.target = target;
    job.delete_sources = o.delete_sources ? 1 : 0;
    job.email = o.email ? 1 : 0;
    crypting_run(s.context, job);
    wipe(job.key);
    s.console.clear_status();

    // The interrupt is polled before the notices, so a stopped run still reports its target and
    // trashed sources. Status precedence: stopped, then declined, then failed or incomplete, then
    // done.
    const bool stopped = s.context.poll_interrupt();
    if (owner.crypting_failed == 0) s.console.notice(msg::kAttention, msg::crypted_to(target));
    if (services.moved() > 0)
        s.console.notice(msg::kAttention, text::sources_in_trash(services.moved()));
    if (stopped) {
        s.console.notice(msg::kAttention, text::stopped(terminal::interrupt_signal()));
        return stopped_status();
    }
    if (owner.crypting_declined) return kDeclined;
    if (owner.crypting_failed || services.incomplete()) return kFailed;
    return kDone;
}

// --- decrypt ----------------------------------------------------------------------------------

int decrypt(Session& s) {
    const Options& o = s.options;
    CipherEngine engine;
    if (!load_engine(engine, s.console)) return kFailed;

    const std::string container = absolute_path(o.paths.front());
    if (auto warning = source_warning(container)) {
        s.console.message(msg::kWarning, *warning, error::last());
        return kFailed;
    }
    const std::string target =
        o.output ? absolute_path(*o.output) : default_target(container, 1, false);

    std::string key;
    if (int r = obtain_key(s, false, key)) return r;

    NotingServices services;
    RunOwner owner;
    owner.archiver = &Archiver::in_memory();
    owner.engine = &engine;
    owner.services = &services;

    ProgressDecrypting job;
    job.owner = &owner;
    job.container = container;
    job.target = target;
    job.key = key;
    wipe(key);
    job.delete_container = o.delete_container ? 1 : 0;
    decrypting_run(s.context, job);
    wipe(job.key);
    s.console.clear_status();

    // An interrupt takes precedence over a failure, so nothing about the target is reported then.
    if (s.context.poll_interrupt()) {
        s.console.notice(msg::kAttention, text::stopped(terminal::interrupt_signal()));
        return stopped_status();
    }
    if (owner.decrypting_failed) {
        // What came out and what did not, once the run got as far as the entries.
        if (auto summary = decrypt_summary(owner.decrypt_report, CDirectory(target).path())) {
            s.console.message(msg::kAttention, *summary);
        }
        return kFailed;
    }
    s.console.notice(msg::kAttention, msg::decrypted_to(target));
    if (services.moved() > 0)
        s.console.notice(msg::kAttention, text::container_in_trash(container));
    return services.incomplete() ? kFailed : kDone;
}

// --- list and verify --------------------------------------------------------------------------

// Opens the container named on the command line with a key from the user. kDone when 'reader'
// holds it, else the exit status.
int open_container(Session& s, CipherEngine& engine, std::unique_ptr<ContainerReader>& reader,
                   const CCodeStr& layer, std::string& container) {
    if (!load_engine(engine, s.console)) return kFailed;
    container = absolute_path(s.options.paths.front());
    if (auto warning = source_warning(container)) {
        s.console.message(msg::kWarning, *warning, error::last());
        return kFailed;
    }
    std::string key;
    if (int r = obtain_key(s, false, key)) return r;
    // The key is wiped right after the reader is built from it; the system error accompanies only
    // an unreadable container.
    reader = std::make_unique<ContainerReader>(engine, layer, key);
    wipe(key);
    s.context.report_text(msg::kPreparing);
    ContainerReader::Open r = reader->open(container);
    s.console.clear_status();
    if (r != ContainerReader::Open::ok) {
        s.console.message(msg::kWarning, open_failure(r, container),
                          r == ContainerReader::Open::unreadable ? error::last() : "");
        return kFailed;
    }
    return kDone;
}

int list(Session& s) {
    CipherEngine engine;
    CCodeStr layer;
    std::unique_ptr<ContainerReader> reader;
    std::string container;
    if (int r = open_container(s, engine, reader, layer, container)) return r;

    // The whole listing is built in one string and written with one call.
    std::string out = text::list_header();
    for (const Entry& e : reader->entries()) {
        out += text::list_row(e.number, e.kind, e.payload_length, e.block_length, e.part_mark,
                              e.compression_mark, from_stored_path(e.path));
    }
    out += text::list_summary(container, totals_of(reader->entries(), reader->data_length()),
                              several_entries_mark(container));
    s.console.out(out);
    return kDone;
}

// Which block of its file every entry is, and of how many (0 of 0 for folders and one-block
// files).
void block_numbers(const std::vector<Entry>& entries, std::vector<std::size_t>& number,
                   std::vector<std::size_t>& count) {
    // A run starts at a non-folder entry marked as part and extends while each next entry
    // continues the one before. Example: three such entries then an unrelated file give numbers 1,
    // 2, 3, 0 and counts 3, 3, 3, 0.
    const std::size_t n = entries.size();
    number.assign(n, 0);
    count.assign(n, 0);
    for (std::size_t k = 0; k < n;) {
        std::size_t end = k + 1;
        if (!entries[k].folder && entries[k].part) {
            while (end < n && continues(entries[end - 1], entries[end])) ++end;
            for (std::size_t j = k; j < end; ++j) {
                number[j] = j - k + 1;
                count[j] = end - k;
            }
        }
        k = end;
    }
}

std::string damage_reason(ContainerReader::Restore r) {
    using Restore = ContainerReader::Restore;
    switch (r) {
        case Restore::unsound: return text::reason_unsound();
        case Restore::unreadable: return text::reason_unreadable();
        case Restore::unzip_failed:
        case Restore::elsewhere: return text::reason_unzip();
        case Restore::check_failed: return text::reason_check_value();
        // ok, engine_error and stopped give an empty reason: verify handles those before it asks
        // for one.
        case Restore::ok:
        case Restore::engine_error:
        case Restore::stopped: break;
    }
    return std::string();
}

int verify(Session& s) {
    CipherEngine engine;
    CCodeStr layer;
    std::unique_ptr<ContainerReader> reader_ptr;
    std::string cp;
    if (int r = open_container(s, engine, reader_ptr, layer, cp)) return r;
    const ContainerReader& reader = *reader_ptr;

    const std::vector<Entry>& entries = reader.entries();
    const text::Totals totals = totals_of(entries, reader.data_length());
    std::vector<std::size_t> block, blocks;
    block_numbers(entries, block, blocks);

    std::size_t k = 0;
    // One unzip function serves every block, from the in-memory archiver.
    const ContainerReader::Unzip unzip = archiver_unzip(Archiver::in_memory(), s.context, cp);
    std::size_t damaged = 0;
    bool engine_failed = false;
    Buffer payload;  // one buffer for every block, wiped at the end
    for (; k < entries.size(); ++k) {
        if (s.context.poll_interrupt()) break;
        const Entry& e = entries[k];
        const std::string rp = from_stored_path(e.path);
        s.context.report_text(text::verifying(k + 1, entries.size(), rp));
        s.context.report_progress(
            Progress{k + 1, entries.size(), reader.offset(k), reader.offset(entries.size())});
        // engine_error ends the check as a failure and stopped ends it quietly; any other result
        // than ok is one damaged entry, listed with its block number.
        const ContainerReader::Restore r = reader.restore(k, payload, unzip);
        if (r == ContainerReader::Restore::engine_error) {
            engine_failed = true;
            break;
        }
        if (r == ContainerReader::Restore::stopped) break;
        if (r != ContainerReader::Restore::ok) {
            ++damaged;
            s.console.out(text::damaged_entry(e.number, block[k], blocks[k], rp, damage_reason(r)));
        }
    }
    // Resized to its capacity so the wipe also covers bytes of earlier, longer blocks beyond the
    // current size.
    payload.resize(payload.capacity());  // earlier, longer blocks too
    wipe(payload);
    s.console.clear_status();
    if (engine_failed) {
        s.console.message(msg::kWarning, CipherEngine::error_message());
        return kFailed;
    }
    if (s.context.poll_interrupt()) {
        s.console.notice(msg::kAttention, text::stopped(terminal::interrupt_signal()));
        return stopped_status();
    }

    // The container as a whole: every byte of the data area belongs to a block, and the file
    // ends with the info row.
    bool whole_damaged = false;
    // offset(entries.size()) is where the last block ends; any data area beyond it is reported as
    // unused.
    const std::uint64_t used = reader.offset(entries.size());
    if (used < reader.data_length()) {
        s.console.out(text::unused_data(reader.data_length() - used));
        whole_damaged = true;
    }
    if (reader.container_size() > reader.info_row_end()) {
        s.console.out(text::trailing_bytes(reader.container_size() - reader.info_row_end()));
        whole_damaged = true;
    }
    // Damage lines are written even when quiet; only the summary is left out.
    if (!s.console.quiet()) s.console.out(text::verify_summary(cp, totals, damaged));
    return damaged > 0 || whole_damaged ? kFailed : kDone;
}

}  // namespace

int stopped_status() {
    // The shell convention: 128 plus the signal, so SIGINT, signal 2, gives 130; with no signal
    // known, kStopped.
    const int signal = terminal::interrupt_signal();
    return signal > 0 ? 128 + signal : kStopped;
}

int run(const Options& o) {
    // version wins over help, and help is chosen per command, falling back to the usage text.
    if (o.version) {
        terminal::write(Stream::output, text::version());
        return kDone;
    }
    if (o.help) {
        std::string help = o.command == Command::crypt     ? text::crypt_help()
                           : o.command == Command::decrypt ? text::decrypt_help()
                           : o.command == Command::list    ? text::list_help()
                           : o.command == Command::verify  ? text::verify_help()
                                                           : text::usage();
        terminal::write(Stream::output, help);
        return kDone;
    }
    // The Session, and with it the watch thread, exists only for a command, not for version or
    // help.
    Session s(o);
    switch (o.command) {
        case Command::crypt: return crypt(s);
        case Command::decrypt: return decrypt(s);
        case Command::list: return list(s);
        case Command::verify: return verify(s);
        case Command::none: break;
    }
    return kUsage;
}

int run_command_line(const std::vector<std::string>& args) {
    // A parse error prints the usage error and returns kUsage before any Session is built.
    Parsed parsed = parse(args);
    if (!parsed.error.empty()) {
        terminal::write(terminal::Stream::error, text::usage_error(parsed.error));
        return kUsage;
    }
    return run(parsed.options);
}

}  // namespace vx::cli
