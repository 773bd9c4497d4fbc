#pragma once
// What the crypting and decrypting runs use of the window that starts them: the selection, its
// flags, the cipher engine and the key layer, and the outcome flags the runs write at their end.
// The Win32 main window and the terminal front end each hold one.
#include <cstdint>
#include <string>

#include <vector>

#include "archive/archiver.h"
#include "crypt/engine.h"
#include "crypt/key_layer.h"
#include "platform/trash.h"
#include "selection/file_list.h"
#include "worker/context.h"

namespace vx {

// What the runs ask of the system beyond files: deleting to the recycle bin and handing a file
// to the mail client. The tests put in their own.
class Services {
public:
    // 'handed_over': the mail client took the request and reads the file later, when the mail
    // is sent, so the file must stay.
    enum class Mail { sent, handed_over, library_missing, function_missing, failed };

    virtual ~Services() = default;
    virtual fs::Trashed move_to_trash(const std::string& path);
    // Opens the mail client's compose window with the file attached and the subject given;
    // 'parent' is the native window that owns it (0 for none).
    virtual Mail send_mail(const std::string& file, const std::string& subject,
                           std::uintptr_t parent);

    // The services of the operating system.
    static Services& system();
};

// Moves 'path' to the trash as a run does: a failure is asked about ('question', caption
// "Attention", with its cause) until it works or the user gives up; a file system without a trash
// is said once ("no_trash"), not asked about.
fs::Trashed trash_asking(Services& services, WorkerContext& context, const std::string& path,
                         const std::string& question);

// What a decrypting run put in place and what not, for the summary after a run that failed.
struct DecryptReport {
    bool entries_walked = false;  // the container opened and its entries were gone through
    std::size_t restored = 0;     // files put in place
    std::vector<std::string> not_restored;  // the files that were not (damaged, refused, not
                                            // saved), by their relative paths, in entry order
};

struct RunOwner {
    FileList file_list;
    std::uint32_t several_entries = 0;
    CipherEngine* engine = nullptr;
    CCodeStr layer;
    Services* services = &Services::system();
    // What blocks are zipped and unzipped with: 7-Zip for the window, in memory for vx.
    Archiver* archiver = &Archiver::external();

    // 0 when the run did what was asked, 1 when it failed (or, decrypting, was stopped or
    // refused something). A crypting run the user declined (No to "Replace") writes nothing and
    // leaves the flag 1 with 'crypting_declined' set, so nobody reads it as a finished container.
    std::uint32_t crypting_failed = 0;
    std::uint32_t crypting_declined = 0;
    std::uint32_t decrypting_failed = 0;
    DecryptReport decrypt_report;
    // The file a run is writing under its temporary name (a container, or a decrypted file);
    // empty when none. A run ended by force leaves it, and the window removes it.
    std::string temporary;
};

}  // namespace vx
