#pragma once
// An open file with 64-bit offsets; closed when the object goes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace vx {

class File {
public:
    enum class Access {
        read_shared,      // reading; others may read too
        write_exclusive,  // writing; nobody else may open it meanwhile (where the system can say
                          // so)
        read_any,         // reading whatever the name leads to, a pipe too (which may wait for a
                          // writer): for a key the user hands over that way
    };
    enum class Disposition {
        open_existing,
        create_always,
        open_always,
        create_new,  // only when nothing by that name exists: never touches an existing file
    };
    enum class Origin { begin, current, end };
    // Who may read a file this call creates: as usual, or (POSIX) its owner alone.
    enum class Privacy { usual, owner_only };

    File() = default;
    ~File() { close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a regular file: never a folder, and, but with read_any, never a pipe, socket or
    // device (refused at once, without waiting for the other end of a pipe).
    bool open(const std::string& path, Access access, Disposition disposition,
              Privacy privacy = Privacy::usual);
    bool is_open() const;
    void close();

    bool seek(std::int64_t offset, Origin origin);
    // Reads up to n bytes, as many as there are; false on an error.
    bool read(void* data, std::size_t n, std::size_t& got);
    // Reads up to n bytes at a 64-bit offset from the start without moving the file pointer, so
    // that two threads may read one file; false on an error.
    bool read_at(std::uint64_t offset, void* data, std::size_t n, std::size_t& got);
    // Writes n bytes; false unless all were written.
    bool write(const void* data, std::size_t n);
    std::optional<std::uint64_t> size() const;
    // Hands everything written to the disk itself, so that it survives a power cut.
    bool sync();
    // The open file's identity, whatever name it has now.
    std::optional<fs::FileId> identity() const;

private:
    std::intptr_t handle_ = -1;  // a HANDLE or a file descriptor; -1 when closed
};

}  // namespace vx
