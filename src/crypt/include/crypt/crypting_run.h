#pragma once
// The crypting run: writes every entry of the owner's file list into one container at the
// target, then deletes the sources or hands the container to the mail client.
#include <string>

#include "crypt/run_owner.h"
#include "worker/context.h"

namespace vx {

struct ProgressCrypting {
    RunOwner* owner = nullptr;
    std::string key;
    std::uint32_t zipping = 0;
    std::string target;
    std::uint32_t delete_sources = 0;
    std::uint32_t email = 0;
};

// The worker: always returns 1; the outcome is in the owner's crypting flags.
//
// The container is written under a temporary name beside the target and takes the target's name
// only when it is complete (and, before sources are deleted, read back and checked): an old file
// of that name stays as it was until then, and a run that fails or stops leaves nothing.
int crypting_run(WorkerContext& context, ProgressCrypting& job);

}  // namespace vx
