#pragma once
// The command button: the checks that come before a run, in the order the user meets them, the
// job records the runs are given, and what the window does once a run is over.
#include <optional>
#include <string>

#include "crypt/crypting_run.h"
#include "crypt/decrypting_run.h"
#include "window/mode.h"

namespace vx::window {

// What the window reads when the command button is pressed.
struct CommandFields {
    std::string caption;  // cb_Crypt
    std::string source;   // tb_File
    std::string key;      // tb_Key
    std::string target;   // tb_Result
    // The selection a crypting command crypts (the window's file list); none for decrypting.
    const FileList* selection = nullptr;
};

struct Verdict {
    enum class Then {
        run,            // every check passed: run 'command'
        select_files,   // nothing selected: the Select button's file selection instead
        stop,           // after the warning, nothing more
        focus_key,      // after the warning, the key box takes the focus
        choose_target,  // after the warning, the target chooser opens ("Change")
    };
    Then then = Then::stop;
    std::string warning;  // shown first (caption "Warning", owned by the window); empty for none
    Command command = Command::crypt;
};

// The checks, in order: a caption that is no command; nothing selected; for decrypting, a
// container that is missing or whose size cannot be determined; an empty key; a key that is not
// 8 digits; an empty target; for crypting, a target that is one of the selected files or, when
// the sources go afterwards, lies in a selected folder (then the target chooser opens).
Verdict check_command(const CommandFields& fields);

// The progress dialogs' titles ("Derypting" is the product's own spelling).
inline constexpr const char* kCryptingTitle = "Crypting progress";
inline constexpr const char* kDecryptingTitle = "Derypting progress";
inline constexpr const char* kSelectingTitle = "Selecting progress";

ProgressCrypting crypting_job(RunOwner& owner, Command command, const std::string& key,
                              bool zipping, const std::string& target);
ProgressDecrypting decrypting_job(RunOwner& owner, Command command, const std::string& source,
                                  const std::string& target, const std::string& key);

// How a run ended, as the window sees it once the worker is gone.
struct RunEnd {
    bool failed = false;     // the run's failure flag
    bool declined = false;   // crypting: the user said No to replacing the target
    bool cancelled = false;  // the progress dialog's stop flag
    bool close_after_run = false;
};

// What the window does next.
struct Aftermath {
    bool close_window = false;      // a shell request that went through: the program ends
    std::string notice;             // a completion notice ("Attention", information icon)
    bool remove_temporary = false;  // what a stopped or failed crypting run may have left
};

// A crypting run. The window closes only after a run that neither failed nor was cancelled. A
// run that failed or was cancelled may leave its temporary file (when it was ended by force),
// and that goes; the target never does: a run gives its container the target's name only once it
// is complete (and checked, before sources are deleted), so whatever stands there is either the
// user's own file or a whole container. A declined run changes nothing and shows nothing.
Aftermath after_crypting(const RunEnd& end, const std::string& target);

// A decrypting run: the completion notice only after a run that did not fail and was not
// cancelled. After one that failed among its entries, the summary of what it restored and what
// not takes its place (the run has shown its own messages before).
Aftermath after_decrypting(const RunEnd& end, const std::string& target,
                           const DecryptReport& report = DecryptReport());

}  // namespace vx::window
