#pragma once
// The decrypting run: checks a container's service rows and info row, then re-creates every
// folder and file it lists under the target folder, block by block, checking each block.
#include <optional>
#include <string>
#include <vector>

#include "crypt/container.h"
#include "crypt/run_owner.h"
#include "worker/context.h"

namespace vx {

struct ProgressDecrypting {
    RunOwner* owner = nullptr;
    std::string container;
    std::string target;
    std::string key;
    std::uint32_t delete_container = 0;
};

// A folder path with the separator at its end.
class CDirectory {
public:
    explicit CDirectory(const std::string& folder);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The run's lists of entry numbers: append at the end, and whether a number is there.
class CArrayOpers {
public:
    void append(const std::string& number) { items_.push_back(number); }
    bool contains(const std::string& number) const;

private:
    std::vector<std::string> items_;
};

// The worker: always returns 1; the outcome is the owner's decrypting failure flag.
//
// A decrypted file is written under a temporary name in its folder and takes its real name only
// once all its blocks are written and checked: an existing file of that name stays as it was
// until then, and a file that was cut off (damage, a full disk, a stop) is never left under its
// real name. The container is read through one handle for the whole run, and never written over.
int decrypting_run(WorkerContext& context, ProgressDecrypting& job);

// The summary after a decrypting run that did not restore every file it came to: how many it did,
// and the first files it did not. None when it never got to the entries or left nothing out.
// 'td' is the target folder as the run names it (with its separator at the end).
std::optional<std::string> decrypt_summary(const DecryptReport& report, const std::string& td);

// What the user is told when a container cannot be opened.
std::string open_failure(ContainerReader::Open outcome, const std::string& container);

// Unzips a compressed payload with 'archiver', its questions asked through 'context';
// 'container' is the name its messages give the container.
ContainerReader::Unzip archiver_unzip(Archiver& archiver, WorkerContext& context,
                                      const std::string& container);
// Unzips in memory, on any thread, asking nothing; a payload of a method only the external
// archiver reads is left to archiver_unzip on the run's thread.
ContainerReader::Unzip memory_unzip();

}  // namespace vx
