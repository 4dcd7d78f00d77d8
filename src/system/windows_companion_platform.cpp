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
using companion::EntryType;
using companion::Naming;
using companion::StreamWrite;

namespace {

// The files of create_unnamed that have no name yet.
UnnamedOutputs unnamed_outputs;

// The last failure had no errno of its own: every temporary name beside the
// output was taken.
constexpr int every_temporary_name_taken = -1;

// A folder opened for a batch: held open without FILE_SHARE_DELETE, so that
// no one can rename, move or delete it (or a folder above it) while the batch
// runs and its names stay what they were; `path` is its name as given, ended
// by a separator, and empty for the current folder.
struct OpenFolder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;
};
std::vector<OpenFolder> open_folders;

const OpenFolder* folder_of(companion::FolderHandle folder) {
    if (folder < 0 || static_cast<std::size_t>(folder) >= open_folders.size()) return nullptr;
    const OpenFolder& open = open_folders[static_cast<std::size_t>(folder)];
    return open.handle == INVALID_HANDLE_VALUE ? nullptr : &open;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

// Whether the system deletes the file when its last handle closes: set from
// the creation of a temporary until the moment it gets its final name, so
// that a process ended from outside (End task) leaves no temporary behind.
bool set_delete_on_close(FileHandle file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(os_handle(file), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The system's own form of a whole name ("\\??\\C:\\..."), which no folder or
// drive of the process changes: a long-path name (\\?\C:\...) is one
// already, a share (\\server\...) is one under UNC.
std::optional<std::wstring> nt_name(std::string_view name) {
    const std::wstring wide_name = wide(name);
    const DWORD full_size = ::GetFullPathNameW(wide_name.c_str(), 0, nullptr, nullptr);
    std::wstring full(full_size, L'\0');
    const DWORD length = full_size == 0 ? 0 : ::GetFullPathNameW(wide_name.c_str(), full_size, full.data(), nullptr);
    if (length == 0 || length >= full_size) return std::nullopt;
    full.resize(length);
    return full.rfind(L"\\\\?\\", 0) == 0 ? L"\\??\\" + full.substr(4)
           : full.rfind(L"\\\\", 0) == 0  ? L"\\??\\UNC\\" + full.substr(2)
                                          : L"\\??\\" + full;
}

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
    if (last_error_ == every_temporary_name_taken) return "every temporary name beside it is taken";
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

// A write the system completes only in part is made again for the rest, so
// that the reason told is the one the system gives.
bool SystemCompanionPlatform::write_block(FileHandle file, Bytes bytes) {
    const OutputsLocked locked;
    while (!bytes.empty()) {
        const int written = ::_write(file, bytes.data(), chunk(bytes.size()));
        if (written <= 0) {
            last_error_ = written < 0 ? errno : EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

void SystemCompanionPlatform::keep(FileHandle file) {
    const OutputsLocked locked;
    if (CreatedOutput* const output = created_outputs.open_as(file)) {
        output->active = 0;
    }
}

// A file of create_unnamed that never got its name goes: its temporary name
// is marked to go with its last handle.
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

std::optional<companion::FolderHandle> SystemCompanionPlatform::open_folder(const FileName& name) {
    const std::string given = name.str();
    const std::string_view opened = given.empty() ? std::string_view(".") : std::string_view(given);
    const HANDLE handle =
        ::CreateFileW(wide(opened).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        last_error_ = errno_of(::GetLastError());
        return std::nullopt;
    }
    OpenFolder folder{handle, given};
    const bool bare_drive = given.size() == 2 && given[1] == ':';
    if (!given.empty() && given.back() != '\\' && given.back() != '/' && !bare_drive) folder.path += '\\';
    const OutputsLocked locked;
    for (std::size_t i = 0; i < open_folders.size(); ++i) {
        if (open_folders[i].handle == INVALID_HANDLE_VALUE) {
            open_folders[i] = std::move(folder);
            return static_cast<companion::FolderHandle>(i);
        }
    }
    open_folders.push_back(std::move(folder));
    return static_cast<companion::FolderHandle>(open_folders.size() - 1);
}

void SystemCompanionPlatform::close_folder(companion::FolderHandle folder) {
    const OutputsLocked locked;
    if (folder_of(folder) == nullptr) return;
    OpenFolder& open = open_folders[static_cast<std::size_t>(folder)];
    ::CloseHandle(open.handle);
    open = OpenFolder{};
}

bool SystemCompanionPlatform::still_names(companion::FolderHandle folder, const FileName& name) {
    const OpenFolder* const open = folder_of(folder);
    if (open == nullptr) return false;
    const HANDLE named = ::CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool same = identity_of(named) == identity_of(open->handle);
    ::CloseHandle(named);
    return same;
}

EntryType SystemCompanionPlatform::entry_in(companion::FolderHandle folder, std::string_view leaf) {
    const OpenFolder* const open = folder_of(folder);
    if (open == nullptr) return EntryType::other;
    const std::string path = open->path + std::string(leaf);
    const DWORD attributes = ::GetFileAttributesW(wide(std::string_view(path)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryType::nothing : EntryType::other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryType::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryType::folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryType::other;
    return EntryType::file;
}

std::vector<std::string> SystemCompanionPlatform::leftover_temporaries(companion::FolderHandle folder,
                                                                       std::string_view leaf) {
    std::vector<std::string> names;
    const OpenFolder* const open = folder_of(folder);
    if (open == nullptr) return names;
    const std::string pattern =
        open->path + std::string(leaf) + std::string(temporary_mark) + "*" + std::string(temporary_end);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wide(std::string_view(pattern)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name(found.cFileName);
        const std::string text = utf8_from_utf16(std::u16string(name.begin(), name.end()), Surrogates::accepted);
        if (is_temporary_of(text, leaf)) names.push_back(text);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Windows holds no file without a name: the file is made under a temporary
// name beside its final one, opened with the right to rename and delete it,
// marked to be deleted when its last handle closes, and given the final name
// by a rename that never replaces a file.
std::optional<FileHandle> SystemCompanionPlatform::create_unnamed(companion::FolderHandle folder,
                                                                  std::string_view leaf) {
    const OutputsLocked locked;
    const OpenFolder* const open = folder_of(folder);
    UnnamedOutput* const unnamed = unnamed_outputs.of(-1);
    const std::string final_name = open == nullptr ? std::string() : open->path + std::string(leaf);
    if (open == nullptr || unnamed == nullptr || !unnamed->final_name.assign(FileName(final_name))) {
        last_error_ = ENAMETOOLONG;
        return std::nullopt;
    }
    unnamed->folder = folder;
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        CreatedOutput* const slot = created_outputs.free_slot();
        if (slot == nullptr ||
            !temporary_name(unnamed->final_name.view(), ::GetCurrentProcessId(), attempt, slot->name)) {
            last_error_ = ENAMETOOLONG;
            return std::nullopt;
        }
        const std::wstring temporary = wide(slot->name.view());
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            last_error_ = errno_of(error);
            return std::nullopt;
        }
        const std::optional<FileIdentity> identity = identity_of(handle);
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (!identity || fd < 0 || !set_delete_on_close(fd, true)) {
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
    last_error_ = every_temporary_name_taken;
    return std::nullopt;
}

Naming SystemCompanionPlatform::give_name(FileHandle file) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
    CreatedOutput* const output = file < 0 ? nullptr : created_outputs.open_as(file);
    if (unnamed == nullptr || output == nullptr) {
        last_error_ = EBADF;
        return Naming::failed;
    }
    const std::string_view final_name = unnamed->final_name.view();
    const std::optional<std::wstring> base = nt_name(final_name);
    if (!base) {
        last_error_ = ENAMETOOLONG;
        return Naming::failed;
    }
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + base->size() * sizeof(wchar_t));
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(base->size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, base->data(), base->size() * sizeof(wchar_t));
    // The file stays once it has its name: the mark goes first, and comes
    // back should the rename fail.
    set_delete_on_close(file, false);
    if (!::SetFileInformationByHandle(os_handle(file), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = ::GetLastError();
        set_delete_on_close(file, true);
        last_error_ = errno_of(error);
        return last_error_ == EEXIST ? Naming::exists : Naming::failed;
    }
    // The slot names the file by its final name from now on.
    output->name.assign(FileName(final_name));
    unnamed->handle = -1;
    return Naming::named;
}

// The file is still open: it is marked to go with its handle, which then
// closes it.
bool SystemCompanionPlatform::remove_named(FileHandle file) {
    const OutputsLocked locked;
    CreatedOutput* const output = created_outputs.open_as(file);
    if (output == nullptr) return true;
    const bool removed = set_delete_on_close(file, true);
    if (!removed) last_error_ = errno_of(::GetLastError());
    output->active = 0;
    return removed;
}

// A folder's entries are flushed through its handle where the file system
// takes it; where it does not (ERROR_INVALID_FUNCTION), its journal keeps
// them.
bool SystemCompanionPlatform::sync_folder(companion::FolderHandle folder) {
    const OpenFolder* const open = folder_of(folder);
    if (open == nullptr) {
        last_error_ = EBADF;
        return false;
    }
    if (::FlushFileBuffers(open->handle) != 0) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED) return true;
    last_error_ = errno_of(error);
    return false;
}

}  // namespace vantel2lumaro
