// SystemCompanionPlatform on Windows: the calls only the companion makes.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <algorithm>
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
// output was taken; or the file system has no hard links and this Windows
// cannot keep a file that was created to be deleted.
constexpr int every_temporary_name_taken = -1;
constexpr int every_way_to_name_refused = -2;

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

// Takes back the deletion that FILE_FLAG_DELETE_ON_CLOSE asked for at the
// file's creation (Windows 10, version 1709 and later); false where the
// system cannot.
bool keep_at_close(FileHandle file) {
    // FileDispositionInfoEx and FILE_DISPOSITION_FLAG_ON_CLOSE, which the
    // headers declare only for later targets than the programs'.
    constexpr auto disposition_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    struct {
        DWORD flags = 0x8;  // on close, and without the flag to delete: the mark goes
    } disposition;
    return ::SetFileInformationByHandle(os_handle(file), disposition_ex, &disposition, sizeof disposition) != 0;
}

// Whether a failed hard link says that the file system has none (FAT,
// exFAT), rather than that the link could not be made there.
bool has_no_links(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER;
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
    if (last_error_ == every_way_to_name_refused) {
        return "this file system has no hard links, and this version of Windows cannot keep a file made to be "
               "deleted (Windows 10, version 1709 or later can)";
    }
    return last_error_ != 0 ? std::strerror(last_error_) : "";
}

companion::NameProblem SystemCompanionPlatform::problem_with_name(const FileName& name) const {
    const std::string text = name.str();
    if (is_windows_device_name(text)) return companion::NameProblem::device;
    if (has_stream_colon(text)) return companion::NameProblem::stream;
    return companion::NameProblem::none;
}

// By the handle, whatever name opened it: "\\.\nul", "\\?\GLOBALROOT\...",
// a named pipe.
companion::OpenedAs SystemCompanionPlatform::opened_as(FileHandle file) {
    const HANDLE handle = os_handle(file);
    switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
            return companion::OpenedAs::file;
        case FILE_TYPE_PIPE:
            return companion::OpenedAs::pipe;
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            return ::GetConsoleMode(handle, &mode) ? companion::OpenedAs::console
                                                   : companion::OpenedAs::character_device;
        }
        default:
            return companion::OpenedAs::other;
    }
}

namespace {

// As the file system compares two characters: ordinal, ignoring case.
bool same_character(char32_t a, char32_t b) {
    wchar_t wide_a[2];
    wchar_t wide_b[2];
    char16_t units[2];
    const int size_a = static_cast<int>(encode_utf16(a, units));
    std::copy(units, units + size_a, wide_a);
    const int size_b = static_cast<int>(encode_utf16(b, units));
    std::copy(units, units + size_b, wide_b);
    return ::CompareStringOrdinal(wide_a, size_a, wide_b, size_b, TRUE) == CSTR_EQUAL;
}

// Whether a file's own name matches the pattern, as cmd's programs match
// it: "*.*" and "*." also take a name without a dot. The system's search
// matches the short 8.3 names too ("*.dir" finds "x.dirty" as X~1.DIR);
// this leaves those out.
bool matches_as_windows_does(std::string_view pattern, std::string_view name) {
    if (wildcard_matches(pattern, name, same_character)) return true;
    if (name.find('.') != std::string_view::npos) return false;
    for (const std::string_view dotted : {std::string_view(".*"), std::string_view(".")}) {
        if (pattern.ends_with(dotted) &&
            wildcard_matches(pattern.substr(0, pattern.size() - dotted.size()), name, same_character)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> SystemCompanionPlatform::files_matching(const std::string& argument) {
    if (!has_wildcards(argument)) return std::nullopt;
    // The folder part stays as it was typed; only the last part matches.
    const std::size_t separator = argument.find_last_of("\\/");
    const std::size_t leaf_at = separator != std::string::npos               ? separator + 1
                                : argument.size() >= 2 && argument[1] == ':' ? 2
                                                                             : 0;
    const std::string folder = argument.substr(0, leaf_at);
    const std::string_view pattern = std::string_view(argument).substr(leaf_at);
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(wide(std::string_view(argument)).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::wstring_view leaf(found.cFileName);
        const std::string text = utf8_from_utf16(std::u16string(leaf.begin(), leaf.end()), Surrogates::accepted);
        if (matches_as_windows_does(pattern, text)) names.push_back(folder + text);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // In the order of their names, as the file system compares them, whatever
    // order the file system lists them in.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::wstring wide_a = wide(std::string_view(a));
        const std::wstring wide_b = wide(std::string_view(b));
        return ::CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                      static_cast<int>(wide_b.size()), TRUE) == CSTR_LESS_THAN;
    });
    return names;
}

// As the file system compares names: ordinal, ignoring case, which is the
// comparison of the names' letters in upper case.
std::string SystemCompanionPlatform::name_key(std::string_view name) const {
    std::wstring key = wide(name);
    if (!key.empty()) {
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, key.data(), static_cast<int>(key.size()), key.data(),
                        static_cast<int>(key.size()), nullptr, nullptr, 0);
    }
    return utf8_from_utf16(std::u16string(key.begin(), key.end()), Surrogates::accepted);
}

namespace {

std::optional<companion::FileFacts> facts_from(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    const DWORD kind = ::GetFileType(handle);
    const companion::EntryType type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                          ? companion::EntryType::folder
                                      : kind == FILE_TYPE_DISK ? companion::EntryType::file
                                                               : companion::EntryType::other;
    return companion::FileFacts{info.dwVolumeSerialNumber,
                                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                                (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, type};
}

}  // namespace

std::optional<companion::FileFacts> SystemCompanionPlatform::facts_of(const FileName& name) {
    const HANDLE handle =
        ::CreateFileW(wide(name).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        last_error_ = errno_of(::GetLastError());
        return std::nullopt;
    }
    const std::optional<companion::FileFacts> facts = facts_from(handle);
    ::CloseHandle(handle);
    if (!facts) last_error_ = EIO;
    return facts;
}

std::optional<companion::FileFacts> SystemCompanionPlatform::facts_of_open(FileHandle file) {
    const std::optional<companion::FileFacts> facts = facts_from(os_handle(file));
    if (!facts) last_error_ = EIO;
    return facts;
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

void SystemCompanionPlatform::keep(std::span<const FileHandle> files) {
    const OutputsLocked locked;
    for (const FileHandle file : files) {
        if (CreatedOutput* const output = created_outputs.open_as(file)) output->active = 0;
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

std::vector<companion::Temporary> SystemCompanionPlatform::temporaries_in(companion::FolderHandle folder) {
    std::vector<companion::Temporary> found;
    const OpenFolder* const open = folder_of(folder);
    if (open == nullptr) return found;
    const std::string pattern = open->path + "*" + std::string(temporary_mark) + "*" + std::string(temporary_end);
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(wide(std::string_view(pattern)).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        const std::wstring_view name(entry.cFileName);
        const std::string text = utf8_from_utf16(std::u16string(name.begin(), name.end()), Surrogates::accepted);
        const std::string_view leaf = final_name_of_temporary(text);
        if (!leaf.empty()) found.push_back({text, std::string(leaf)});
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return found;
}

// Windows holds no file without a name: the file is made under a temporary
// name beside its final one, and created marked for deletion when its last
// handle closes (FILE_FLAG_DELETE_ON_CLOSE), so that from its first moment a
// process ended from outside (End task, taskkill /F) leaves no temporary
// behind: the system deletes it.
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
        // Shared for the hard link that gives it its name, which opens it
        // again by that name.
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            last_error_ = errno_of(error);
            return std::nullopt;
        }
        const std::optional<FileIdentity> identity = identity_of(handle);
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (!identity || fd < 0) {
            // Closing it deletes it.
            if (fd >= 0) {
                ::_close(fd);
            } else {
                ::CloseHandle(handle);
            }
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

// The final name is a hard link to the whole file, made only where no file
// has that name (NTFS, ReFS, a share); the temporary name still goes with
// the handle, as it was marked to. Where the file system has no hard links
// (FAT, exFAT), the mark is taken back and the file renamed without
// replacing; a kill in between, a moment, would leave the temporary.
Naming SystemCompanionPlatform::give_name(FileHandle file) {
    const OutputsLocked locked;
    UnnamedOutput* const unnamed = file < 0 ? nullptr : unnamed_outputs.of(file);
    CreatedOutput* const output = file < 0 ? nullptr : created_outputs.open_as(file);
    if (unnamed == nullptr || output == nullptr) {
        last_error_ = EBADF;
        return Naming::failed;
    }
    const std::string final_name(unnamed->final_name.view());
    const std::wstring wide_final = wide(std::string_view(final_name));
    const std::wstring wide_temporary = wide(output->name.view());
    const auto named = [&] {
        // The slot names the file by its final name from now on.
        output->name.assign(FileName(final_name));
        unnamed->handle = -1;
        return Naming::named;
    };
    if (::CreateHardLinkW(wide_final.c_str(), wide_temporary.c_str(), nullptr)) return named();
    const DWORD link_error = ::GetLastError();
    if (!has_no_links(link_error)) {
        last_error_ = errno_of(link_error);
        return last_error_ == EEXIST ? Naming::exists : Naming::failed;
    }
    const std::optional<std::wstring> base = nt_name(final_name);
    if (!base) {
        last_error_ = ENAMETOOLONG;
        return Naming::failed;
    }
    if (!keep_at_close(file)) {
        last_error_ = every_way_to_name_refused;
        return Naming::failed;
    }
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + base->size() * sizeof(wchar_t));
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(base->size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, base->data(), base->size() * sizeof(wchar_t));
    if (::SetFileInformationByHandle(os_handle(file), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        return named();
    }
    const DWORD error = ::GetLastError();
    // Not named: the temporary goes, as it would have.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(os_handle(file), FileDispositionInfo, &disposition, sizeof disposition);
    last_error_ = errno_of(error);
    return last_error_ == EEXIST ? Naming::exists : Naming::failed;
}

// The final name is deleted if it still names this file; the temporary name,
// where the file has one still, goes with the handle.
bool SystemCompanionPlatform::remove_named(FileHandle file) {
    const OutputsLocked locked;
    CreatedOutput* const output = created_outputs.open_as(file);
    if (output == nullptr) return true;
    const bool removed = delete_if_same(output->name.view(), output->identity);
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

// Windows writes a batch one directory after another: its console control
// handler and the deletion marks of its temporaries are proven so.
// This build writes no workbook, the one library that needs it.
companion::Result<std::string> SystemCompanionPlatform::written_under_own_name(
    const std::function<companion::Done(const std::string& name)>& write) {
    (void)write;
    return companion::Failure{"this system has no private file for it"};
}

companion::Result<void*> SystemCompanionPlatform::library_symbol(const std::string& library, const std::string&) {
    return companion::Failure{library + ": this build loads no library of its own"};
}

unsigned SystemCompanionPlatform::parallel_writes() const {
    return 1;
}

void SystemCompanionPlatform::hold_interrupts() {}

void SystemCompanionPlatform::take_interrupt(int) {}

void SystemCompanionPlatform::release_interrupts() {}

}  // namespace vantel2lumaro
