// The companion's file work: a file read whole within the size any known
// kind can have, and new files written by the never-overwrite rule (created
// new, flushed to the storage, gone again on any failure). Each failure is
// told to the report under the file's name.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "companion/report.hpp"
#include "formats/bytes.hpp"
#include "run/platform.hpp"

namespace vantel2lumaro::companion {

// Leaves the bytes that a resize adds uninitialised: a file's buffer is
// read into right away, so clearing it first would only cost a pass over it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

struct LoadedFile {
    std::string name;
    std::vector<Byte, UninitialisedAllocator<Byte>> bytes;
};

// The whole file, or why not, in words that every command uses: "cannot be
// read: No such file or directory" (the system's reason last). "-" is
// standard input.
struct Loaded {
    std::optional<LoadedFile> file;
    std::string failure;
};
Loaded load_file(Platform& platform, const std::string& name);

// The whole file, or nothing with "NAME: why" told to `report`.
std::optional<LoadedFile> load(Platform& platform, const std::string& name, Report& report);

// Creates `name` new and writes `bytes` to it, flushed to the storage.
// Nothing when it worked; else why not ("cannot be created: Permission
// denied", "exists already (another run?)", "writing failed: No space left
// on device"). `created` tells whether the file exists, still this run's:
// the caller keeps or removes it.
std::optional<std::string> write_created(Platform& platform, const std::string& name, Bytes bytes, bool& created);

// Writes `bytes` to a new file `name`: created new (an existing file is
// never touched), flushed to the storage, and deleted again on any failure.
bool write_new_file(Platform& platform, const std::string& name, Bytes bytes, Report& report);

// Writes `bytes` to a new file without a name yet (create_unnamed), flushed
// to the storage, left open in `handle` for give_name; why not, where it
// failed.
std::optional<std::string> write_unnamed(Platform& platform, const std::string& name, Bytes bytes,
                                         std::optional<FileHandle>& handle);

// ": REASON" for a message, from the platform's last failure, or "" where
// the system gave none.
std::string with_reason(const Platform& platform);

}  // namespace vantel2lumaro::companion
