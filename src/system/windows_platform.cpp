// SystemPlatform's file system, standard streams and process set-up on Windows.
#include "system/system_platform.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "system/process_guard.hpp"
#include "system/wide_names.hpp"

namespace vantel2lumaro {

namespace {

constexpr int standard_input = 0;
static_assert(standard_input == standard_input_handle);
// What _get_osfhandle gives for a descriptor that is not open, and for a
// standard stream that a program started without a console has no handle for.
constexpr intptr_t invalid_handle = -1;
constexpr intptr_t no_stream_handle = -2;

std::wstring wide(std::string_view name) {
    const std::u16string utf16 = utf16_from_wtf8(name);
    return std::wstring(utf16.begin(), utf16.end());
}

std::wstring wide(const FileName& name) {
    const std::string whole = name.str();
    return wide(std::string_view(whole));
}

unsigned int chunk(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

// Binary mode, so that the CR LF the run writes reaches the console once and
// answers arrive as typed; a stream closed at start gets the null device, so
// that no file of the run can take its descriptor. False when the null
// device cannot be had.
// Which standard streams were closed at start: the companion, whose
// product is its standard output, refuses to write to the null device that
// stands in for a closed one.
std::array<bool, 3> stream_was_closed{};

bool prepare_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle == invalid_handle || handle == no_stream_handle) {
            stream_was_closed[static_cast<std::size_t>(fd)] = true;
            const int null_fd = ::_open("NUL", _O_RDWR | _O_BINARY);
            if (null_fd < 0) {
                return false;
            }
            if (null_fd != fd) {
                const bool moved = ::_dup2(null_fd, fd) == 0;
                ::_close(null_fd);
                if (!moved) return false;
            }
        }
        ::_setmode(fd, _O_BINARY);
    }
    return true;
}

// The console control handler runs on a thread of its own. Every change to
// the outputs' slots, and every write, flush and close of an output, is made
// under this lock; the handler takes it and never gives it back, so the run
// stops at its next file call while the handler closes and deletes.
CRITICAL_SECTION outputs_lock;
CreatedOutputs created_outputs;
std::atomic<bool> interrupt_started{false};

class OutputsLocked {
public:
    OutputsLocked() { ::EnterCriticalSection(&outputs_lock); }
    ~OutputsLocked() { ::LeaveCriticalSection(&outputs_lock); }
    OutputsLocked(const OutputsLocked&) = delete;
    OutputsLocked& operator=(const OutputsLocked&) = delete;
};

HANDLE os_handle(FileHandle fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Deletes the file `name` if it is still the one with `identity`: the name
// is opened for deletion, its identity compared, and that very handle marks
// the file deleted, so no other file can take its place in between.
bool delete_if_same(std::string_view name, const FileIdentity& identity) {
    const HANDLE handle = ::CreateFileW(wide(name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // gone already
    }
    bool deleted = true;  // another file has the name now: not ours to delete
    if (identity_of(handle) == identity) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        deleted = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    }
    ::CloseHandle(handle);
    return deleted;
}

void close_and_delete_created_outputs() {
    for (CreatedOutput& output : created_outputs) {
        if (output.active == 0) continue;
        if (output.handle >= 0) {
            ::_close(output.handle);
            output.handle = -1;
        }
        delete_if_same(output.name.view(), output.identity);
        output.active = 0;
    }
}

// Ctrl-C, Ctrl-Break and the closing of the console window: the outputs go,
// nothing more is printed, and the process ends as these events end a
// program (STATUS_CONTROL_C_EXIT). It ends at once, without the C runtime's
// clean-up, which could wait on a lock that the run's thread holds.
BOOL WINAPI end_by_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    interrupt_started = true;
    ::EnterCriticalSection(&outputs_lock);  // kept: the run makes no file call again
    close_and_delete_created_outputs();
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

CreatedOutput* created_output_open_as(FileHandle file) {
    for (CreatedOutput& output : created_outputs) {
        if (output.active != 0 && output.handle == file) return &output;
    }
    return nullptr;
}

// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

UnnamedOutput* unnamed_output_of(FileHandle file) {
    for (UnnamedOutput& unnamed : unnamed_outputs) {
        if (unnamed.handle == file) return &unnamed;
    }
    return nullptr;
}

bool is_console(int fd) {
    DWORD mode = 0;
    return ::GetConsoleMode(os_handle(fd), &mode) != 0;
}

}  // namespace

StreamWrite write_to_standard_stream(int stream, const char* data, std::size_t size, int& error) {
    if (stream_was_closed[static_cast<std::size_t>(stream)]) {
        return StreamWrite::closed;
    }
    while (size > 0) {
        const int written = ::_write(stream, data, chunk(size));
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return error == EPIPE || ::GetLastError() == ERROR_NO_DATA ? StreamWrite::reader_gone : StreamWrite::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return StreamWrite::written;
}

StreamWrite write_text_to_standard_stream(int stream, std::string_view text, int& error) {
    const HANDLE console = os_handle(stream);
    DWORD mode = 0;
    if (text.empty() || stream_was_closed[static_cast<std::size_t>(stream)] || !::GetConsoleMode(console, &mode)) {
        return write_to_standard_stream(stream, text.data(), text.size(), error);
    }
    // The whole text in one call, so that no character is split between two.
    const std::u16string wide_text = utf16_from_wtf8(text);
    std::size_t done = 0;
    while (done < wide_text.size()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(wide_text.size() - done, 1u << 20));
        if (!::WriteConsoleW(console, wide_text.data() + done, size, &written, nullptr) || written == 0) {
            error = EIO;
            return StreamWrite::failed;
        }
        done += written;
    }
    return StreamWrite::written;
}

// Text in a file or a pipe ends its lines as Windows' text files do; on a
// console the line ends are only moves of the cursor.
std::string_view SystemPlatform::text_line_end() const {
    return "\r\n";
}

std::optional<Byte> read_standard_input() {
    Byte byte = 0;
    if (::_read(standard_input, &byte, 1) == 1) {
        return byte;
    }
    // Ctrl-C ends a console read before the control handler has run on its
    // thread: give it the time to end the process, rather than taking the
    // interrupted read for the end of input.
    if (is_console(standard_input)) {
        ::Sleep(200);
        if (interrupt_started) ::Sleep(INFINITE);
    }
    return std::nullopt;
}

char SystemPlatform::path_separator() const {
    return '\\';
}

NameEncoding SystemPlatform::name_encoding() const {
    return NameEncoding::wtf8;
}

bool SystemPlatform::names_a_device(const FileName& name) const {
    return is_windows_device_name(name.str());
}

std::optional<std::size_t> SystemPlatform::terminal_width() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

bool SystemPlatform::exists(const FileName& name) {
    // GetFileAttributesW sees files, directories and links alike, and finds a
    // name whatever its case, as the file system compares names.
    if (::GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A name that is there but cannot be looked at still exists.
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

std::optional<FileHandle> SystemPlatform::create_new(const FileName& name) {
    const std::wstring wide_name = wide(name);
    const OutputsLocked locked;
    CreatedOutput* slot = nullptr;
    for (CreatedOutput& output : created_outputs) {
        if (output.active == 0) slot = &output;
    }
    if (slot == nullptr || !slot->name.assign(name)) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    const int fd =
        ::_wopen(wide_name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identity_of(os_handle(fd));
    if (!identity) {
        // Without its identity the file could never be told from another:
        // it goes again at once.
        ::_close(fd);
        ::_wunlink(wide_name.c_str());
        return std::nullopt;
    }
    slot->identity = *identity;
    slot->handle = fd;
    slot->active = 1;
    return fd;
}

std::optional<FileHandle> SystemPlatform::open_read(const FileName& name) {
    const int fd = ::_wopen(wide(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        last_error_ = errno;
        return std::nullopt;
    }
    struct _stat64 status {};
    if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
        last_error_ = (status.st_mode & _S_IFDIR) != 0 ? EISDIR : errno;
        ::_close(fd);
        return std::nullopt;
    }
    return fd;
}

bool SystemPlatform::may_be_same_file(FileHandle a, FileHandle b) {
    const std::optional<FileIdentity> identity_a = identity_of(os_handle(a));
    const std::optional<FileIdentity> identity_b = identity_of(os_handle(b));
    return !identity_a || !identity_b || *identity_a == *identity_b;
}

std::optional<std::size_t> SystemPlatform::read_block(FileHandle file, MutableBytes buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const int got = ::_read(file, buffer.data() + filled, chunk(buffer.size() - filled));
        if (got < 0) {
            last_error_ = errno;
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
    const OutputsLocked locked;
    // A write the system completes only in part is a failed write.
    const int written = ::_write(file, bytes.data(), chunk(bytes.size()));
    if (written >= 0 && static_cast<std::size_t>(written) == bytes.size()) return true;
    last_error_ = written < 0 ? errno : ENOSPC;
    return false;
}

bool SystemPlatform::sync(FileHandle file) {
    const OutputsLocked locked;
    if (::FlushFileBuffers(os_handle(file)) != 0) return true;
    last_error_ = ::GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
    return false;
}

bool SystemPlatform::close(FileHandle file) {
    const OutputsLocked locked;
    // A file of create_unnamed that never got its name goes, with its
    // temporary name.
    if (UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_output_of(file)) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_output_open_as(file)) {
            output->handle = -1;
            ::_close(file);
            delete_if_same(output->name.view(), output->identity);
            output->active = 0;
            return true;
        }
    }
    if (CreatedOutput* output = created_output_open_as(file)) {
        output->handle = -1;
    }
    if (::_close(file) == 0) return true;
    last_error_ = errno;
    return false;
}

// Windows holds no file without a name: the file is made under a temporary
// name beside its final one, opened with the right to rename it, and given
// the final name by a rename that never replaces a file.
std::optional<FileHandle> SystemPlatform::create_unnamed(const FileName& name) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = unnamed_output_of(-1);
    if (unnamed == nullptr || !unnamed->final_name.assign(name)) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = std::string(unnamed->final_name.view()) + ".part" + std::to_string(attempt);
        CreatedOutput* slot = nullptr;
        for (CreatedOutput& output : created_outputs) {
            if (output.active == 0) slot = &output;
        }
        if (slot == nullptr || !slot->name.assign(FileName(std::string_view(temporary)))) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        const HANDLE handle = ::CreateFileW(wide(std::string_view(temporary)).c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            last_error_ = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
            return std::nullopt;
        }
        const std::optional<FileIdentity> identity = identity_of(handle);
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (!identity || fd < 0) {
            if (fd >= 0) {
                ::_close(fd);
            } else {
                ::CloseHandle(handle);
            }
            ::DeleteFileW(wide(std::string_view(temporary)).c_str());
            last_error_ = EIO;
            return std::nullopt;
        }
        slot->identity = *identity;
        slot->handle = fd;
        slot->active = 1;
        unnamed->handle = fd;
        unnamed->has_temporary_name = true;
        return fd;
    }
    last_error_ = EEXIST;
    return std::nullopt;
}

bool SystemPlatform::give_name(FileHandle file) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = unnamed_output_of(file);
    CreatedOutput* const output = file < 0 ? nullptr : created_output_open_as(file);
    if (unnamed == nullptr || output == nullptr) {
        last_error_ = EBADF;
        return false;
    }
    // The rename takes the system's own form of a whole path ("\\??\\C:\\..."),
    // which no folder or drive of the process changes.
    const std::string_view final_name = unnamed->final_name.view();
    const std::wstring wide_final = wide(final_name);
    const DWORD full_size = ::GetFullPathNameW(wide_final.c_str(), 0, nullptr, nullptr);
    std::wstring full(full_size, L'\0');
    const DWORD full_length =
        full_size == 0 ? 0 : ::GetFullPathNameW(wide_final.c_str(), full_size, full.data(), nullptr);
    if (full_length == 0 || full_length >= full_size) {
        last_error_ = ENAMETOOLONG;
        return false;
    }
    full.resize(full_length);
    // A long-path name (\\?\C:\...) is one already, a share (\\server\...)
    // is one under UNC.
    const std::wstring base = full.rfind(L"\\\\?\\", 0) == 0 ? L"\\??\\" + full.substr(4)
                              : full.rfind(L"\\\\", 0) == 0  ? L"\\??\\UNC\\" + full.substr(2)
                                                             : L"\\??\\" + full;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + base.size() * sizeof(wchar_t));
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(base.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, base.data(), base.size() * sizeof(wchar_t));
    if (!::SetFileInformationByHandle(os_handle(file), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = ::GetLastError();
        last_error_ = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EIO;
        return false;
    }
    // The slot names the file by its final name from now on.
    output->name.assign(FileName(final_name));
    unnamed->handle = -1;
    return true;
}

bool SystemPlatform::is_folder(const FileName& name) {
    const DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const char* SystemPlatform::error_reason() const {
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

bool SystemPlatform::remove_created(const FileName& name) {
    const OutputsLocked locked;
    CreatedOutput* const output = created_output_named(created_outputs, name);
    if (output == nullptr) {
        return true;
    }
    const bool removed = delete_if_same(output->name.view(), output->identity);
    output->active = 0;
    return removed;
}

void SystemPlatform::keep_created(const FileName& name) {
    const OutputsLocked locked;
    if (CreatedOutput* const output = created_output_named(created_outputs, name)) {
        output->active = 0;
    }
}

void delete_created_outputs() {
    const OutputsLocked locked;
    close_and_delete_created_outputs();
}

bool prepare_process() {
    if (!prepare_standard_streams()) {
        return false;
    }
    ::InitializeCriticalSection(&outputs_lock);
    ::SetConsoleCtrlHandler(end_by_interrupt, TRUE);
    // Names become wide text here, which takes memory: should it fail, the
    // outputs go.
    guard_fatal_errors();
    return true;
}

// The wide command line, so that a name reaches the file system exactly as
// typed, whatever the code page.
CommandLine system_command_line(int /*argc*/, char** /*argv*/, std::span<std::string_view> views) {
    // The texts live as long as the process, as argv's do.
    static std::vector<std::string> storage;
    int count = 0;
    wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    storage.clear();
    for (int i = 0; wide_arguments != nullptr && i < count; ++i) {
        const std::wstring_view argument(wide_arguments[i]);
        storage.push_back(wtf8_from_utf16(std::u16string(argument.begin(), argument.end())));
    }
    ::LocalFree(wide_arguments);

    std::size_t taken = 0;
    for (std::size_t i = 1; i < storage.size() && taken < views.size(); ++i) {
        views[taken++] = storage[i];
    }
    return {storage.empty() ? std::string_view{} : std::string_view(storage[0]), views.first(taken)};
}

}  // namespace vantel2lumaro
