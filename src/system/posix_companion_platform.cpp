// SystemCompanionPlatform on POSIX systems: the calls only the companion makes.
#include <fcntl.h>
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
using companion::StreamWrite;

namespace {

// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

// Takes a free slot for `name` as the output `file` with `identity`. The
// caller holds the interrupting signals.
bool register_output(std::string_view name, FileHandle file, const FileIdentity& identity) {
    CreatedOutput* const output = created_outputs.free_slot();
    if (output == nullptr || !output->name.assign(FileName(name))) return false;
    output->identity = identity;
    output->handle = file;
    output->active = 1;
    return true;
}

}  // namespace

StreamWrite write_text_to_standard_stream(int stream, std::string_view text, int& error) {
    return stream_write_of(write_to_standard_stream(stream, text.data(), text.size(), error));
}

StreamWrite SystemCompanionPlatform::write_standard_output(std::string_view bytes) {
    return write_text_to_standard_stream(standard_output_stream, bytes, last_error_);
}

StreamWrite SystemCompanionPlatform::write_standard_error(std::string_view bytes) {
    return write_text_to_standard_stream(standard_error_stream, bytes, last_error_);
}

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
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

// A device here has a path of its own (/dev/null), which a name must give.
bool SystemCompanionPlatform::names_a_device(const FileName&) const {
    return false;
}

bool SystemCompanionPlatform::same_name(std::string_view a, std::string_view b) const {
    return a == b;
}

void SystemCompanionPlatform::keep_created(const FileName& name) {
    if (CreatedOutput* const output = created_outputs.named(name)) {
        output->active = 0;
    }
}

bool SystemCompanionPlatform::is_folder(const FileName& name) {
    const PathText path(name);
    struct stat status {};
    return path.fits() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A file of create_unnamed that never got its name goes: one without a name
// goes by itself, a temporary name is deleted.
bool SystemCompanionPlatform::close(FileHandle file) {
    if (UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file)) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_outputs.open_as(file);
            output != nullptr && unnamed->has_temporary_name) {
            const InterruptsHeld held;
            unlink_if_same(output->name.c_str(), output->identity);
            output->active = 0;
        }
    }
    return SystemPlatform::close(file);
}

std::optional<FileHandle> SystemCompanionPlatform::create_unnamed(const FileName& name) {
    UnnamedOutput* const unnamed = unnamed_outputs.of(-1);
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
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        PathText temporary;
        if (!temporary_name(unnamed->final_name.view(), attempt, temporary)) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        if (const std::optional<FileHandle> file = create_new(FileName(temporary.view()))) {
            unnamed->handle = *file;
            unnamed->has_temporary_name = true;
            return file;
        }
        if (last_error_ != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool SystemCompanionPlatform::give_name(FileHandle file) {
    UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
    if (unnamed == nullptr) {
        last_error_ = EBADF;
        return false;
    }
    const char* const final_name = unnamed->final_name.c_str();
    // From the moment the name exists an interrupt must find it in its slot.
    const InterruptsHeld held;
    if (unnamed->has_temporary_name) {
        CreatedOutput* const output = created_outputs.open_as(file);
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

}  // namespace vantel2lumaro
