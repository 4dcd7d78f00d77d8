// SystemCompanionPlatform on POSIX systems: the calls only the companion makes.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/companion_system_platform.hpp"
#include "system/created_outputs.hpp"
#include "system/posix_calls.hpp"

namespace vantel2lumaro {

using namespace posix;
using companion::EntryType;
using companion::Naming;
using companion::StreamWrite;

namespace {

// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

// The last failure had no errno of its own: every temporary name beside the
// output was taken.
constexpr int every_temporary_name_taken = -1;

// Takes a free slot for `name` in `folder` as the output `file` with
// `identity`. The caller holds the interrupting signals.
bool register_output(int folder, std::string_view name, FileHandle file, const FileIdentity& identity) {
    CreatedOutput* const output = created_outputs.free_slot();
    if (output == nullptr || !output->name.assign(FileName(name))) return false;
    output->folder = folder;
    output->identity = identity;
    output->handle = file;
    output->active = 1;
    return true;
}

// The errors by which a file system says that it holds no file without a
// name, or has no hard links, or no rename that never replaces.
bool is_not_supported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EPERM || error == ENOSYS ||
           error == EMLINK;
}

}  // namespace

// COLUMNS, where it is set to a width, wins over what the terminal says, as
// in the shell's own tools.
std::optional<std::size_t> SystemCompanionPlatform::terminal_width() const {
    if (::isatty(standard_output_stream) != 1) {
        return std::nullopt;
    }
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long width = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && width > 0 && width < 10000) return static_cast<std::size_t>(width);
    }
    struct winsize size {};
    if (::ioctl(standard_output_stream, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return 80;
    }
    return size.ws_col;
}

std::string_view SystemCompanionPlatform::text_line_end() const {
    return "\n";
}

const char* SystemCompanionPlatform::error_reason() const {
    if (last_error_ == every_temporary_name_taken) return "every temporary name beside it is taken";
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

// A device here has a path of its own (/dev/null), which a name must give,
// and a colon is a character like any other.
companion::NameProblem SystemCompanionPlatform::problem_with_name(const FileName&) const {
    return companion::NameProblem::none;
}

// A pipe or a device is read as far as it goes (`what <(cat book.fon)`): the
// reader stops at the size of the largest file of these formats.
companion::OpenedAs SystemCompanionPlatform::opened_as(FileHandle) {
    return companion::OpenedAs::file;
}

// The shell has expanded the wildcards; a `*` left is a character of a name.
std::optional<std::vector<std::string>> SystemCompanionPlatform::files_matching(const std::string&) {
    return std::nullopt;
}

bool SystemCompanionPlatform::same_name(std::string_view a, std::string_view b) const {
    return a == b;
}

bool SystemCompanionPlatform::is_folder(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    return path.fits() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A write the system completes only in part is made again for the rest: a
// file-size limit or a full disk then answers with its own reason (EFBIG,
// ENOSPC), which is the one told.
bool SystemCompanionPlatform::write_block(FileHandle file, Bytes bytes) {
    while (!bytes.empty()) {
        const ssize_t written = retry_on_interrupt([&] { return ::write(file, bytes.data(), bytes.size()); });
        if (written < 0) {
            last_error_ = errno;
            return false;
        }
        if (written == 0) {
            last_error_ = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

void SystemCompanionPlatform::keep(FileHandle file) {
    const InterruptsHeld held;
    if (CreatedOutput* const output = created_outputs.open_as(file)) {
        output->active = 0;
    }
}

// A file of create_unnamed that never got its name goes: one without a name
// goes by itself, a temporary name is deleted.
bool SystemCompanionPlatform::close(FileHandle file) {
    if (UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file)) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_outputs.open_as(file);
            output != nullptr && unnamed->has_temporary_name) {
            const InterruptsHeld held;
            unlink_if_same(output->folder, output->name.c_str(), output->identity);
            output->active = 0;
        }
    }
    return SystemPlatform::close(file);
}

std::optional<companion::FolderHandle> SystemCompanionPlatform::open_folder(const FileName& name) {
    const PathText path(name);
    if (!path.fits()) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    const int fd =
        retry_on_interrupt([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    return fd;
}

void SystemCompanionPlatform::close_folder(companion::FolderHandle folder) {
    ::close(folder);
}

bool SystemCompanionPlatform::still_names(companion::FolderHandle folder, const FileName& name) {
    const PathText path(name);
    struct stat opened {};
    struct stat named {};
    return path.fits() && ::fstat(folder, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           identity_of(opened) == identity_of(named);
}

EntryType SystemCompanionPlatform::entry_in(companion::FolderHandle folder, std::string_view leaf) {
    const PathText name{FileName(leaf)};
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Something that cannot be looked at is there all the same.
        return errno == ENOENT ? EntryType::nothing : EntryType::other;
    }
    if (S_ISREG(status.st_mode)) return EntryType::file;
    if (S_ISDIR(status.st_mode)) return EntryType::folder;
    if (S_ISLNK(status.st_mode)) return EntryType::link;
    return EntryType::other;
}

std::vector<std::string> SystemCompanionPlatform::leftover_temporaries(companion::FolderHandle folder,
                                                                       std::string_view leaf) {
    std::vector<std::string> names;
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const listing = own < 0 ? nullptr : ::fdopendir(own);
    if (listing == nullptr) {
        if (own >= 0) ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (is_temporary_of(entry->d_name, leaf)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

std::optional<FileHandle> SystemCompanionPlatform::create_unnamed(companion::FolderHandle folder,
                                                                  std::string_view leaf) {
    UnnamedOutput* const unnamed = unnamed_outputs.of(-1);
    if (unnamed == nullptr || !unnamed->final_name.assign(FileName(leaf))) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    unnamed->folder = folder;
#ifdef O_TMPFILE
    const int fd = retry_on_interrupt([&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd >= 0) {
        unnamed->handle = fd;
        unnamed->has_temporary_name = false;
        return fd;
    }
    if (!is_not_supported(errno)) {
        last_error_ = errno;
        return std::nullopt;
    }
#endif
    // This file system holds no file without a name: a temporary one beside
    // the final name, which says whose and what it is, made new as
    // create_new makes a file, so that an interrupt deletes it.
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        CreatedOutput* const slot = created_outputs.free_slot();
        if (slot == nullptr || !temporary_name(leaf, static_cast<unsigned long>(::getpid()), attempt, slot->name)) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        const InterruptsHeld held;
        const int file = retry_on_interrupt([&] {
            return ::openat(folder, slot->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        });
        if (file < 0) {
            if (errno == EEXIST) continue;
            last_error_ = errno;
            return std::nullopt;
        }
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            last_error_ = errno;
            ::close(file);
            ::unlinkat(folder, slot->name.c_str(), 0);
            return std::nullopt;
        }
        slot->folder = folder;
        slot->identity = identity_of(status);
        slot->handle = file;
        slot->active = 1;
        unnamed->handle = file;
        unnamed->has_temporary_name = true;
        return file;
    }
    last_error_ = every_temporary_name_taken;
    return std::nullopt;
}

// A file without a name gets one by a link; one with a temporary name by a
// link, or where the file system has no hard links (FAT, exFAT, some shares)
// by a rename that never replaces. Neither ever takes the place of a file.
Naming SystemCompanionPlatform::give_name(FileHandle file) {
    UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
    if (unnamed == nullptr) {
        last_error_ = EBADF;
        return Naming::failed;
    }
    const int folder = unnamed->folder;
    const char* const final_name = unnamed->final_name.c_str();
    const auto failure = [&] {
        last_error_ = errno;
        return errno == EEXIST ? Naming::exists : Naming::failed;
    };
    // From the moment the name exists an interrupt must find it in its slot.
    const InterruptsHeld held;
    if (unnamed->has_temporary_name) {
        CreatedOutput* const output = created_outputs.open_as(file);
        if (output == nullptr) {
            last_error_ = EBADF;
            return Naming::failed;
        }
        if (::linkat(folder, output->name.c_str(), folder, final_name, 0) == 0) {
            // The slot names the file by its final name from now on, and the
            // temporary name goes.
            const PathText temporary = output->name;
            output->name.assign(FileName(unnamed->final_name.view()));
            ::unlinkat(folder, temporary.c_str(), 0);
        } else if (errno != EEXIST && is_not_supported(errno)) {
            if (::renameat2(folder, output->name.c_str(), folder, final_name, RENAME_NOREPLACE) != 0) {
                return failure();
            }
            output->name.assign(FileName(unnamed->final_name.view()));
        } else {
            return failure();
        }
    } else {
        // Through /proc, or where there is no /proc through the descriptor
        // itself (which asks for a privilege).
        std::array<char, 32> own{};
        std::snprintf(own.data(), own.size(), "/proc/self/fd/%d", file);
        int linked = ::linkat(AT_FDCWD, own.data(), folder, final_name, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            linked = ::linkat(file, "", folder, final_name, AT_EMPTY_PATH);
        }
        struct stat status {};
        if (linked != 0 || ::fstat(file, &status) != 0) return failure();
        if (!register_output(folder, unnamed->final_name.view(), file, identity_of(status))) {
            ::unlinkat(folder, final_name, 0);
            last_error_ = EMFILE;
            return Naming::failed;
        }
    }
    unnamed->handle = -1;
    return Naming::named;
}

bool SystemCompanionPlatform::remove_named(FileHandle file) {
    const InterruptsHeld held;
    CreatedOutput* const output = created_outputs.open_as(file);
    if (output == nullptr) return true;
    const bool removed = unlink_if_same(output->folder, output->name.c_str(), output->identity);
    if (!removed) last_error_ = errno;
    output->active = 0;
    return removed;
}

// Some file systems take no flush of a folder (EINVAL): there the names are
// as lasting as the system makes them.
bool SystemCompanionPlatform::sync_folder(companion::FolderHandle folder) {
    if (retry_on_interrupt([&] { return ::fsync(folder); }) == 0 || errno == EINVAL || errno == EBADF) return true;
    last_error_ = errno;
    return false;
}

}  // namespace vantel2lumaro
