/*
 * Turns the shared blocks of a hand-off back into a list of paths. read_block decodes one block's
 * UTF-16 text into lines, and read_list follows each block's closing chain line to the next block.
 * Every problem is reported to the worker context as a warning owned by the progress dialog. An
 * unreadable block only shortens the list; a malformed chain discards it.
 */
#include "handoff/reader.h"

#include <set>

#include "handoff/format.h"
#include "handoff/utf16.h"
#include "platform/shared_memory.h"
#include "platform/text.h"
#include "texts/messages.h"

namespace vx::handoff {

namespace {

void warn(WorkerContext& context, const std::string& text, const char* caption) {
    context.ask({text, caption, mb::kWarning, Owner::progress_dialog});
}

}  // namespace

std::vector<std::string> read_block(const std::string& name, WorkerContext& context) {
    SharedMemory block;
    switch (block.open(name)) {
        case SharedMemory::Opened::opened: break;
        case SharedMemory::Opened::open_failed:
            warn(context, msg::not_opened(name), msg::kWarning);
            return {};
        case SharedMemory::Opened::map_failed:
            warn(context, msg::not_mapped(name), msg::kWarning);
            return {};
    }
    // The text ends at the first zero unit, or at the block's end when it has none.
    const std::uint8_t* bytes = block.data();
    std::u16string units;
    units.reserve(kBlockUnits);
    for (std::size_t i = 0; i < kBlockUnits; ++i) {
        // Units are stored low byte first: the bytes 0x41 0x00 give u'A'.
        const auto u = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    // The units are already copied out of the mapping, so the block can be closed before decoding.
    block.close();
    return split_lines(to_utf8(units));
}

ListResult read_list(const std::string& first_block, WorkerContext& context) {
    // Shows the error, then returns a default ListResult, so the caller gets ok false and no
    // paths.
    auto unexpected_end = [&](const std::string& name) {
        warn(context, msg::unexpected_end(name), msg::kError);
        return ListResult();
    };

    ListResult result;
    std::vector<std::string> lines = read_block(first_block, context);
    if (!lines.empty()) {
        if (is_chain_line(lines.front())) return unexpected_end(first_block);
        result.first_entry = lines.front();
    }

    // Blocks get fresh names; one named again would lead round in a circle for ever.
    std::set<std::string> read{first_block};
    std::vector<std::string>& paths = result.paths;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!is_chain_line(lines[i])) {
            paths.push_back(lines[i]);
            ++i;
            continue;
        }
        const std::string next = lines[i].substr(kChainMarkerUnits);
        // A chain line is valid only as its block's last line, and the insert fails for a name
        // already seen, which stops a loop. For the lines "a", "b", then a chain to X, a and b are
        // collected and X is read next.
        if (i + 1 != lines.size() || !read.insert(next).second) return unexpected_end(next);
        lines = read_block(next, context);  // and on from its first line
        i = 0;
    }

    result.ok = true;
    result.entry_count = paths.size();
    result.several_entries = paths.size() > 1;
    result.close_after_run = true;
    return result;
}

}  // namespace vx::handoff
