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

// The whole file, or nothing with the reason told to `report`. "-" is
// standard input.
std::optional<LoadedFile> load(FileSystem& files, const std::string& name, Report& report);

// Creates `name` new and writes `bytes` to it, flushed to the storage. False
// on any failure; `created` tells whether the file exists, still this run's.
// The caller keeps or removes it.
bool write_created(FileSystem& files, const std::string& name, Bytes bytes, bool& created);

// Writes `bytes` to a new file `name`: created new (an existing file is
// never touched), flushed to the storage, and deleted again on any failure.
bool write_new_file(FileSystem& files, const std::string& name, Bytes bytes, Report& report);

}  // namespace vantel2lumaro::companion
