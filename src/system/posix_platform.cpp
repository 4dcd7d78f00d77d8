// SystemPlatform's file system, standard streams and process set-up on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/created_outputs.hpp"
#include "system/posix_calls.hpp"
#include "system/system_platform.hpp"

namespace vantel2lumaro {

CreatedOutputs created_outputs;
thread_local int SystemPlatform::last_error_ = 0;

namespace posix {
std::array<bool, 3> stream_was_closed{};
}  // namespace posix

using namespace posix;

namespace {

constexpr int standard_input = 0;

// Deletes this run's outputs, then ends the process by the same signal with
// its default action, so the parent sees how it ended (130 for Ctrl-C).
// Nothing is printed: the console text still gathered is dropped.
extern "C" [[noreturn]] void end_by_interrupt(int signal) {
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

void posix::end_run_by(int signal) {
    end_by_interrupt(signal);
}

StreamState write_to_standard_stream(int stream, const char* data, std::size_t size, int& error) {
    if (stream_was_closed[static_cast<std::size_t>(stream)]) {
        return StreamState::closed;
    }
    while (size > 0) {
        const ssize_t written = retry_on_interrupt([&] { return ::write(stream, data, size); });
        if (written < 0 && would_block()) {
            wait_until_ready(stream, POLLOUT);
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return error == EPIPE ? StreamState::reader_gone : StreamState::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return StreamState::written;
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

bool SystemPlatform::exists(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    return path.fits() && ::lstat(path.c_str(), &status) == 0;
}

std::optional<FileHandle> SystemPlatform::create_new(const FileName& name) {
    CreatedOutput* const slot = created_outputs.free_slot();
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
    slot->folder = CreatedOutput::no_folder;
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
        if (const CreatedOutput* const output = created_outputs.open_as(file)) return output->identity;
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
    for (CreatedOutput& output : created_outputs.slots()) {
        if (output.handle == file) output.handle = -1;
    }
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(file) == 0 || errno == EINTR) return true;
    last_error_ = errno;
    return false;
}

bool SystemPlatform::remove_created(const FileName& name) {
    CreatedOutput* const output = created_outputs.named(name);
    if (output == nullptr) {
        return true;
    }
    const bool removed = unlink_if_same(output->folder, output->name.c_str(), output->identity);
    if (!removed) last_error_ = errno;
    // Only once the file is gone: an interrupt in between finds no file, or
    // another one, and leaves it alone.
    output->active = 0;
    return removed;
}

void SystemPlatform::keep_created() {
    // Held for good: an interrupt from here on waits for the process to end
    // with the run's success, and that end discards it.
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : interrupting_signals) ::sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    created_outputs.keep_all();
}

void delete_created_outputs() {
    for (const CreatedOutput& output : created_outputs.slots()) {
        if (output.active != 0) {
            unlink_if_same(output.folder, output.name.c_str(), output.identity);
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

std::string_view conventional_option(std::string_view argument) {
    return argument;
}

// A terminal here outlives the programs it runs.
void before_program_ends() {}

}  // namespace vantel2lumaro
