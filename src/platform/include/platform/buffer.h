#pragma once
// Byte buffers: a size and the bytes. Growing a buffer leaves the new bytes as they come: a block
// buffer is always read, decrypted or expanded into whole, so zeroing it first (10 MiB a block)
// would only cost time. Where zeros are wanted they are asked for (resize(n, 0), Buffer(n, 0)).
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx {

// An allocator whose value-less construct() leaves the value as it comes (default-initialised).
template <typename T>
struct DefaultInit : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInit<U>;
    };
    DefaultInit() noexcept = default;
    template <typename U>
    DefaultInit(const DefaultInit<U>&) noexcept {}

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using Buffer = std::vector<std::uint8_t, DefaultInit<std::uint8_t>>;

}  // namespace vx
