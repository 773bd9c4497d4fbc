/*
 * Fills the window's file list on the worker thread from one of four request kinds, then decides
 * on the window's side whether that selection stands. selecting_worker writes items and problems
 * into the job record and the selection flags into the WindowState; selection_stands reads them
 * afterwards and empties the file list on every refusal.
 */
#include "window/selecting_worker.h"

#include "handoff/reader.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "selection/file_list.h"
#include "texts/messages.h"

namespace vx::window {

int selecting_worker(WorkerContext& context, ProgressSelecting& job) {
    WindowState& w = *job.window;
    switch (job.kind) {
        case RequestKind::dropped_files:
        case RequestKind::dialog_selection: {
            // A null paths pointer is treated as an empty list.
            job.items =
                select_paths(w.file_list, context,
                             job.paths ? *job.paths : std::vector<std::string>(), job.problems);
            w.close_after_run = 0;
            w.several_entries = job.items.size() > 1 ? 1 : 0;
            return 1;
        }
        case RequestKind::single_path:
            // items holds the text as given, whatever add_path records about it.
            job.items = {job.text};
            add_path(w.file_list, context, job.text, true, job.problems);
            w.several_entries = 0;
            w.close_after_run = 0;
            return 1;
        case RequestKind::handoff_list: {
            handoff::ListResult r = handoff::read_list(job.text, context);
            if (r.ok) {
                select_paths(w.file_list, context, r.paths, job.problems);
            } else {
                // On a failed read the list is emptied, yet the entry fields are still copied from
                // the result and 0 is returned.
                w.file_list.clear();
            }
            w.first_entry = r.first_entry;
            w.entry_count = static_cast<std::uint32_t>(r.entry_count);
            w.several_entries = r.several_entries ? 1 : 0;
            w.close_after_run = r.close_after_run ? 1 : 0;
            return r.ok ? 1 : 0;
        }
    }
    return 1;
}

bool selection_stands(WindowState& state, const ProgressSelecting& job, bool cancelled,
                      bool crypting, WorkerContext& boxes) {
    auto refused = [&] {
        state.file_list.clear();
        return false;
    };
    if (cancelled) return refused();
    // The same-folder rule shows its own warning through boxes, and is skipped for an empty list.
    if (!state.file_list.empty() && !same_folder_rule(state.file_list, boxes)) return refused();
    if (auto refusal = selection_refusal(state.file_list, job.problems, crypting)) {
        boxes.ask({*refusal, msg::kWarning, mb::kWarning, Owner::main_window});
        return refused();
    }
    // Emptiness is checked last, so a selection with problems gets its warning before it is
    // refused.
    if (state.file_list.empty()) return refused();
    return true;
}

bool crypting_for(const std::vector<std::string>& paths) {
    return !(paths.size() == 1 && path::extension(paths.front()) == ".vx");
}

std::string open_dialog_folder(const std::string& file_text) { return path::folder(file_text); }

std::string browse_start(const std::string& target) {
    for (std::string f = path::remove_trailing_separator(target); !f.empty();) {
        if (fs::is_directory(f)) return f;
        const std::string up = path::remove_trailing_separator(path::folder(f));
        // The climb stops when going up no longer changes the path or leaves it empty, so a target
        // with no existing folder above it gives an empty string.
        if (up == f) break;
        f = up;
    }
    return std::string();
}

ModeRequest empty_mode() { return ModeRequest(); }

ModeRequest mode_for_paths(const std::vector<std::string>& paths) {
    ModeRequest m;
    if (paths.empty()) return m;
    m.path = paths.front();
    m.count = paths.size();
    m.crypting = crypting_for(paths);
    return m;
}

ModeRequest mode_for_command_line(const WindowState& state, bool handoff, const std::string& text,
                                  bool crypting, int variant) {
    ModeRequest m;
    if (handoff) {
        m.path = state.first_entry;
        m.count = state.entry_count;
        m.crypting = crypting;
        m.variant = variant;
    } else {
        m.path = text;
        m.count = 1;
        // A plain command-line path always opens in decrypting mode with one item, whatever
        // crypting says.
        m.crypting = false;
    }
    return m;
}

}  // namespace vx::window
