#pragma once
// The memory libgcrypt works in, handed to it by the engine. Small requests are malloc's. A large
// one (the key derivation's 256 MiB work area) gets pages of its own, which the kernel is asked to
// back with huge pages where it can: faulting 256 MiB in as 65,536 small pages took about a fifth
// of the derivation's time. Where there are no such pages, large requests are malloc's too.
#include <cstddef>

namespace valid::work_memory {

// Requests of at least this many bytes get pages of their own.
constexpr std::size_t kLarge = std::size_t(16) << 20;

void* allocate(std::size_t n);
void* reallocate(void* p, std::size_t n);
void release(void* p);

// Makes libgcrypt use the functions above where they add something. Only before libgcrypt's
// initialization is finished.
void install();

}  // namespace valid::work_memory
