/*
 * Turns the window's fields into a verdict for the command button, builds the job records the runs
 * are given, and maps how a run ended to what the window does next. check_command returns at the
 * first check that fails, so a warning only ever names the earliest problem.
 */
#include "window/command.h"

#include "platform/file_access.h"
#include "selection/window_rules.h"

namespace vx::window {

Verdict check_command(const CommandFields& f) {
    using Then = Verdict::Then;
    auto command = command_of(f.caption);
    if (!command) return {Then::stop, msg::unknown_command()};
    // An empty source is no error: the verdict turns to file selection before the key or target is
    // looked at.
    if (f.source.empty()) return {Then::select_files, std::string(), *command};
    const bool decrypting = is_decrypting(*command);
    if (decrypting) {
        if (auto w = source_warning(f.source)) return {Then::stop, *w, *command};
    }
    if (auto w = key_warning(f.key, !decrypting)) return {Then::focus_key, *w, *command};
    if (f.target.empty()) return {Then::choose_target, msg::no_target(!decrypting), *command};
    // The target conflict check is only for crypting with a selection; sources_go is true for
    // Crypt && Delete and Crypt && Email alone.
    if (!decrypting && f.selection) {
        const bool sources_go =
            *command == Command::crypt_delete || *command == Command::crypt_email;
        if (auto conflict = target_conflict(*f.selection, f.target, sources_go)) {
            return {Then::choose_target, *conflict, *command};
        }
    }
    return {Then::run, std::string(), *command};
}

ProgressCrypting crypting_job(RunOwner& owner, Command command, const std::string& key,
                              bool zipping, const std::string& target) {
    ProgressCrypting job;
    job.owner = &owner;
    job.key = key;
    job.zipping = zipping ? 1 : 0;
    job.target = target;
    // The flags are stored as 1 or 0; a command is one value, so delete_sources and email are
    // never both 1.
    job.delete_sources = command == Command::crypt_delete ? 1 : 0;
    job.email = command == Command::crypt_email ? 1 : 0;
    return job;
}

ProgressDecrypting decrypting_job(RunOwner& owner, Command command, const std::string& source,
                                  const std::string& target, const std::string& key) {
    ProgressDecrypting job;
    job.owner = &owner;
    job.container = source;
    job.target = target;
    job.key = key;
    job.delete_container = command == Command::decrypt_delete ? 1 : 0;
    return job;
}

Aftermath after_crypting(const RunEnd& e, const std::string& target) {
    Aftermath a;
    const bool went_through = !e.failed && !e.cancelled;
    if (went_through) {
        if (e.close_after_run) {
            a.close_window = true;
        } else {
            a.notice = msg::crypted_to(target);
        }
        return a;
    }
    // A declined run removes nothing; a failed or cancelled one asks for the temporary file to go.
    if (e.declined) return a;
    a.remove_temporary = true;
    return a;
}

Aftermath after_decrypting(const RunEnd& e, const std::string& target,
                           const DecryptReport& report) {
    Aftermath a;
    if (e.cancelled) return a;
    if (e.failed) {
        // After a failure the notice is the summary, or empty when decrypt_summary gives none.
        a.notice = decrypt_summary(report, CDirectory(target).path()).value_or("");
        return a;
    }
    if (e.close_after_run) {
        a.close_window = true;
    } else {
        a.notice = msg::decrypted_to(target);
    }
    return a;
}

}  // namespace vx::window
