// The companion's file rules, in one place: a file read whole within the
// size any known kind can have; a new file written by the never-overwrite
// rule (created new, flushed to the storage, gone again on any failure);
// and convert's pair of outputs, each written whole under no name and then
// named, so that under its name a file is complete or absent. Every failure
// comes back in the words that every command uses, the system's reason last.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "companion/companion_platform.hpp"
#include "formats/bytes.hpp"
#include "examine/output_names.hpp"
#include "examine/result.hpp"

namespace vantel2lumaro::companion {

using examine::Done;
using examine::Failure;
using examine::Result;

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

// Why the name can never be a file of its own on this system ("is a device
// name on this system, no file"); or nothing.
std::optional<std::string> refusal_of(const CompanionPlatform& platform, const std::string& name);

// The whole file, or why not: "cannot be read: No such file or directory".
// "-" is standard input. With `planned`, the facts a batch was planned by:
// a file that is no longer the one they tell of (replaced, cut, grown, a
// folder now) is refused, so that no output is another file's conversion.
Result<LoadedFile> load_file(CompanionPlatform& platform, const std::string& name, const FileFacts* planned = nullptr);

// What a batch plans an input by, without reading it: its facts, or why it
// cannot be read, in load_file's words.
Result<FileFacts> facts_for_reading(CompanionPlatform& platform, const std::string& name);

// Writes `bytes` to a new file `name`: created new (an existing file is
// never touched), flushed to the storage, and deleted again on any failure.
// Why not: "exists already; it is left as it is", "writing failed: No space
// left on device; the file is removed".
Done write_new_file(CompanionPlatform& platform, const std::string& name, Bytes bytes);

// The folders a batch writes into, each opened at its first use and held to
// the end, so that every creation, check and removal of the batch in it goes
// through one handle; and the temporaries other runs left in each, read once.
class Folders {
public:
    explicit Folders(CompanionPlatform& platform) : platform_(platform) {}
    ~Folders();
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    // The folder's handle, or why it cannot be opened.
    Result<FolderHandle> open(const std::string& name);
    // The temporaries that other runs left beside the outputs, by their
    // whole names.
    std::vector<std::string> leftovers_beside(FolderHandle folder, const examine::OutputNames& names);

private:
    struct Open {
        FolderHandle handle;
        // Its temporaries by the name each stands for, once read.
        std::optional<std::unordered_map<std::string, std::vector<std::string>>> temporaries;
    };
    CompanionPlatform& platform_;
    std::unordered_map<std::string, Open> open_;
};

// Whether convert's two outputs can be written into `folder`: no name is a
// device's and nothing stands under either; why not, naming what is there.
Done outputs_are_free(CompanionPlatform& platform, FolderHandle folder, const examine::OutputNames& names);

// convert's two outputs: both written whole under no name in `folder` and
// flushed to the storage, then given their names, the prefix file first,
// and the folder flushed, so that the names last too. Why not, as "NAME:
// what failed", with what is left.
Done write_output_pair(CompanionPlatform& platform, FolderHandle folder, const examine::OutputNames& names,
                       Bytes phone_book, Bytes prefix_file);

}  // namespace vantel2lumaro::companion
