// SystemCompanionPlatform on Windows: the calls only the companion makes.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "system/companion_system_platform.hpp"
#include "system/created_outputs.hpp"
#include "system/windows_calls.hpp"

namespace vantel2lumaro {

using namespace windows;
using companion::StreamWrite;

namespace {

// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

}  // namespace

StreamWrite write_text_to_standard_stream(int stream, std::string_view text, int& error) {
    const HANDLE console = os_handle(stream);
    DWORD mode = 0;
    if (text.empty() || stream_was_closed[static_cast<std::size_t>(stream)] || !::GetConsoleMode(console, &mode)) {
        return stream_write_of(write_to_standard_stream(stream, text.data(), text.size(), error));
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

StreamWrite SystemCompanionPlatform::write_standard_output(std::string_view bytes) {
    return write_text_to_standard_stream(standard_output_stream, bytes, last_error_);
}

StreamWrite SystemCompanionPlatform::write_standard_error(std::string_view bytes) {
    return write_text_to_standard_stream(standard_error_stream, bytes, last_error_);
}

// Text in a file or a pipe ends its lines as Windows' text files do; on a
// console the line ends are only moves of the cursor.
std::string_view SystemCompanionPlatform::text_line_end() const {
    return "\r\n";
}

std::optional<std::size_t> SystemCompanionPlatform::terminal_width() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

const char* SystemCompanionPlatform::error_reason() const {
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

bool SystemCompanionPlatform::names_a_device(const FileName& name) const {
    return is_windows_device_name(name.str());
}

// As the file system compares names: ordinal, ignoring case.
bool SystemCompanionPlatform::same_name(std::string_view a, std::string_view b) const {
    const std::wstring wide_a = wide(a);
    const std::wstring wide_b = wide(b);
    return ::CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                  static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

bool SystemCompanionPlatform::is_folder(const FileName& name) {
    const DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SystemCompanionPlatform::keep_created(const FileName& name) {
    const OutputsLocked locked;
    if (CreatedOutput* const output = created_outputs.named(name)) {
        output->active = 0;
    }
}

// A file of create_unnamed that never got its name goes, with its temporary
// name.
bool SystemCompanionPlatform::close(FileHandle file) {
    const OutputsLocked locked;
    if (UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file)) {
        unnamed->handle = -1;
        if (CreatedOutput* const output = created_outputs.open_as(file)) {
            output->handle = -1;
            ::_close(file);
            delete_if_same(output->name.view(), output->identity);
            output->active = 0;
            return true;
        }
    }
    return SystemPlatform::close(file);
}

// Windows holds no file without a name: the file is made under a temporary
// name beside its final one, opened with the right to rename it, and given
// the final name by a rename that never replaces a file.
std::optional<FileHandle> SystemCompanionPlatform::create_unnamed(const FileName& name) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = unnamed_outputs.of(-1);
    if (unnamed == nullptr || !unnamed->final_name.assign(name)) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        CreatedOutput* const slot = created_outputs.free_slot();
        if (slot == nullptr || !temporary_name(unnamed->final_name.view(), attempt, slot->name)) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        const std::wstring temporary = wide(slot->name.view());
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
            ::DeleteFileW(temporary.c_str());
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

bool SystemCompanionPlatform::give_name(FileHandle file) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
    CreatedOutput* const output = file < 0 ? nullptr : created_outputs.open_as(file);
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

}  // namespace vantel2lumaro
