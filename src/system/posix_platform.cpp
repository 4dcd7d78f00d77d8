// SystemPlatform's file system, standard streams and process set-up on POSIX systems.
#include "system/system_platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantel2lumaro {

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;

// A descriptor 0, 1 or 2 that is closed at start would otherwise be taken by
// the first file the run opens, which would then receive console text.
// open() returns the lowest free descriptor, and the streams are checked from
// 0 up, so the null device lands on exactly the descriptor that was closed.
void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = ::open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                ::close(null_fd);
            }
        }
    }
}

}  // namespace

// Writes as much as the descriptor takes. Console text that cannot be written
// is dropped: a failing standard output must not change the run.
void write_to_standard_output(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(standard_output, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::optional<Byte> read_standard_input() {
    Byte byte = 0;
    for (;;) {
        const ssize_t got = ::read(standard_input, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return std::nullopt;
    }
}

char SystemPlatform::path_separator() const {
    return '/';
}

bool SystemPlatform::exists(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

std::optional<FileHandle> SystemPlatform::create_new(const std::string& name) {
    for (;;) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

std::optional<FileHandle> SystemPlatform::open_read(const std::string& name) {
    int fd = -1;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

bool SystemPlatform::may_be_same_file(FileHandle a, FileHandle b) {
    struct stat status_a {};
    struct stat status_b {};
    if (::fstat(a, &status_a) != 0 || ::fstat(b, &status_b) != 0) {
        return true;
    }
    return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
}

std::optional<std::size_t> SystemPlatform::read_block(FileHandle file, MutableBytes buffer) {
    // A pipe or a device may deliver a block in pieces; only the end of the
    // input makes a block short.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(file, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

bool SystemPlatform::write_block(FileHandle file, Bytes bytes) {
    for (;;) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write the system completes only in part is a failed write.
        return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
    }
}

bool SystemPlatform::close(FileHandle file) {
    // On Linux the descriptor is gone even when close reports EINTR.
    return ::close(file) == 0 || errno == EINTR;
}

bool SystemPlatform::remove(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

void prepare_process() {
    reopen_closed_standard_streams();
    // A reader that goes away must not kill the run halfway through writing
    // its files; lost console text is simply lost.
    ::signal(SIGPIPE, SIG_IGN);
}

CommandLine system_command_line(int argc, char** argv, std::vector<std::string>& /*storage*/) {
    CommandLine command_line;
    command_line.program_path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    for (int i = 1; i < argc; ++i) {
        command_line.arguments.emplace_back(argv[i]);
    }
    return command_line;
}

}  // namespace vantel2lumaro
