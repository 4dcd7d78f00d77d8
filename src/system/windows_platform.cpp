// SystemPlatform's file system, standard streams and process set-up on Windows.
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
#include <string>
#include <vector>

#include "system/created_outputs.hpp"
#include "system/process_guard.hpp"
#include "system/system_platform.hpp"
#include "system/windows_calls.hpp"

namespace vantel2lumaro {

CreatedOutputs created_outputs;
thread_local int SystemPlatform::last_error_ = 0;

namespace windows {
CRITICAL_SECTION outputs_lock;
std::array<bool, 3> stream_was_closed{};
}  // namespace windows

using namespace windows;

namespace {

constexpr int standard_input = 0;
// What _get_osfhandle gives for a descriptor that is not open, and for a
// standard stream that a program started without a console has no handle for.
constexpr intptr_t invalid_handle = -1;
constexpr intptr_t no_stream_handle = -2;

// Binary mode, so that the CR LF the run writes reaches the console once and
// answers arrive as typed; a stream closed at start gets the null device, so
// that no file of the run can take its descriptor. False when the null
// device cannot be had.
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

std::atomic<bool> interrupt_started{false};

void close_and_delete_created_outputs() {
    for (CreatedOutput& output : created_outputs.slots()) {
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
// clean-up, which could wait on a lock that the run's thread holds. Once the
// run has succeeded (at "Press Enter to close this window.", say) there is
// nothing to take back: the files stay, and the process ends with success.
BOOL WINAPI end_by_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    interrupt_started = true;
    ::EnterCriticalSection(&outputs_lock);  // kept: the run makes no file call again
    close_and_delete_created_outputs();
    const UINT status = created_outputs.run_succeeded != 0 ? 0 : static_cast<UINT>(STATUS_CONTROL_C_EXIT);
    ::TerminateProcess(::GetCurrentProcess(), status);
    return TRUE;
}

bool is_console(int fd) {
    DWORD mode = 0;
    return ::GetConsoleMode(os_handle(fd), &mode) != 0;
}

}  // namespace

namespace {

// Text for a console goes as UTF-16 through WriteConsoleW, so that every
// character shows as itself whatever the console's code page; a piece of
// the units is converted at a time, on the stack, and a character is never
// split between two calls.
StreamState write_to_console(HANDLE console, std::string_view text, int& error) {
    std::array<char16_t, 1024> units;
    std::size_t count = 0;
    const auto send = [&] {
        std::size_t done = 0;
        while (done < count) {
            DWORD written = 0;
            if (!::WriteConsoleW(console, units.data() + done, static_cast<DWORD>(count - done), &written, nullptr) ||
                written == 0) {
                error = EIO;
                return false;
            }
            done += written;
        }
        count = 0;
        return true;
    };
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = decode_utf8(text, at, Surrogates::accepted);
        if (count + 2 > units.size() && !send()) return StreamState::failed;
        count += encode_utf16(c.valid ? c.code_point : U'\uFFFD', units.data() + count);
        at += c.size;
    }
    return send() ? StreamState::written : StreamState::failed;
}

}  // namespace

StreamState write_to_standard_stream(int stream, const char* data, std::size_t size, int& error) {
    if (stream_was_closed[static_cast<std::size_t>(stream)]) {
        return StreamState::closed;
    }
    if (size > 0 && is_console(stream)) {
        return write_to_console(os_handle(stream), std::string_view(data, size), error);
    }
    while (size > 0) {
        const int written = ::_write(stream, data, chunk(size));
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return error == EPIPE || ::GetLastError() == ERROR_NO_DATA ? StreamState::reader_gone : StreamState::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return StreamState::written;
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

bool SystemPlatform::exists(const FileName& name) {
    // A name that Windows keeps for a device names one in every folder,
    // whatever the file system says of it.
    if (is_windows_device_name(name.str())) return true;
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
    // "notes:x" would be a stream inside the file "notes", which nobody would
    // find as an output.
    if (has_stream_colon(name.str())) {
        last_error_ = EINVAL;
        return std::nullopt;
    }
    const OutputsLocked locked;
    CreatedOutput* const slot = created_outputs.free_slot();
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
    if (has_stream_colon(name.str())) {
        last_error_ = EINVAL;
        return std::nullopt;
    }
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
    if (CreatedOutput* output = created_outputs.open_as(file)) {
        output->handle = -1;
    }
    if (::_close(file) == 0) return true;
    last_error_ = errno;
    return false;
}

bool SystemPlatform::remove_created(const FileName& name) {
    const OutputsLocked locked;
    CreatedOutput* const output = created_outputs.named(name);
    if (output == nullptr) {
        return true;
    }
    const bool removed = delete_if_same(output->name.view(), output->identity);
    output->active = 0;
    return removed;
}

void SystemPlatform::keep_created() {
    const OutputsLocked locked;
    created_outputs.keep_all();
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
        storage.push_back(utf8_from_utf16(std::u16string(argument.begin(), argument.end()), Surrogates::accepted));
    }
    ::LocalFree(wide_arguments);

    std::size_t taken = 0;
    for (std::size_t i = 1; i < storage.size() && taken < views.size(); ++i) {
        views[taken++] = storage[i];
    }
    return {storage.empty() ? std::string_view{} : std::string_view(storage[0]), views.first(taken)};
}

std::string_view conventional_option(std::string_view argument) {
    return argument == "/?" ? std::string_view("--help") : argument;
}

namespace {

// Whether the program runs under Wine, whose console on a Unix terminal is
// that terminal, which stays when the program ends.
bool runs_under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// A test build of a converter asks before closing wherever it runs, so
// that a test can act at the prompt.
#ifdef VANTEL2LUMARO_ALWAYS_ASK_BEFORE_CLOSING
constexpr bool always_ask_before_closing = true;
#else
constexpr bool always_ask_before_closing = false;
#endif

void before_program_ends() {
    // This process alone on its console, and that console its input: the
    // console was made for it, and goes with it.
    DWORD processes[2];
    if (!always_ask_before_closing && (::GetConsoleProcessList(processes, 2) != 1 || !is_console(standard_input) ||
                                       !is_console(1) || runs_under_wine())) {
        return;
    }
    constexpr std::string_view ask = "\r\nPress Enter to close this window.";
    int error = 0;
    (void)write_to_standard_stream(1, ask.data(), ask.size(), error);
    for (std::optional<Byte> c = read_standard_input(); c && *c != '\n'; c = read_standard_input()) {
    }
}

}  // namespace vantel2lumaro
