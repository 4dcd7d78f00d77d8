// SystemPlatform's file system, standard streams and process set-up on Windows.
#include "system/system_platform.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>
#include <string>
#include <vector>

#include "system/wide_names.hpp"

namespace vantel2lumaro {

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
// What _get_osfhandle gives for a descriptor that is not open, and for a
// standard stream that a program started without a console has no handle for.
constexpr intptr_t invalid_handle = -1;
constexpr intptr_t no_stream_handle = -2;

std::wstring wide(const std::string& name) {
    const std::u16string utf16 = utf16_from_wtf8(name);
    return std::wstring(utf16.begin(), utf16.end());
}

unsigned int chunk(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

// Binary mode, so that the CR LF the run writes reaches the console once and
// answers arrive as typed; a stream closed at start gets the null device, so
// that no file of the run can take its descriptor.
void prepare_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle == invalid_handle || handle == no_stream_handle) {
            const int null_fd = ::_open("NUL", _O_RDWR | _O_BINARY);
            if (null_fd >= 0 && null_fd != fd) {
                ::_dup2(null_fd, fd);
                ::_close(null_fd);
            }
        }
        ::_setmode(fd, _O_BINARY);
    }
}

}  // namespace

// Console text that cannot be written is dropped: a failing standard output
// must not change the run.
void write_to_standard_output(const char* data, std::size_t size) {
    while (size > 0) {
        const int written = ::_write(standard_output, data, chunk(size));
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::optional<Byte> read_standard_input() {
    Byte byte = 0;
    if (::_read(standard_input, &byte, 1) == 1) {
        return byte;
    }
    return std::nullopt;
}

char SystemPlatform::path_separator() const {
    return '\\';
}

bool SystemPlatform::exists(const std::string& name) {
    // GetFileAttributesW sees files, directories and links alike, and finds a
    // name whatever its case, as the file system compares names.
    if (::GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A name that is there but cannot be looked at still exists.
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

std::optional<FileHandle> SystemPlatform::create_new(const std::string& name) {
    const int fd =
        ::_wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return std::nullopt;
    }
    return fd;
}

std::optional<FileHandle> SystemPlatform::open_read(const std::string& name) {
    const int fd = ::_wopen(wide(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return std::nullopt;
    }
    struct _stat64 status {};
    if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
        ::_close(fd);
        return std::nullopt;
    }
    return fd;
}

bool SystemPlatform::may_be_same_file(FileHandle a, FileHandle b) {
    BY_HANDLE_FILE_INFORMATION info_a{};
    BY_HANDLE_FILE_INFORMATION info_b{};
    const auto handle = [](FileHandle fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); };
    if (!::GetFileInformationByHandle(handle(a), &info_a) || !::GetFileInformationByHandle(handle(b), &info_b)) {
        return true;
    }
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh && info_a.nFileIndexLow == info_b.nFileIndexLow;
}

std::optional<std::size_t> SystemPlatform::read_block(FileHandle file, MutableBytes buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const int got = ::_read(file, buffer.data() + filled, chunk(buffer.size() - filled));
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
    // A write the system completes only in part is a failed write.
    const int written = ::_write(file, bytes.data(), chunk(bytes.size()));
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

bool SystemPlatform::close(FileHandle file) {
    return ::_close(file) == 0;
}

bool SystemPlatform::remove(const std::string& name) {
    return ::_wunlink(wide(name).c_str()) == 0;
}

void prepare_process() {
    prepare_standard_streams();
}

// The wide command line, so that a name reaches the file system exactly as
// typed, whatever the code page.
CommandLine system_command_line(int /*argc*/, char** /*argv*/, std::vector<std::string>& storage) {
    int count = 0;
    wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    storage.clear();
    for (int i = 0; wide_arguments != nullptr && i < count; ++i) {
        const std::wstring_view argument(wide_arguments[i]);
        storage.push_back(wtf8_from_utf16(std::u16string(argument.begin(), argument.end())));
    }
    ::LocalFree(wide_arguments);

    CommandLine command_line;
    command_line.program_path = storage.empty() ? std::string_view{} : std::string_view(storage[0]);
    for (std::size_t i = 1; i < storage.size(); ++i) {
        command_line.arguments.emplace_back(storage[i]);
    }
    return command_line;
}

}  // namespace vantel2lumaro
