// SystemCompanionPlatform on POSIX systems: the calls only the companion makes.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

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

// Every look at the outputs' slots and every change to them: with the
// interrupting signals held, so that their handler finds the slots whole,
// and under one lock, which the threads that write a batch at once take in
// turn, and the thread that takes their interrupts before it deletes.
std::mutex outputs_mutex;

class OutputsHeld {
public:
    OutputsHeld() : lock_(outputs_mutex) {}

private:
    InterruptsHeld held_;
    std::lock_guard<std::mutex> lock_;
};

// The interrupts that a batch's threads hold off and its main thread takes,
// and what was held before. A signal that the program was started with
// ignored (nohup's SIGHUP, a background job's SIGINT) stays ignored: it is
// neither held nor taken, since sigtimedwait would take it all the same.
sigset_t batch_interrupts() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : interrupting_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaddset(&set, signal);
    }
    return set;
}
sigset_t held_before_batch;

// Takes a free slot for `name` in `folder` as the output `file` with
// `identity`. The caller holds the outputs.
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

std::string SystemCompanionPlatform::name_key(std::string_view name) const {
    return std::string(name);
}

namespace {

companion::FileFacts facts_from(const struct stat& status) {
    const companion::EntryType type = S_ISREG(status.st_mode)   ? companion::EntryType::file
                                      : S_ISDIR(status.st_mode) ? companion::EntryType::folder
                                                                : companion::EntryType::other;
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), type};
}

}  // namespace

std::optional<companion::FileFacts> SystemCompanionPlatform::facts_of(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    if (!path.fits()) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    if (::stat(path.c_str(), &status) != 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    return facts_from(status);
}

std::optional<companion::FileFacts> SystemCompanionPlatform::facts_of_open(FileHandle file) {
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    return facts_from(status);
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

void SystemCompanionPlatform::keep(std::span<const FileHandle> files) {
    const OutputsHeld held;
    for (const FileHandle file : files) {
        if (CreatedOutput* const output = created_outputs.open_as(file)) output->active = 0;
    }
}

// A file of create_unnamed that never got its name goes: one without a name
// goes by itself, a temporary name is deleted.
bool SystemCompanionPlatform::close(FileHandle file) {
    const OutputsHeld held;
    if (UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file)) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_outputs.open_as(file);
            output != nullptr && unnamed->has_temporary_name) {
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

std::vector<companion::Temporary> SystemCompanionPlatform::temporaries_in(companion::FolderHandle folder) {
    std::vector<companion::Temporary> found;
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const listing = own < 0 ? nullptr : ::fdopendir(own);
    if (listing == nullptr) {
        if (own >= 0) ::close(own);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        const std::string_view leaf = final_name_of_temporary(name);
        if (!leaf.empty()) found.push_back({std::string(name), std::string(leaf)});
    }
    ::closedir(listing);
    return found;
}

// The outputs' lock is held only while a slot is taken, filled or given up,
// and while a name is made: the threads of a batch write and flush their
// files at the same time.
std::optional<FileHandle> SystemCompanionPlatform::create_unnamed(companion::FolderHandle folder,
                                                                  std::string_view leaf) {
    UnnamedOutput* unnamed = nullptr;
    {
        const OutputsHeld held;
        unnamed = unnamed_outputs.of(-1);
        if (unnamed == nullptr || !unnamed->final_name.assign(FileName(leaf))) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        unnamed->folder = folder;
        unnamed->handle = UnnamedOutput::claimed;
    }
    const auto given_up = [&](int error) {
        const OutputsHeld held;
        unnamed->handle = -1;
        last_error_ = error;
        return std::nullopt;
    };
#ifdef O_TMPFILE
    const int fd = retry_on_interrupt([&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd >= 0) {
        const OutputsHeld held;
        unnamed->handle = fd;
        unnamed->has_temporary_name = false;
        return fd;
    }
    if (!is_not_supported(errno)) return given_up(errno);
#endif
    // This file system holds no file without a name: a temporary one beside
    // the final name, which says whose and what it is, made new as
    // create_new makes a file, so that an interrupt deletes it; its slot is
    // filled while the file is made.
    const OutputsHeld held;
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        CreatedOutput* const slot = created_outputs.free_slot();
        if (slot == nullptr || !temporary_name(leaf, static_cast<unsigned long>(::getpid()), attempt, slot->name)) {
            unnamed->handle = -1;
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        const int file = retry_on_interrupt([&] {
            return ::openat(folder, slot->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        });
        if (file < 0) {
            if (errno == EEXIST) continue;
            unnamed->handle = -1;
            last_error_ = errno;
            return std::nullopt;
        }
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            last_error_ = errno;
            ::close(file);
            ::unlinkat(folder, slot->name.c_str(), 0);
            unnamed->handle = -1;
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
    unnamed->handle = -1;
    last_error_ = every_temporary_name_taken;
    return std::nullopt;
}

// A file without a name gets one by a link; one with a temporary name by a
// link, or where the file system has no hard links (FAT, exFAT, some shares)
// by a rename that never replaces. Neither ever takes the place of a file.
Naming SystemCompanionPlatform::give_name(FileHandle file) {
    UnnamedOutput* unnamed = nullptr;
    bool temporary = false;
    {
        const OutputsHeld held;
        unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
        if (unnamed != nullptr) temporary = unnamed->has_temporary_name;
    }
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
    if (temporary) {
        // From the moment the name exists an interrupt must find it in its
        // slot: the rename or the link and the slot's new name go together.
        const OutputsHeld held;
        CreatedOutput* const output = created_outputs.open_as(file);
        if (output == nullptr) {
            last_error_ = EBADF;
            return Naming::failed;
        }
        if (::linkat(folder, output->name.c_str(), folder, final_name, 0) == 0) {
            // The slot names the file by its final name from now on, and the
            // temporary name goes.
            const PathText temporary_name = output->name;
            output->name.assign(FileName(unnamed->final_name.view()));
            ::unlinkat(folder, temporary_name.c_str(), 0);
        } else if (errno != EEXIST && is_not_supported(errno)) {
            if (::renameat2(folder, output->name.c_str(), folder, final_name, RENAME_NOREPLACE) != 0) {
                return failure();
            }
            output->name.assign(FileName(unnamed->final_name.view()));
        } else {
            return failure();
        }
        unnamed->handle = -1;
        return Naming::named;
    }
    // A file without a name: its slot counts, under the name it is to have,
    // before that name exists, and the link is made under the same lock, so
    // that an interrupt taken by another thread never deletes the slot's
    // name while the link is still to come (and deletes it only if it names
    // this very file).
    struct stat status {};
    if (::fstat(file, &status) != 0) return failure();
    const OutputsHeld held;
    if (!register_output(folder, unnamed->final_name.view(), file, identity_of(status))) {
        last_error_ = EMFILE;
        return Naming::failed;
    }
    // Through /proc, or where there is no /proc through the descriptor
    // itself (which asks for a privilege).
    std::array<char, 32> own{};
    std::snprintf(own.data(), own.size(), "/proc/self/fd/%d", file);
    int linked = ::linkat(AT_FDCWD, own.data(), folder, final_name, AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        linked = ::linkat(file, "", folder, final_name, AT_EMPTY_PATH);
    }
    if (linked != 0) {
        const int error = errno;
        if (CreatedOutput* const output = created_outputs.open_as(file)) output->active = 0;
        errno = error;
        return failure();
    }
    unnamed->handle = -1;
    return Naming::named;
}

bool SystemCompanionPlatform::remove_named(FileHandle file) {
    const OutputsHeld held;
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

// The storage serves flushes of several files at once far faster than one
// after another: this many directories are written together.
// A file in memory, reached only through this process's descriptor (its
// name under /proc/self/fd opens that file again).
companion::Result<std::string> SystemCompanionPlatform::written_under_own_name(
    const std::function<companion::Done(const std::string& name)>& write) {
#if defined(__linux__)
    const int file = ::memfd_create("vantel2lumaro", MFD_CLOEXEC);
    if (file < 0) {
        last_error_ = errno;
        return companion::Failure{std::string("no file in memory: ") + error_reason()};
    }
    const companion::Done written = write("/proc/self/fd/" + std::to_string(file));
    std::string bytes;
    if (written) {
        char block[65536];
        for (off_t at = 0;;) {
            const ssize_t got = retry_on_interrupt([&] { return ::pread(file, block, sizeof block, at); });
            if (got < 0) {
                last_error_ = errno;
                ::close(file);
                return companion::Failure{std::string("reading it back: ") + error_reason()};
            }
            if (got == 0) break;
            bytes.append(block, static_cast<std::size_t>(got));
            at += got;
        }
    }
    ::close(file);
    if (!written) return companion::Failure{written.why()};
    return bytes;
#else
    (void)write;
    return companion::Failure{"this system has no file in memory for it"};
#endif
}

companion::Result<void*> SystemCompanionPlatform::library_symbol(const std::string& library,
                                                                 const std::string& symbol) {
    static std::mutex loading;
    static std::vector<std::pair<std::string, void*>> loaded;
    const std::lock_guard<std::mutex> lock(loading);
    auto found = std::find_if(loaded.begin(), loaded.end(), [&](const auto& one) { return one.first == library; });
    if (found == loaded.end()) {
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return companion::Failure{::dlerror()};
        found = loaded.insert(loaded.end(), {library, handle});
    }
    void* address = ::dlsym(found->second, symbol.c_str());
    if (address == nullptr) return companion::Failure{library + " has no " + symbol};
    return address;
}

unsigned SystemCompanionPlatform::parallel_writes() const {
    return 8;
}

void SystemCompanionPlatform::hold_interrupts() {
    const sigset_t set = batch_interrupts();
    ::pthread_sigmask(SIG_BLOCK, &set, &held_before_batch);
}

void SystemCompanionPlatform::take_interrupt(int milliseconds) {
    const sigset_t set = batch_interrupts();
    const timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    const int signal = ::sigtimedwait(&set, nullptr, &wait);
    if (signal <= 0) return;
    // No thread changes a slot from here on: the outputs go, then the
    // program, by the signal.
    outputs_mutex.lock();
    end_run_by(signal);
}

void SystemCompanionPlatform::release_interrupts() {
    ::pthread_sigmask(SIG_SETMASK, &held_before_batch, nullptr);
}

}  // namespace vantel2lumaro
