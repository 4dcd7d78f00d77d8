// SystemPlatform's file system, standard streams and process set-up on POSIX systems.
#include "system/system_platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace vantel2lumaro {

namespace {

constexpr int standard_input = 0;
static_assert(standard_input == standard_input_handle);

// The signals that end a run from outside: Ctrl-C, kill and timeout, a
// closed terminal, Ctrl-\\.
constexpr std::array<int, 4> interrupting_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The outputs to delete when a signal ends the run. The handler only reads
// them; every change is made with the interrupting signals blocked, so the
// handler never sees a slot half made.
CreatedOutputs created_outputs;
// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

UnnamedOutput* unnamed_output_of(FileHandle file) {
    for (UnnamedOutput& unnamed : unnamed_outputs) {
        if (unnamed.handle == file) return &unnamed;
    }
    return nullptr;
}

// Takes the first free slot for `name` as the output `file` with `identity`.
// The caller holds the interrupting signals.
[[maybe_unused]] bool register_output(std::string_view name, FileHandle file, const FileIdentity& identity) {
    for (CreatedOutput& output : created_outputs) {
        if (output.active != 0) continue;
        if (!output.name.assign(FileName(name))) return false;
        output.identity = identity;
        output.handle = file;
        output.active = 1;
        return true;
    }
    return false;
}

CreatedOutput* created_output_open_as(FileHandle file) {
    for (CreatedOutput& output : created_outputs) {
        if (output.active != 0 && output.handle == file) return &output;
    }
    return nullptr;
}

// Makes a system call again for as long as a signal handler interrupts it
// (it fails with EINTR), and returns what the last call returned. Every call
// it wraps reports a failure as a negative result.
template <typename Call>
auto retry_on_interrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

FileIdentity identity_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Keeps the interrupting signals pending while it lives: a signal that
// arrives meanwhile is handled when it ends.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        ::sigemptyset(&held);
        for (const int signal : interrupting_signals) ::sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Deletes the file `name` if it is still the one with `identity`. Only
// async-signal-safe calls: it also runs in the signal handler.
bool unlink_if_same(const char* name, const FileIdentity& identity) {
    struct stat status {};
    if (::lstat(name, &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR;  // gone already
    }
    if (!(identity_of(status) == identity)) {
        return true;  // another file has the name now: not ours to delete
    }
    return ::unlink(name) == 0 || errno == ENOENT;
}

// Deletes this run's outputs, then ends the process by the same signal with
// its default action, so the parent sees how it ended (130 for Ctrl-C).
// Nothing is printed: the console text still gathered is dropped.
extern "C" void end_by_interrupt(int signal) {
    delete_created_outputs();
    ::signal(signal, SIG_DFL);
    sigset_t own;
    ::sigemptyset(&own);
    ::sigaddset(&own, signal);
    ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Signals ignored at start stay ignored (a run under nohup, or started in
// the background by a shell that ignores Ctrl-C there); the others end the
// run through end_by_interrupt. While the handler runs, the other
// interrupting signals wait.
void install_interrupt_handlers() {
    struct sigaction action {};
    action.sa_handler = end_by_interrupt;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : interrupting_signals) ::sigaddset(&action.sa_mask, signal);
    for (const int signal : interrupting_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

// A descriptor 0, 1 or 2 that is closed at start would otherwise be taken by
// the first file the run opens, which would then receive console text.
// open() returns the lowest free descriptor, and the streams are checked from
// 0 up, so what is opened lands on exactly the descriptor that was closed.
// Where the null device cannot be opened (a sandbox, a container with an
// empty /dev), the root directory opened read-only serves: reads and writes
// on it fail, which the console takes as a lost stream.
// Which standard streams were closed at start: the companion, whose
// product is its standard output, refuses to write to the null device that
// stands in for a closed one.
std::array<bool, 3> stream_was_closed{};

bool fill_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        stream_was_closed[static_cast<std::size_t>(fd)] = true;
        int filler = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (filler < 0) {
            filler = ::open("/", O_RDONLY | O_DIRECTORY);
        }
        if (filler != fd) {
            if (filler >= 0) ::close(filler);
            return false;
        }
    }
    return true;
}

// Waits until `fd` is ready for `events`: a standard stream left in
// non-blocking mode by another program is waited on, not taken as ended.
void wait_until_ready(int fd, short events) {
    struct pollfd ready {};
    ready.fd = fd;
    ready.events = events;
    retry_on_interrupt([&] { return ::poll(&ready, 1, -1); });
}

// After a first read that did not fill `buffer`: a pipe or a device may
// deliver a block in pieces; only the end of the input makes a block short.
[[gnu::noinline]] std::optional<std::size_t> read_rest_of_block(int file, MutableBytes buffer, ssize_t first,
                                                                int& error) {
    std::size_t filled = 0;
    const auto read_rest = [&] {
        return retry_on_interrupt([&] { return ::read(file, buffer.data() + filled, buffer.size() - filled); });
    };
    for (ssize_t got = first < 0 && errno == EINTR ? read_rest() : first;; got = read_rest()) {
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
        if (got == 0 || filled == buffer.size()) {
            return filled;
        }
    }
}

// After a first write that did not take the whole block: a write
// interrupted by a signal is made again; one the system completes only in
// part is a failed write, for want of room.
[[gnu::noinline]] bool finish_write(int file, Bytes bytes, ssize_t first, int& error) {
    const ssize_t written = first < 0 && errno == EINTR
                                ? retry_on_interrupt([&] { return ::write(file, bytes.data(), bytes.size()); })
                                : first;
    if (written >= 0 && static_cast<std::size_t>(written) == bytes.size()) return true;
    error = written < 0 ? errno : ENOSPC;
    return false;
}

bool would_block() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace

StreamWrite write_to_standard_stream(int stream, const char* data, std::size_t size, int& error) {
    if (stream_was_closed[static_cast<std::size_t>(stream)]) {
        return StreamWrite::closed;
    }
    while (size > 0) {
        const ssize_t written = retry_on_interrupt([&] { return ::write(stream, data, size); });
        if (written < 0 && would_block()) {
            wait_until_ready(stream, POLLOUT);
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return error == EPIPE ? StreamWrite::reader_gone : StreamWrite::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return StreamWrite::written;
}

StreamWrite write_text_to_standard_stream(int stream, std::string_view text, int& error) {
    return write_to_standard_stream(stream, text.data(), text.size(), error);
}

std::optional<Byte> read_standard_input() {
    Byte byte = 0;
    for (;;) {
        const ssize_t got = retry_on_interrupt([&] { return ::read(standard_input, &byte, 1); });
        if (got == 1) {
            return byte;
        }
        if (got < 0 && would_block()) {
            wait_until_ready(standard_input, POLLIN);
            continue;
        }
        return std::nullopt;
    }
}

char SystemPlatform::path_separator() const {
    return '/';
}

NameEncoding SystemPlatform::name_encoding() const {
    return NameEncoding::utf8;
}

// A device here has a path of its own (/dev/null), which a name must give.
bool SystemPlatform::names_a_device(const FileName&) const {
    return false;
}

bool SystemPlatform::exists(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    return path.fits() && ::lstat(path.c_str(), &status) == 0;
}

std::optional<FileHandle> SystemPlatform::create_new(const FileName& name) {
    CreatedOutput* slot = nullptr;
    for (CreatedOutput& output : created_outputs) {
        if (output.active == 0) slot = &output;
    }
    if (slot == nullptr || !slot->name.assign(name)) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    const char* const path = slot->name.c_str();

    // From the moment the file exists an interrupt must find it in its slot.
    const InterruptsHeld held;
    const int fd =
        retry_on_interrupt([&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
    if (fd < 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Without its identity the file could never be told from another:
        // it goes again at once.
        ::close(fd);
        ::unlink(path);
        return std::nullopt;
    }
    slot->identity = identity_of(status);
    slot->handle = fd;
    slot->active = 1;
    return fd;
}

std::optional<FileHandle> SystemPlatform::open_read(const FileName& name) {
    const PathText path(name);
    if (!path.fits()) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    const int fd = retry_on_interrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        last_error_ = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

bool SystemPlatform::may_be_same_file(FileHandle a, FileHandle b) {
    // An output's identity was taken when it was created.
    const auto identity = [](FileHandle file) -> std::optional<FileIdentity> {
        for (const CreatedOutput& output : created_outputs) {
            if (output.active != 0 && output.handle == file) return output.identity;
        }
        struct stat status {};
        if (::fstat(file, &status) != 0) return std::nullopt;
        return identity_of(status);
    };
    const std::optional<FileIdentity> identity_a = identity(a);
    const std::optional<FileIdentity> identity_b = identity(b);
    return !identity_a || !identity_b || *identity_a == *identity_b;
}

std::optional<std::size_t> SystemPlatform::read_block(FileHandle file, MutableBytes buffer) {
    // A file delivers the whole block at once: the usual case, kept short.
    const ssize_t got = ::read(file, buffer.data(), buffer.size());
    if (got == static_cast<ssize_t>(buffer.size())) {
        return buffer.size();
    }
    return read_rest_of_block(file, buffer, got, last_error_);
}

bool SystemPlatform::write_block(FileHandle file, Bytes bytes) {
    // The whole block at once: the usual case, kept short.
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    if (written == static_cast<ssize_t>(bytes.size())) return true;
    return finish_write(file, bytes, written, last_error_);
}

bool SystemPlatform::sync(FileHandle file) {
    if (retry_on_interrupt([&] { return ::fsync(file); }) == 0) return true;
    last_error_ = errno;
    return false;
}

bool SystemPlatform::close(FileHandle file) {
    // A file of create_unnamed that never got its name goes: one without a
    // name goes by itself, a temporary name is deleted.
    if (UnnamedOutput* const unnamed = unnamed_output_of(file); unnamed != nullptr && file >= 0) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_output_open_as(file);
            output != nullptr && unnamed->has_temporary_name) {
            const InterruptsHeld held;
            unlink_if_same(output->name.c_str(), output->identity);
            output->active = 0;
        }
    }
    for (CreatedOutput& output : created_outputs) {
        if (output.handle == file) output.handle = -1;
    }
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(file) == 0 || errno == EINTR) return true;
    last_error_ = errno;
    return false;
}

bool SystemPlatform::remove_created(const FileName& name) {
    CreatedOutput* const output = created_output_named(created_outputs, name);
    if (output == nullptr) {
        return true;
    }
    const bool removed = unlink_if_same(output->name.c_str(), output->identity);
    if (!removed) last_error_ = errno;
    // Only once the file is gone: an interrupt in between finds no file, or
    // another one, and leaves it alone.
    output->active = 0;
    return removed;
}

void SystemPlatform::keep_created(const FileName& name) {
    if (CreatedOutput* const output = created_output_named(created_outputs, name)) {
        output->active = 0;
    }
}

void delete_created_outputs() {
    for (const CreatedOutput& output : created_outputs) {
        if (output.active != 0) {
            unlink_if_same(output.name.c_str(), output.identity);
        }
    }
}

bool prepare_process() {
    if (!fill_closed_standard_streams()) {
        return false;
    }
    // A reader that goes away must not kill the run halfway through writing
    // its files; lost console text is simply lost.
    ::signal(SIGPIPE, SIG_IGN);
    // A write past a file-size limit fails like a write to a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    install_interrupt_handlers();
    return true;
}

CommandLine system_command_line(int argc, char** argv, std::span<std::string_view> views) {
    std::size_t count = 0;
    for (int i = 1; i < argc && count < views.size(); ++i) {
        views[count++] = argv[i];
    }
    return {argc > 0 && argv[0] != nullptr ? argv[0] : "", views.first(count)};
}

// The calls only the companion makes. The converters' build leaves them
// out with all they would bring into the programs (a dozen more library
// functions to bind at every start): there they fail, and nothing calls them.
#ifndef VANTEL2LUMARO_CONVERTER_BUILD

// COLUMNS, where it is set to a width, wins over what the terminal says, as
// in the shell's own tools.
std::optional<std::size_t> SystemPlatform::terminal_width() const {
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

std::string_view SystemPlatform::text_line_end() const {
    return "\n";
}

std::optional<FileHandle> SystemPlatform::create_unnamed(const FileName& name) {
    UnnamedOutput* const unnamed = unnamed_output_of(-1);
    if (unnamed == nullptr || !unnamed->final_name.assign(name)) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    const std::string_view path = unnamed->final_name.view();
    const std::size_t slash = path.rfind('/');
    const std::string_view folder_name =
        slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash == 0 ? 1 : slash);
#ifdef O_TMPFILE
    const PathText folder{FileName(folder_name)};
    const int fd = retry_on_interrupt([&] { return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd >= 0) {
        unnamed->handle = fd;
        unnamed->has_temporary_name = false;
        return fd;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        last_error_ = errno;
        return std::nullopt;
    }
#else
    (void)folder_name;
#endif
    // This file system holds no file without a name: a temporary one beside
    // the final name, made as create_new makes a file, so that an interrupt
    // deletes it.
    std::array<char, max_path_bytes> temporary{};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const int length =
            std::snprintf(temporary.data(), temporary.size(), "%s.part%u", unnamed->final_name.c_str(), attempt);
        if (length < 0 || static_cast<std::size_t>(length) >= temporary.size()) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        if (const std::optional<FileHandle> file =
                create_new(FileName(std::string_view(temporary.data(), static_cast<std::size_t>(length))))) {
            unnamed->handle = *file;
            unnamed->has_temporary_name = true;
            return file;
        }
        if (last_error_ != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool SystemPlatform::give_name(FileHandle file) {
    UnnamedOutput* const unnamed = unnamed_output_of(file);
    if (unnamed == nullptr || file < 0) {
        last_error_ = EBADF;
        return false;
    }
    const char* const final_name = unnamed->final_name.c_str();
    // From the moment the name exists an interrupt must find it in its slot.
    const InterruptsHeld held;
    if (unnamed->has_temporary_name) {
        CreatedOutput* const output = created_output_open_as(file);
        // link, unlike rename, never replaces a file that has the name.
        if (output == nullptr || ::link(output->name.c_str(), final_name) != 0) {
            last_error_ = output == nullptr ? EBADF : errno;
            return false;
        }
        // The slot names the file by its final name from now on, and the
        // temporary name goes.
        const PathText temporary = output->name;
        output->name.assign(FileName(unnamed->final_name.view()));
        ::unlink(temporary.c_str());
    } else {
        // A file without a name gets one through /proc, or where there is no
        // /proc through the descriptor itself (which asks for a privilege).
        std::array<char, 32> own{};
        std::snprintf(own.data(), own.size(), "/proc/self/fd/%d", file);
        int linked = ::linkat(AT_FDCWD, own.data(), AT_FDCWD, final_name, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            linked = ::linkat(file, "", AT_FDCWD, final_name, AT_EMPTY_PATH);
        }
        struct stat status {};
        if (linked != 0 || ::fstat(file, &status) != 0) {
            last_error_ = errno;
            return false;
        }
        if (!register_output(unnamed->final_name.view(), file, identity_of(status))) {
            ::unlink(final_name);
            last_error_ = EMFILE;
            return false;
        }
    }
    unnamed->handle = -1;
    return true;
}

bool SystemPlatform::is_folder(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    return path.fits() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

const char* SystemPlatform::error_reason() const {
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

#else

std::optional<std::size_t> SystemPlatform::terminal_width() const {
    return std::nullopt;
}

std::string_view SystemPlatform::text_line_end() const {
    return "\n";
}

std::optional<FileHandle> SystemPlatform::create_unnamed(const FileName&) {
    return std::nullopt;
}

bool SystemPlatform::give_name(FileHandle) {
    return false;
}

bool SystemPlatform::is_folder(const FileName&) {
    return false;
}

const char* SystemPlatform::error_reason() const {
    return "";
}

#endif

}  // namespace vantel2lumaro
