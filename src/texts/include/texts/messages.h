#pragma once
// Every text Vaultrix shows the user, but the terminal's own, in one place. The wording is the
// product's own, spelling included ("Tagret", "Succesfully"): change none of it. Paths are put in
// single quotes; paragraphs are separated by an empty line ("\r\n\r\n").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::msg {

// Captions.
inline const char* const kWarning = "Warning";
inline const char* const kError = "Error";
inline const char* const kAttention = "Attention";

// Selection.
inline std::string path_not_found(const std::string& p) {
    return "File '" + p + "' cannot be found!\r\n\r\nPlease, check if directory path accessible.";
}
inline std::string not_one_folder() {
    return "All selected files must be from one folder!\r\n\r\nPlease, select files again.";
}
// Every problem of a selection in one message: a line each, then how many more there are.
inline std::string problem_missing(const std::string& p) {
    return "File '" + p + "' cannot be found.";
}
inline std::string problem_unlisted(const std::string& p) {
    return "Directory files '" + p + "' cannot be listed.";
}
inline std::string problem_special(const std::string& p, const std::string& what) {
    return "File '" + p + "' is " + what + ", not a file.";
}
inline std::string problem_unstorable(const std::string& p) {
    return "File '" + p + "': its name cannot be stored in a crypted file.";
}
inline std::string selection_refused(const std::vector<std::string>& lines, std::size_t more) {
    std::string text = "Selected files cannot be crypted!\r\n";
    for (const auto& line : lines) text += "\r\n" + line;
    if (more > 0) text += "\r\n... and " + std::to_string(more) + " more.";
    return text + "\r\n\r\nPlease, select files again.";
}
// The data area a selection needs, against what the format can hold; sizes in bytes.
inline std::string too_large(std::uint64_t needed, std::uint64_t limit) {
    return "Selected files cannot be crypted!\r\n\r\nThey need " + std::to_string(needed) +
           " bytes in a crypted file, which holds at most " + std::to_string(limit) +
           " bytes (4 GiB).\r\n\r\nPlease, select fewer files, or crypt them in parts.";
}

// The crypting run. T is the target container, P an item of the selection.
inline const char* const kPreparing = "Preparing...";
inline std::string target_exists(const std::string& t) {
    return "File '" + t + "' already exists!\r\n\r\nReplace it with new crypted one?";
}
inline std::string old_target_not_deleted(const std::string& t) {
    return "Old file '" + t + "' cannot be deleted!\r\n\r\nTry again?";
}
inline std::string size_unknown(const std::string& p) {
    return "Size of file '" + p +
           "' cannot be determined!\r\n\r\nPlease, check if file exists and accessible.";
}
inline std::string part_not_read(const std::string& p) {
    return "File '" + p +
           "' or its part cannot be read!\r\n\r\nPlease, check if file exists and accessible.";
}
inline std::string not_saved(const std::string& t) {
    return "File '" + t +
           "' or its part cannot be saved!\r\n\r\nPlease, check if directory path accessible.";
}
inline std::string changed_while_crypted(const std::string& p) {
    return "File '" + p +
           "' has changed while it was crypted!\r\n\r\nPlease, crypt it again "
           "once nothing writes to it.";
}
inline std::string critical_error() {
    return "Critical error!\r\n\r\nProbably crypted buffer is too big for Vaultrix.";
}
inline std::string name_not_storable(const std::string& p) {
    return "File '" + p +
           "' cannot be crypted!\r\n\r\nIts name cannot be stored in a crypted file.";
}
inline std::string target_is_source(const std::string& t) {
    return "Crypted file '" + t +
           "' cannot be saved!\r\n\r\nIt is one of the selected "
           "files. Please, select another crypted file.";
}
inline std::string target_inside_source(const std::string& t, const std::string& folder) {
    return "Crypted file '" + t + "' cannot be saved inside '" + folder +
           "'!\r\n\r\nThe selected folder is deleted or emailed away after crypting. Please, "
           "select another crypted file.";
}
inline std::string not_verified(const std::string& t) {
    return "Crypted file '" + t + "' cannot be verified!\r\n\r\nSource files are not deleted.";
}
inline std::string source_not_deleted(const std::string& p) {
    return "Source file '" + p + "' cannot be deleted!\r\n\r\nTry again?";
}
// Where deleting means moving to the trash and the file system has none: said once, and the
// files stay.
inline std::string no_trash(const std::string& p) {
    return "Source file '" + p +
           "' cannot be moved to the trash!\r\n\r\nThere is no trash "
           "where it lies. Source files are kept.";
}
inline std::string mail_library_missing(const std::string& t) {
    return "Crypted file '" + t + "' cannot be emailed!\r\n\r\n'Mapi32.dll' cannot be loaded.";
}
inline std::string mail_function_missing(const std::string& t) {
    return "Crypted file '" + t + "' cannot be emailed!\r\n\r\n'MAPISendMail' cannot be loaded.";
}
inline std::string mail_failed(const std::string& t) {
    return "Crypted file '" + t + "' cannot be emailed!\r\n\r\n'MAPISendMail' returns error.";
}
// Where the mail client takes the attachment only when the mail is sent (xdg-email): the
// container stays. Caption "Attention".
inline std::string mail_handed_over(const std::string& t) {
    return "Crypted file '" + t +
           "' is handed to the mail client!\r\n\r\nIt is kept where it "
           "is: the mail client reads it when the mail is sent. Please, delete it afterwards.";
}

// The decrypting run. CP is the container, TD the target folder (ending in the separator), RP an
// entry's relative path.
inline std::string cannot_decrypt(const std::string& cp, const std::string& why) {
    return "File '" + cp + "' cannot be decrypted!\r\n\r\n" + why;
}
inline const char* const kReenterKey = "\r\n\r\nPlease, re-enter 8-digit decrypting key.";
inline std::string m1_missing(const std::string& cp) {
    return "File '" + cp + "' cannot be found!\r\n\r\nPlease, check if file exists and accessible.";
}
inline std::string m2_unreadable(const std::string& cp) {
    return "File '" + cp + "' cannot be read!\r\n\r\nPlease, check if file exists and accessible.";
}
inline std::string m3_service_row_1(const std::string& cp) {
    return cannot_decrypt(cp, std::string("File damaged (service row check #1 not passed) or "
                                          "decrypting key is invalid.") +
                                  kReenterKey);
}
inline std::string m4_service_row_2(const std::string& cp) {
    return cannot_decrypt(cp, std::string("File damaged (service row check #2 not passed) or "
                                          "decrypting key is invalid.") +
                                  kReenterKey);
}
inline std::string m5_info_check(const std::string& cp) {
    return cannot_decrypt(cp, std::string("File damaged (info row MAC check not passed) or "
                                          "decrypting key is invalid.") +
                                  kReenterKey);
}
inline std::string m6_version(const std::string& cp) {
    return cannot_decrypt(cp,
                          "File version not supported.\r\n\r\nUse latest 'Vaultrix' version "
                          "to decrypt this file.");
}
inline std::string m7_no_entry(const std::string& cp) {
    return cannot_decrypt(cp,
                          std::string("File damaged or decrypting key is invalid.") + kReenterKey);
}
inline std::string m8_target_folder(const std::string& cp, const std::string& td) {
    return cannot_decrypt(cp, "Tagret directory '" + td +
                                  "' cannot be created!\r\n\r\nPlease, check if directory path "
                                  "accessible.");
}
inline std::string m9_folder(const std::string& target) {
    return "Directory '" + target +
           "' cannot be created!\r\n\r\nPlease, check if directory path accessible.";
}
inline std::string m10_exists(const std::string& target) {
    return "File '" + target + "' already exists!\r\n\r\nReplace it with new decrypted one?";
}
inline std::string m11_old_not_deleted(const std::string& target) {
    return "Old file '" + target + "' cannot be deleted!\r\n\r\nTry again?";
}
inline std::string m12_refused(const std::string& target) {
    return "File '" + target + "' not decrypted!\r\n\r\nUser refused.";
}
inline std::string m13_block_unreadable(const std::string& rp, const std::string& cp) {
    return "File or block '" + rp + "' inside '" + cp +
           "' cannot be read and cannot be decrypted!\r\n\r\nPlease, check if file exists and "
           "accessible.\r\n\r\nContinue decryption?";
}
inline std::string m14_unzip(const std::string& rp, const std::string& cp) {
    return "File or block '" + rp + "' inside '" + cp +
           "' cannot be decrypted (unzipping error)!\r\n\r\nFile damaged or decrypting key is "
           "invalid.\r\n\r\nTry to re-enter 8-digit decrypting key.\r\n\r\nContinue decryption?";
}
inline std::string m15_check(const std::string& rp, const std::string& cp) {
    return "File or block '" + rp + "' inside '" + cp +
           "' cannot be decrypted (MAC check not passed)!\r\n\r\nFile damaged or decrypting key "
           "is invalid.\r\n\r\nTry to re-enter 8-digit decrypting key.\r\n\r\nContinue "
           "decryption?";
}
inline std::string m16_not_saved(const std::string& target) { return not_saved(target); }
// After a decrypting run that did not restore everything: what it did and did not restore, the
// first few files by name. Caption "Attention".
inline std::string decrypted_partly(const std::string& td, std::size_t restored,
                                    const std::vector<std::string>& not_restored,
                                    std::size_t more) {
    std::string text = "Decryption process completed to '" + td + "' with problems!\r\n\r\n" +
                       std::to_string(restored) + " file(s) restored, " +
                       std::to_string(not_restored.size() + more) + " not:";
    for (const auto& name : not_restored) text += "\r\n'" + name + "'";
    if (more > 0) text += "\r\n... and " + std::to_string(more) + " more.";
    return text;
}
// The cause when a file holds fewer bytes than were to be read.
inline const char* const kCutOff = "The file ends before the bytes to be read";
// The cause of damage found in an entry itself rather than in its check value.
inline const char* const kDoesNotFit = "Its lengths or its name do not fit the crypted file";
// An entry whose target is the container being decrypted: never written over.
inline std::string over_container(const std::string& target) {
    return "File '" + target +
           "' not decrypted!\r\n\r\nIt is the crypted file being "
           "decrypted.";
}
inline std::string m17_container_not_deleted(const std::string& cp) {
    return source_not_deleted(cp);
}

// The main window's rules: the key check, the container chosen for decrypting, the notices after
// a run. Shown with the caption "Warning", but the two notices ("Attention").
inline std::string no_key(bool crypting) {
    return crypting ? "Please, enter 8-digit crypting key."
                    : "Please, enter 8-digit decrypting key.";
}
inline std::string key_not_8_digit(bool crypting) {
    return std::string(crypting ? "Crypting" : "Decrypting") +
           " key is not 8-digit!\r\n\r\nPlease, re-enter it.";
}
inline std::string source_not_exists(const std::string& source) {
    return "File '" + source + "' not exists!\r\n\r\nPlease, select another file.";
}
inline std::string source_size_unknown(const std::string& source) {
    return "Size of file '" + source +
           "' cannot be determined!\r\n\r\nPlease, select another file.";
}
inline std::string no_target(bool crypting) {
    return crypting ? "Please, select file where to save crypted file."
                    : "Please, select directory where to save decrypted file(s).";
}
inline std::string unknown_command() {
    return "Unknown command!\r\n\r\nPlease, try to restart or reinstall application.";
}
inline std::string crypted_to(const std::string& target) {
    return "Succesfully crypted to '" + target + "'.";
}
inline std::string decrypted_to(const std::string& target) {
    return "Decryption process completed to '" + target + "'.";
}

// The shell hand-off.
// The writer's (shown by the shell extension with no owner and an empty caption).
inline const char* const kCreateFailed = "Could not create file mapping object.";
inline const char* const kMapFailed = "Could not map view of file.";
// A selected path that the blocks cannot carry unchanged.
inline const char* const kUnsuitablePath = "Could not pass the selected paths to Vaultrix.";

// The reader's (owned by the progress dialog, exclamation icon).
inline std::string not_opened(const std::string& name) {
    return "Mapping file object '" + name + "' cannot be opened!";
}
inline std::string not_mapped(const std::string& name) {
    return "Map view of file '" + name + "' cannot be done!";
}
inline std::string unexpected_end(const std::string& name) {
    return "Mapping file object '" + name + "' unexpected end!";
}

// The archiver hand-off. A message is a head naming what failed, then the reason; a failed run of
// the archiver adds what it printed after kDebug.
inline const char* const kTryAgain = "\r\n\r\nTry again?";
inline const char* const kDebug = "\r\n\r\n\r\n\r\nDEBUG:\r\n";
inline const char* const kZipOutOfMemory = "There is not enough memory to zip it.";
inline std::string zip_head(const std::string& name) {
    return "File '" + name + "' or its part cannot be zipped!\r\n\r\n";
}
inline std::string unzip_head(const std::string& name, const std::string& container) {
    return "File or block '" + name + "' inside '" + container + "' cannot be unzipped!\r\n\r\n";
}
inline std::string old_temp_not_deleted(const std::string& file) {
    return "Old temp file '" + file + "' cannot be deleted.";
}
inline std::string temp_not_saved(const std::string& file) {
    return "Temp file '" + file + "' cannot be saved.";
}
inline std::string temp_not_read(const std::string& file) {
    return "Temp file '" + file + "' cannot be read.";
}
inline std::string archiver_runtime_error(const std::string& archiver) {
    return "'" + archiver + "' runtime error.";
}

// The cipher engine, named by its file ("valid.dll"). Caption "Warning".
inline std::string engine_not_found(const std::string& file) {
    return "File '" + file + "' not found";
}
inline std::string engine_error(const std::string& file) { return "Error in '" + file + "'"; }

}  // namespace vx::msg
