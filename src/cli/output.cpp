// Every text vx writes to the terminal lives in this file. How they are worded:
//
// - The texts of the runs, of the main window and of the archiver (texts/messages.h) are the
//   product's own and are shown exactly as they are, spelling included. vx
//   only frames them: the caption and ": " in front ("Warning: ...", "Error: ...",
//   "Attention: ..."), every "\r\n" shown as a line break, the choices after a question.
// - vx's own messages speak like the product's: a sentence that names the file in single quotes
//   and ends in "!" or ".", then, after an empty line, what the user can do. They carry the
//   caption "Warning" (a problem the user can fix) or "Attention" (a notice).
// - Usage problems are one line, "vx: " and the problem in lower case, then the hint to --help.
// - Messages, questions and the status line go to standard error; standard output carries only
//   what was asked for: the help, the version, the list and the verify report.
// - No colours and no escape sequences: the status line is redrawn with a carriage return and
//   spaces, which every terminal and console understands. Control characters in names are shown
//   as "?".
// - Sizes in reports are bytes; the status line gives speeds in MB/s of 1,048,576 bytes, the MB
//   of the runs' own "(10.00 of 25.00 MB)".
// - Where the cause of a failure is known (the system's reason, or what was found), it follows
//   the product's message on a line of its own: "Cause: No space left on device."
#include "cli/output.h"

#include <cstdarg>
#include <cstdio>

namespace vx::cli::text {

namespace {

// Follows every usage problem on a line of its own, after the "vx: " line that usage_error builds.
constexpr const char* kHint = "Try 'vx --help'.";

// The attribute lets GCC and Clang check each call's arguments against the printf format.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    char buf[512];
    va_list args;
    va_start(args, f);
    // Output beyond 511 bytes is cut to fit the buffer; list_row appends the path after
    // formatting, so a long path is not cut.
    std::vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    return buf;
}

// The number of terminal columns a UTF-8 text takes, one per character.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "é", two bytes,
        // counts as one, and a wide character also counts as one.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The first 'n' characters of a UTF-8 text.
std::string first_columns(const std::string& s, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts just before the first byte of character n+1, so no multi-byte character is
            // split; a text of n characters or fewer is returned whole.
            if (seen == n) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
    // Only exactly 1 takes the singular: "0 files", "1 file", "2 files".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Example: "1 folder, 3 files in 4 blocks, 2048 bytes of crypted data".
std::string totals_text(const Totals& t) {
    return plural(t.folders, "folder", "folders") + ", " + plural(t.files, "file", "files") +
           " in " + plural(t.blocks, "block", "blocks") + ", " + plural(t.bytes, "byte", "bytes") +
           " of crypted data";
}

}  // namespace

// --- help -------------------------------------------------------------------------------------

std::string usage() {
    return "vx: Vaultrix on the command line. It packs files and folders into one crypted\n"
           "container (.vx) and re-creates them from it, checking every block.\n"
           "\n"
           "Usage:\n"
           "  vx crypt   [--zip] [--delete-sources | --email] [-o TARGET] [ANSWER] PATH...\n"
           "  vx decrypt [--delete-container] [-o FOLDER] [ANSWER] CONTAINER\n"
           "  vx list    CONTAINER\n"
           "  vx verify  CONTAINER\n"
           "  vx --help | vx COMMAND --help | vx --version\n"
           "\n"
           "Commands:\n"
           "  crypt    crypt every PATH (a folder with everything in it) into one container\n"
           "  decrypt  re-create the folders and files of CONTAINER, checking every block\n"
           "  list     show the entries of CONTAINER\n"
           "  verify   check every row and block of CONTAINER; nothing is written\n"
           "\n"
           "The key:\n"
           "  Eight digits, never an argument (other users can read a program's arguments).\n"
           "  It is read from the first line of --key-file FILE (blanks after it and a\n"
           "  byte-order mark before it do not count), else from the environment variable\n"
           "  VX_KEY, else it is asked on the terminal without being shown: twice to crypt,\n"
           "  and again after a key that is not 8 digits.\n"
           "\n"
           "Options of every command (before or after the command):\n"
           "  --key-file FILE  read the key from the first line of FILE\n"
           "  --quiet          show nothing but warnings and errors\n"
           "\n"
           "ANSWER (crypt and decrypt): --yes, --yes-to-all or --no answers every question\n"
           "  for unattended use. Without one, questions are asked on the terminal; with no\n"
           "  terminal, every question is answered No.\n"
           "\n"
           "Refused before anything is written, every problem named in one message:\n"
           "  - an item that cannot be found or listed, and anything that is not a file or a\n"
           "    folder (a named pipe, a socket, a device): only files and folders are crypted;\n"
           "  - a name that a container cannot store (one with ':' or '\\', say);\n"
           "  - more than a container holds uncompressed (4 GiB of data);\n"
           "  - a target that is one of the sources, or that lies in a folder --delete-sources\n"
           "    or --email takes away.\n"
           "  An item given twice, or inside another selected folder, is crypted once.\n"
           "\n"
           "Exit status: 0 done, 1 the run failed, 2 bad usage, 3 declined (nothing done),\n"
           "  130 stopped by Ctrl-C, 143 by SIGTERM, 129 by SIGHUP.\n";
}

// The help texts end in a newline and do not go through printable; they hold no control character
// other than '\n'.
std::string crypt_help() {
    return "Usage: vx crypt [--zip] [--delete-sources | --email] [-o TARGET] [ANSWER]\n"
           "                PATH...\n"
           "\n"
           "Crypts every PATH into one container; a folder with everything below it. All\n"
           "PATHs must lie in one folder, and be files or folders under names a container\n"
           "can store, 4 GiB at most uncompressed: otherwise every problem is named and\n"
           "nothing is written. A PATH given twice, or inside another, is crypted once.\n"
           "\n"
           "  -o TARGET         the container to write; by default the PATH's name with the\n"
           "                    extension .vx for one PATH, CryptedFiles.vx beside them for\n"
           "                    several\n"
           "  --zip             compress every block with 7-Zip before it is crypted\n"
           "  --delete-sources  afterwards, check the container and move the PATHs to the\n"
           "                    trash (where there is none, they stay, and vx says so)\n"
           "  --email           afterwards, hand the container to the mail client (on\n"
           "                    Linux the mail client reads it later: it stays)\n"
           "  --yes, --yes-to-all, --no\n"
           "                    the answer to every question (such as replacing TARGET)\n"
           "  --key-file FILE   read the key from the first line of FILE (else VX_KEY, else\n"
           "                    the terminal)\n"
           "  --quiet           show nothing but warnings and errors\n"
           "\n"
           "The container is written under a temporary name and takes TARGET's name only\n"
           "when it is complete: an old TARGET stays as it was until then.\n";
}

std::string decrypt_help() {
    return "Usage: vx decrypt [--delete-container] [-o FOLDER] [ANSWER] CONTAINER\n"
           "\n"
           "Re-creates the folders and files of CONTAINER in FOLDER, checking every block.\n"
           "\n"
           "  -o FOLDER           where to put them; by default CONTAINER's folder, or for a\n"
           "                      container made of several items a folder named after it\n"
           "  --delete-container  afterwards, move CONTAINER to the trash when all went well\n"
           "  --yes, --yes-to-all, --no\n"
           "                      the answer to every question (such as replacing a file)\n"
           "  --key-file FILE     read the key from the first line of FILE (else VX_KEY,\n"
           "                      else the terminal)\n"
           "  --quiet             show nothing but warnings and errors\n";
}

std::string list_help() {
    return "Usage: vx list [--key-file FILE] [--quiet] CONTAINER\n"
           "\n"
           "Shows the entries of CONTAINER: number, kind (D folder, F file), payload and\n"
           "block lengths, part mark (1: one of several blocks of a file), compression mark\n"
           "(1: zipped) and relative path. A file of several blocks has one entry per block.\n";
}

std::string verify_help() {
    return "Usage: vx verify [--key-file FILE] [--quiet] CONTAINER\n"
           "\n"
           "Checks every row and every block of CONTAINER against its check values, writing\n"
           "nothing. Shows each damaged entry and the totals; the exit status is 1 when\n"
           "anything is damaged.\n";
}

// VX_VERSION is a macro not defined in this file and must expand to a character string; the text
// ends in a newline because it goes to standard output.
std::string version() { return std::string("vx ") + VX_VERSION + "\n"; }

// The problem goes through printable because it may quote what the user typed, such as an unknown
// option; the two newlines are added after it.
std::string usage_error(const std::string& problem) {
    return "vx: " + printable(problem) + "\n" + kHint + "\n";
}
// These are bare problems, in lower case and without a full stop, for usage_error to frame.
std::string no_command() { return "no command given"; }
std::string unknown_command(const std::string& name) { return "unknown command '" + name + "'"; }
std::string unknown_option(const std::string& option) { return "unknown option '" + option + "'"; }
std::string missing_value(const std::string& option) { return "'" + option + "' needs a value"; }
std::string given_twice(const std::string& option) { return "'" + option + "' given twice"; }
std::string conflicting(const std::string& a, const std::string& b) {
    return "'" + a + "' and '" + b + "' cannot be given together";
}
std::string no_paths() { return "nothing to crypt: no PATH given"; }
std::string empty_path() { return "an empty path was given"; }
std::string one_container() { return "exactly one CONTAINER is needed"; }

// --- the key and the questions --------------------------------------------------------------

std::string key_prompt(bool crypting) {
    // Ends in a space and no newline, so the key is typed on the same line.
    return crypting ? "Enter 8-digit crypting key: " : "Enter 8-digit decrypting key: ";
}

namespace {

std::string cause_line(const std::string& cause) {
    // Without a cause the message stays as it is.
    if (cause.empty()) return std::string();
    const char last = cause.back();
    // A full stop is added unless the cause already ends in '.' or '!': "No space left on device"
    // becomes "Cause: No space left on device.".
    return "\nCause: " + printable(cause) + (last == '.' || last == '!' ? "" : ".");
}

}  // namespace

// Caption and body are filtered together. The line break before the cause and the final newline
// are added after printable, which would turn a lone '\n' into '?'.
std::string message(const std::string& caption, const std::string& body, const std::string& cause) {
    return printable(caption + ": " + body) + cause_line(cause) + "\n";
}

std::string question(const std::string& caption, const std::string& body, const std::string& cause,
                     bool yes_to_all) {
    // Unlike message there is no final newline: the question ends in its choices and a space, so
    // the answer is typed on the same line.
    return printable(caption + ": " + body) + cause_line(cause) + " " + choices(yes_to_all);
}

// The 'a' choice is offered only when yes_to_all is true.
std::string choices(bool yes_to_all) { return yes_to_all ? "[y/a/N] " : "[y/N] "; }

// The chosen letter and a line break, which close a question line.
std::string answered(char choice) { return std::string(1, choice) + "\n"; }

// --- vx's own messages ----------------------------------------------------------------------

std::string key_file_unreadable(const std::string& file) {
    // Through printable, each "\r\n\r\n" becomes an empty line between the problem and what the
    // user can do.
    return "Key file '" + file +
           "' cannot be read!\r\n\r\nPlease, check if file exists and "
           "accessible.";
}
std::string key_again_prompt() { return "Enter it again: "; }
std::string keys_differ() {
    return "The two keys differ!\r\n\r\nPlease, enter the same 8-digit key twice.";
}
// Lower case and without a full stop, like the other key_from texts; cause_line adds the stop when
// such a text is used as a cause.
std::string key_from_file(const std::string& file) {
    return "the key was read from the key file '" + file + "'";
}
std::string key_from_environment() {
    return "the key was taken from the environment variable VX_KEY";
}
std::string key_from_nowhere() {
    return "no key was given (no --key-file, no VX_KEY, and no terminal to ask on)";
}
// Example: 1 gives "1 selected item is in the trash now, ..." and 3 gives "3 selected items are in
// the trash now, ...".
std::string sources_in_trash(std::size_t items) {
    return plural(items, "selected item is", "selected items are") +
           " in the trash now, where they can be restored from.";
}
std::string container_in_trash(const std::string& container) {
    return "Crypted file '" + container + "' is in the trash now, where it can be restored from.";
}
std::string target_is_folder(const std::string& target) {
    return "Crypted file '" + target +
           "' cannot be saved!\r\n\r\nA folder of that name "
           "exists. Please, name the crypted file itself.";
}
// 1 and 15 are the POSIX numbers of SIGHUP and SIGTERM. Any other signal, Ctrl-C's SIGINT
// included, gets the Ctrl-C text.
std::string stopped(int signal) {
    switch (signal) {
        case 1: return "Stopped: the terminal was closed (SIGHUP).";
        case 15: return "Stopped by a request to end (SIGTERM).";
    }
    return "Stopped by the user (Ctrl-C).";
}

// --- list -------------------------------------------------------------------------------------

std::string list_header() {
    // The widths match list_row's, so the columns line up: numbers are right-aligned and Kind is
    // left-aligned.
    return format("%6s %-4s %10s %10s %4s %4s  %s\n", "No", "Kind", "Payload", "Block", "Part",
                  "Zip", "Path");
}

std::string list_row(const std::string& number, const std::string& kind,
                     const std::string& payload_length, const std::string& block_length,
                     const std::string& part_mark, const std::string& compression_mark,
                     const std::string& path) {
    // All fields arrive as texts. The path is appended after format, so the buffer does not bound
    // its length, and the whole row, path included, goes through printable.
    return printable(format("%6s %-4s %10s %10s %4s %4s  ", number.c_str(), kind.c_str(),
                            payload_length.c_str(), block_length.c_str(), part_mark.c_str(),
                            compression_mark.c_str()) +
                     path) +
           "\n";
}

std::string list_summary(const std::string& container, const Totals& t, bool several) {
    // Example: "3 entries in 'a.vx': 0 folders, 2 files in 3 blocks, 4096 bytes of crypted data;
    // made of several items.".
    return printable(plural(t.entries, "entry", "entries") + " in '" + container +
                     "': " + totals_text(t) + (several ? "; made of several items" : "")) +
           ".\n";
}

// --- verify -----------------------------------------------------------------------------------

std::string verifying(std::size_t entry, std::size_t entries, const std::string& path) {
    // Example: "Verifying entry 2 of 5: docs/a.txt".
    return "Verifying entry " + std::to_string(entry) + " of " + std::to_string(entries) + ": " +
           path;
}

std::string damaged_entry(const std::string& number, std::size_t block, std::size_t blocks,
                          const std::string& path, const std::string& reason) {
    std::string where = "Damaged: entry " + number;
    // The block is named only for an entry of several blocks: "Damaged: entry 4, block 2 of 3,
    // 'a.bin': MAC check not passed.".
    if (blocks > 1) where += ", block " + std::to_string(block) + " of " + std::to_string(blocks);
    return printable(where + ", '" + path + "': " + reason) + "\n";
}
// Each reason follows ": " in damaged_entry and ends in its own full stop, so damaged_entry adds
// none.
std::string reason_unsound() { return "its lengths or its name do not fit the container."; }
std::string reason_unreadable() { return "its block cannot be read."; }
std::string reason_unzip() { return "its block cannot be unzipped."; }
std::string reason_check_value() { return "MAC check not passed."; }

// Both texts are whole lines, newline included, and hold only numbers and fixed words.
std::string unused_data(std::uint64_t bytes) {
    return "Damaged: the data area holds " + plural(bytes, "byte", "bytes") +
           " that no entry accounts for.\n";
}
std::string trailing_bytes(std::uint64_t bytes) {
    return "Damaged: " + plural(bytes, "byte follows", "bytes follow") + " the info row.\n";
}

std::string verify_summary(const std::string& container, const Totals& t, std::size_t damaged) {
    // Example: with no damage, "All 3 entries of 'a.vx' are sound: ..."; with one damaged entry,
    // "1 of 3 entries of 'a.vx' is damaged: ...".
    std::string head =
        damaged == 0
            ? "All " + plural(t.entries, "entry", "entries") + " of '" + container + "' are sound"
            : std::to_string(damaged) + " of " + plural(t.entries, "entry", "entries") + " of '" +
                  container + "' " + (damaged == 1 ? "is" : "are") + " damaged";
    return printable(head + ": " + totals_text(t)) + ".\n";
}

// --- the status line ------------------------------------------------------------------------

std::string speed(double bytes_per_second, double seconds_left) {
    // Rounded to the nearest second; a negative estimate is shown as 0:00.
    const long left = seconds_left < 0 ? 0 : static_cast<long>(seconds_left + 0.5);
    // Hours appear only from one hour on: 3725 s gives "1:02:05" and 125 s gives "2:05".
    std::string time = left >= 3600
                           ? format("%ld:%02ld:%02ld", left / 3600, left / 60 % 60, left % 60)
                           : format("%ld:%02ld", left / 60, left % 60);
    // Example: 3145728 bytes per second and 125 s give "3.0 MB/s, 2:05 left".
    return format("%.1f MB/s, ", bytes_per_second / 1048576.0) + time + " left";
}

std::string status_line(int percent, const std::string& speed_text, const std::string& status,
                        int width) {
    constexpr int kBar = 20;
    const int p = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // Clamped to 0..100 first. At 57% the bar fills 57*20/100 = 11 of the 20 cells with '#' and
    // the other 9 with '-'.
    const int filled = p * kBar / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBar - filled), '-') + "] " +
                       format("%3d%%", p);
    if (!speed_text.empty()) line += "  " + speed_text;
    std::string shown = printable(status);
    for (char& c : shown) {
        // printable has already turned each "\r\n" into '\n' and each lone control character into
        // '?'; the status must stay on one line.
        if (c == '\n') c = ' ';
    }
    line += "  " + shown;
    // One column short of the width, so that the cursor never wraps to a new line.
    const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 1;
    // Three columns are kept for "...". At width 80, room is 79 and a longer line is cut to 76
    // characters plus "...". A width of 1 or less leaves room 1 and a 4-column result.
    if (columns(line) > room) line = first_columns(line, room > 3 ? room - 3 : room) + "...";
    return line;
}

// Goes byte by byte: control characters become '?', "\r\n" becomes the one line break, and every
// other byte, UTF-8 included, is kept as it is.
std::string printable(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        // Only the pair becomes a line break; a lone '\r' or '\n' is shown as '?', so texts that
        // must break lines use "\r\n".
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < in.size() &&
                   static_cast<unsigned char>(in[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(in[i + 1]) <= 0x9F) {
            // U+0080 to U+009F are encoded in UTF-8 as 0xC2 followed by a byte from 0x80 to 0x9F;
            // the two bytes become one '?'.
            out += '?';  // a C1 control character, which some terminals obey
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace vx::cli::text
