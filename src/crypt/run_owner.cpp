/*
 * Gives the runs their system services: the trash and the mail client are reached through the
 * platform's own calls, one shared instance stands for the operating system, and trash_asking
 * repeats a failed trash move for as long as the user agrees.
 */
#include "crypt/run_owner.h"

#include "platform/error.h"
#include "platform/mail.h"
#include "platform/trash.h"
#include "texts/messages.h"

namespace vx {

fs::Trashed Services::move_to_trash(const std::string& path) { return fs::move_to_trash(path); }

Services::Mail Services::send_mail(const std::string& file, const std::string& subject,
                                   std::uintptr_t parent) {
    switch (mail::send(file, subject, parent)) {
        case mail::Result::sent: return Mail::sent;
        case mail::Result::handed_over: return Mail::handed_over;
        case mail::Result::library_missing: return Mail::library_missing;
        case mail::Result::function_missing: return Mail::function_missing;
        case mail::Result::failed: break;
    }
    return Mail::failed;
}

Services& Services::system() {
    static Services services;
    return services;
}

fs::Trashed trash_asking(Services& services, WorkerContext& context, const std::string& path,
                         const std::string& question) {
    fs::Trashed t;
    // A No ends the loop with t still failed, and that is what the caller gets back.
    while ((t = services.move_to_trash(path)) == fs::Trashed::failed) {
        if (!context.ask_yes(question, msg::kAttention, error::last())) break;
    }
    if (t == fs::Trashed::no_trash) context.warn(msg::no_trash(path));
    return t;
}

}  // namespace vx
