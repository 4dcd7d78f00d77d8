// The Windows calls' helpers that both Windows platform files use: the
// converters' (windows_platform.cpp) and the companion's
// (windows_companion_platform.cpp).
#pragma once

// clang-format off
#include <windows.h>
// clang-format on
#include <io.h>

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "system/created_outputs.hpp"
#include "formats/characters.hpp"

namespace vantel2lumaro::windows {

inline std::wstring wide(std::string_view name) {
    const std::u16string utf16 = utf16_from_wtf8(name);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::wstring wide(const FileName& name) {
    const std::string whole = name.str();
    return wide(std::string_view(whole));
}

inline unsigned int chunk(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

inline HANDLE os_handle(FileHandle fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

inline std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The console control handler runs on a thread of its own. Every change to
// the outputs' slots, and every write, flush and close of an output, is made
// under this lock; the handler takes it and never gives it back, so the run
// stops at its next file call while the handler closes and deletes.
extern CRITICAL_SECTION outputs_lock;

class OutputsLocked {
public:
    OutputsLocked() { ::EnterCriticalSection(&outputs_lock); }
    ~OutputsLocked() { ::LeaveCriticalSection(&outputs_lock); }
    OutputsLocked(const OutputsLocked&) = delete;
    OutputsLocked& operator=(const OutputsLocked&) = delete;
};

// Deletes the file `name` if it is still the one with `identity`: the name
// is opened for deletion, its identity compared, and that very handle marks
// the file deleted, so no other file can take its place in between.
inline bool delete_if_same(std::string_view name, const FileIdentity& identity) {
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

// Which standard streams were closed at start: the companion, whose
// product is its standard output, refuses to write to the null device that
// stands in for a closed one.
extern std::array<bool, 3> stream_was_closed;

}  // namespace vantel2lumaro::windows
