/*
 * Zips and unzips blocks either through an external archiver run as a hidden child process or in
 * memory through zip.h. Each external attempt makes a work folder private to this process, clears
 * leftover files, writes the input owner-only, runs the archiver under a predicate that can end
 * it, reads the result back and deletes both files before the folder goes. unzip_block repeats
 * unzip_once while the user answers yes. Two singletons expose both paths as Archiver, and
 * remove_stale_work_folders clears folders of processes that are gone.
 */
#include "archive/archiver.h"

#include <vector>

#include "archive/zip.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "texts/messages.h"

namespace vx {

namespace {

// The work folder of one attempt: made private to this process, removed again when it is empty.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& path)
        : path_(path), made_(process::make_work_directory(path)) {}
    ~WorkFolder() {
        // Removes only a folder it made. Declared before any file is written, it is destroyed
        // after a return path's own deletes, so the folder is empty by then unless one of them
        // failed.
        if (made_) fs::remove_directory(path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    bool made() const { return made_; }

private:
    std::string path_;
    bool made_;
};

// True when the file is absent or was removed; false means a leftover of an earlier attempt is
// still in place.
bool delete_if_there(const std::string& file) { return !fs::exists(file) || fs::remove_file(file); }

// Writes a whole temporary file that only its owner may read: it holds plain bytes.
bool write_private(const std::string& file, const Buffer& bytes) {
    // create_always replaces a leftover of the same name; through && the write runs only after a
    // successful open, and both must succeed.
    File f;
    return f.open(file, File::Access::write_exclusive, File::Disposition::create_always,
                  File::Privacy::owner_only) &&
           f.write(bytes.data(), bytes.size());
}

void delete_both(const ArchiverJob& job) {
    fs::remove_file(job.part_file);
    fs::remove_file(job.archive_file);
}

// Runs the archiver; a stop of the run ends it, and so does a file it writes growing past 'limit'.
process::Result run_archiver(WorkerContext& context, const std::string& command,
                             const std::string& watched = std::string(), std::uint64_t limit = 0) {
    // With 'watched' empty, as for zipping, only a stop request ends the run. An unreadable size
    // counts as 0, so a file not made yet never ends it. Example: limit 1000 and the part file at
    // 1001 bytes gives true.
    return process::run_hidden(command, [&] {
        return context.stop_requested() ||
               (!watched.empty() && fs::size_of(watched).value_or(0) > limit);
    });
}

// One unzip attempt. On 'retry' the reason (and any debug text) for the question are set.
enum class Attempt { done, retry, failed };

struct UnzipTrouble {
    std::string reason;
    std::string debug;
};

// Old files are deleted first because the run is judged by the part file's existence and size, and
// a leftover would pass for output. Every retry return comes before 'block' is cleared, so the
// next attempt writes the same archive again.
Attempt unzip_once(WorkerContext& context, const std::string& head, const ArchiverJob& job,
                   Buffer& block, std::size_t limit, UnzipTrouble& trouble) {
    WorkFolder folder(job.folder);
    if (!folder.made()) {
        trouble.reason = msg::temp_not_saved(job.archive_file);
        return Attempt::retry;
    }
    if (!delete_if_there(job.archive_file)) {
        trouble.reason = msg::old_temp_not_deleted(job.archive_file);
        return Attempt::retry;
    }
    if (!delete_if_there(job.part_file)) {
        trouble.reason = msg::old_temp_not_deleted(job.part_file);
        return Attempt::retry;
    }
    if (!write_private(job.archive_file, block)) {
        fs::remove_file(job.archive_file);
        trouble.reason = msg::temp_not_saved(job.archive_file);
        return Attempt::retry;
    }
    process::Result run = run_archiver(context, job.unzip_command, job.part_file, limit);
    if (run.end == process::End::not_started) {
        fs::remove_file(job.archive_file);
        trouble.reason = msg::archiver_runtime_error(job.archiver);
        return Attempt::retry;
    }
    if (run.end == process::End::stopped) {  // by the user, or grown past the limit
        delete_both(job);
        return Attempt::failed;
    }
    // The exit code is left to the caller's check value of the expanded bytes.
    if (!fs::exists(job.part_file)) {
        fs::remove_file(job.archive_file);
        trouble.reason = msg::temp_not_saved(job.part_file);
        trouble.debug = msg::kDebug + run.output;
        return Attempt::retry;
    }
    // Checked again after the run, since the predicate is only consulted while the run lasts; too
    // large ends as failed with no message, as damage does.
    if (fs::size_of(job.part_file).value_or(0) > limit) {
        delete_both(job);
        return Attempt::failed;
    }
    block.clear();
    if (!read_buffer(job.part_file, block, true, MoveMethod::begin, 0)) {
        delete_both(job);
        // No retry question here: 'block' has already been cleared, so the archive could not be
        // written again.
        context.ask({head + msg::temp_not_read(job.part_file), msg::kWarning, mb::kWarning});
        return Attempt::failed;
    }
    delete_both(job);
    return Attempt::done;
}

}  // namespace

// An empty TEMP falls back to fs::temp_directory just as an unset one does.
ArchiverSetup default_archiver_setup() {
    ArchiverSetup setup;
    setup.program = process::companion_program("7z");
    auto temp = fs::environment_variable("TEMP");
    setup.temp_directory = (temp && !temp->empty()) ? *temp : fs::temp_directory();
    return setup;
}

// Example: temp directory T and process id 4242 give T with a trailing separator plus
// Vaultrix-4242, holding temp.part and temp.part.zip. Zipping adds with 7-Zip's a; unzipping uses
// e into the folder, which drops stored paths, so the entry lands at part_file.
ArchiverJob archiver_job(const ArchiverSetup& setup) {
    ArchiverJob job;
    job.folder = path::add_trailing_separator(setup.temp_directory) + "Vaultrix-" +
                 std::to_string(fs::process_id());
    job.part_file = job.folder + path::kSeparator + "temp.part";
    job.archive_file = job.folder + path::kSeparator + "temp.part.zip";
    job.archiver = "\"" + setup.program + "\"";
    job.zip_command = job.archiver + " a -y \"" + job.archive_file + "\" \"" + job.part_file + "\"";
    job.unzip_command =
        job.archiver + " e -y -o\"" + job.folder + "\" \"" + job.archive_file + "\"";
    return job;
}

// Each failure goes through warn, which shows the message and returns false; a stopped run returns
// false without one.
bool zip_part(WorkerContext& context, const std::string& name, const Buffer& input, Buffer& output,
              const ArchiverSetup& setup) {
    const ArchiverJob job = archiver_job(setup);
    auto warn = [&](const std::string& reason) {
        context.ask({msg::zip_head(name) + reason, msg::kWarning, mb::kWarning});
        return false;
    };

    WorkFolder folder(job.folder);
    if (!folder.made()) return warn(msg::temp_not_saved(job.part_file));
    if (!delete_if_there(job.part_file)) return warn(msg::old_temp_not_deleted(job.part_file));
    if (!delete_if_there(job.archive_file))
        return warn(msg::old_temp_not_deleted(job.archive_file));
    if (!write_private(job.part_file, input)) {
        fs::remove_file(job.part_file);
        return warn(msg::temp_not_saved(job.part_file));
    }
    process::Result run = run_archiver(context, job.zip_command);
    if (run.end == process::End::not_started) {
        fs::remove_file(job.part_file);
        return warn(msg::archiver_runtime_error(job.archiver));
    }
    if (run.end == process::End::stopped) {
        delete_both(job);
        return false;
    }
    // An archive left by a failed run may lack the part; only a clean run's archive is kept.
    if (run.exit_code != 0 || !fs::exists(job.archive_file)) {
        delete_both(job);
        return warn(msg::temp_not_saved(job.archive_file));
    }
    if (!read_buffer(job.archive_file, output, true, MoveMethod::begin, 0)) {
        delete_both(job);
        return warn(msg::temp_not_read(job.archive_file));
    }
    delete_both(job);
    return true;
}

bool unzip_block(WorkerContext& context, const std::string& name, const std::string& container,
                 Buffer& block, std::size_t limit, const ArchiverSetup& setup) {
    // An archive that says it expands past the limit is not handed to the archiver at all.
    auto expanded = zip_expanded_size(block);
    // An archive without a readable directory gives no size and still goes to the archiver,
    // bounded then by the part file's watch. Example: limit 1,048,576 and entries summing to
    // 2,000,000 give false at once.
    if (expanded && *expanded > limit) return false;
    const ArchiverJob job = archiver_job(setup);
    const std::string head = msg::unzip_head(name, container);
    // A fresh UnzipTrouble per attempt; only a yes repeats, any other answer returns false, and
    // done or failed end the loop at once.
    for (;;) {
        UnzipTrouble trouble;
        Attempt a = unzip_once(context, head, job, block, limit, trouble);
        if (a != Attempt::retry) return a == Attempt::done;
        std::string question = head + trouble.reason + msg::kTryAgain + trouble.debug;
        if (context.ask({question, msg::kWarning, mb::kQuestion}) != Answer::yes) return false;
    }
}

// 32-bit sizes summed into 64 bits: at most 65,535 entries of under 4 GiB each cannot overflow.
// 0xFFFFFFFF marks a zip64 size and yields 2^40 at once. Example: entries of 100 and 200 bytes
// give 300.
std::optional<std::uint64_t> zip_expanded_size(const Buffer& archive) {
    const auto entries = zip::directory(archive);
    if (!entries) return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& e : *entries) {
        if (e.expanded == 0xFFFFFFFF) return std::uint64_t{1} << 40;  // zip64: more than any block
        total += e.expanded;
    }
    return total;
}

namespace {

class ExternalArchiver final : public Archiver {
public:
    bool zip(WorkerContext& context, const std::string& name, const Buffer& input,
             Buffer& output) override {
        return zip_part(context, name, input, output);
    }
    bool unzip(WorkerContext& context, const std::string& name, const std::string& container,
               Buffer& block, std::size_t limit) override {
        return unzip_block(context, name, container, block, limit);
    }
};

class InMemoryArchiver final : public Archiver {
public:
    bool zip(WorkerContext& context, const std::string& name, const Buffer& input,
             Buffer& output) override {
        if (zip::make(input, output)) return true;
        context.ask({msg::zip_head(name) + msg::kZipOutOfMemory, msg::kWarning, mb::kWarning});
        return false;
    }
    bool unzip(WorkerContext& context, const std::string& name, const std::string& container,
               Buffer& block, std::size_t limit) override {
        // zip::expand swaps in its result only on ok, so on other_method 'block' still holds the
        // whole archive for the external archiver; damaged gives false without a message.
        switch (zip::expand(block, limit)) {
            case zip::Read::ok: return true;
            case zip::Read::damaged: return false;
            case zip::Read::other_method: break;
        }
        return Archiver::external().unzip(context, name, container, block, limit);
    }
    bool in_process() const override { return true; }
};

}  // namespace

// Function-local static: built once on the first call, even under concurrent calls, and shared by
// every caller.
Archiver& Archiver::external() {
    static ExternalArchiver archiver;
    return archiver;
}

Archiver& Archiver::in_memory() {
    static InMemoryArchiver archiver;
    return archiver;
}

// Folders are gathered first and deleted after the reading ends, leaving the directory unchanged
// while it is read. A folder qualifies only as a real directory named Vaultrix- plus 1 to 10
// digits of a process id that is not this one and not alive. Example: Vaultrix-12345 with no live
// process 12345 qualifies; Vaultrix- or Vaultrix-12a do not.
void remove_stale_work_folders(const ArchiverSetup& setup) {
    const std::string prefix = "Vaultrix-";
    fs::DirectoryReader reader;
    if (!reader.open(setup.temp_directory)) return;
    std::vector<std::string> stale;
    fs::DirEntry e;
    while (reader.next(e) == fs::DirectoryReader::Next::entry) {
        // Only real folders of this program's name: never through a link.
        if (!e.is_directory() || (e.attributes & fs::kReparsePoint) ||
            e.name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = e.name.substr(prefix.size());
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Ten digits at most keep stoull from overflowing; ids above 32 bits are skipped since
        // process_alive takes a uint32_t.
        const auto pid = std::stoull(digits);
        if (pid > 0xFFFFFFFFull || pid == fs::process_id() ||
            fs::process_alive(static_cast<std::uint32_t>(pid))) {
            continue;
        }
        stale.push_back(path::join(setup.temp_directory, e.name));
    }
    for (const auto& folder : stale) {
        fs::remove_file(path::join(folder, "temp.part"));
        fs::remove_file(path::join(folder, "temp.part.zip"));
        fs::remove_directory(folder);  // only once empty: what else is there stays
    }
}

}  // namespace vx
