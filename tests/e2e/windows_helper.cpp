// A Windows helper for the end-to-end tests under Wine, one job per first
// argument; each reports on its standard output, which the tests read.
//
//   ctrl-c PROGRAM
//       starts a converter in a console of its own, with its standard input
//       held open so that it waits at the menu, sends Ctrl-C to that console
//       and reports how the converter ended and which outputs remain:
//       "exit=<code in hex> fon=<0|1> pre=<0|1>".
//   ctrl-c-at-close PROGRAM
//       the same, but answers the menu with X and sends Ctrl-C once the
//       phone book is whole and the program waits at its closing prompt
//       ("Press Enter to close this window."), which PROGRAM must show
//       wherever it runs (a test build).
//   ctrl-c-at-end PROGRAM
//       answers X and sends Ctrl-C the moment the phone book is whole: while
//       the run flushes, closes and keeps its outputs, or just after.
//   end-task MILLISECONDS PROGRAM [ARGUMENT...]
//       starts the program, and after that long ends it as Task Manager's End
//       task and `taskkill /F` do (TerminateProcess): "ended" or "finished".
//   resources FILE
//       prints the strings of the file's version resource ("NAME=VALUE") and
//       its application manifest.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// One argument on a command line as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring command_line(const std::vector<std::wstring>& arguments, std::size_t first) {
    std::wstring line;
    for (std::size_t i = first; i < arguments.size(); ++i) line += (line.empty() ? L"" : L" ") + quoted(arguments[i]);
    return line;
}

bool exists(const char* name) {
    return ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI keep_running(DWORD) {
    return TRUE;  // the helper itself stays to report
}

// A pipe for a child's standard input: its end to read, inherited, and ours
// to write.
struct InputPipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

InputPipe input_pipe() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    InputPipe pipe;
    ::CreatePipe(&pipe.read, &pipe.write, &inherited, 0);
    ::SetHandleInformation(pipe.write, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

std::optional<PROCESS_INFORMATION> start(std::wstring line, HANDLE input, HANDLE output) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    return process;
}

bool new_console() {
    ::FreeConsole();
    if (!::AllocConsole()) return false;
    ::SetConsoleCtrlHandler(keep_running, TRUE);
    return true;
}

std::uintmax_t size_of(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Either layout's whole phone book: 200 entries of 118 or 119 bytes.
constexpr std::uintmax_t smallest_whole_book = 200 * 118;

enum class Moment { at_the_menu, at_the_end, at_the_closing_prompt };

int ctrl_c(const std::vector<std::wstring>& arguments, Moment moment) {
    if (!new_console()) {
        std::printf("no console\n");
        return 3;
    }
    const InputPipe input = input_pipe();
    const std::optional<PROCESS_INFORMATION> process =
        start(quoted(arguments[2]) + L" in out", input.read, ::GetStdHandle(STD_OUTPUT_HANDLE));
    if (!process) {
        std::printf("cannot start\n");
        return 4;
    }
    // The phone book is the last file created before the menu.
    for (int i = 0; i < 2000 && !exists("out.fon"); ++i) ::Sleep(5);
    if (moment != Moment::at_the_menu) {
        DWORD written = 0;
        ::WriteFile(input.write, "x\n", 2, &written, nullptr);
        for (int i = 0; i < 20000 && size_of("out.fon") < smallest_whole_book; ++i)
            ::Sleep(moment == Moment::at_the_end ? 0 : 5);
    }
    if (moment != Moment::at_the_end) ::Sleep(300);
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::printf("no event\n");
        ::TerminateProcess(process->hProcess, 9);
        return 5;
    }
    if (::WaitForSingleObject(process->hProcess, 20000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process->hProcess, 9);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process->hProcess, &code);
    std::printf("exit=%lx fon=%d pre=%d\n", static_cast<unsigned long>(code), exists("out.fon") ? 1 : 0,
                exists("out.pre") ? 1 : 0);
    return 0;
}

int end_task(const std::vector<std::wstring>& arguments) {
    const HANDLE null_device = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetHandleInformation(null_device, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    const std::optional<PROCESS_INFORMATION> process = start(command_line(arguments, 3), null_device, null_device);
    if (!process) {
        std::printf("cannot start\n");
        return 4;
    }
    const DWORD delay = static_cast<DWORD>(std::stoul(arguments[2]));
    if (::WaitForSingleObject(process->hProcess, delay) == WAIT_OBJECT_0) {
        std::printf("finished\n");
        return 0;
    }
    ::TerminateProcess(process->hProcess, 1);
    ::WaitForSingleObject(process->hProcess, 20000);
    std::printf("ended\n");
    return 0;
}

int resources(const std::vector<std::wstring>& arguments) {
    const std::wstring& file = arguments[2];
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<char> version(size);
    if (size > 0 && ::GetFileVersionInfoW(file.c_str(), 0, size, version.data())) {
        struct Translation {
            WORD language;
            WORD code_page;
        };
        Translation* translation = nullptr;
        UINT length = 0;
        ::VerQueryValueW(version.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                         &length);
        for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                                    L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
            wchar_t path[128];
            std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation ? translation->language : 0x0409,
                          translation ? translation->code_page : 1200, name);
            wchar_t* value = nullptr;
            if (::VerQueryValueW(version.data(), path, reinterpret_cast<void**>(&value), &length) && length > 0) {
                print(utf8(name) + "=" + utf8(std::wstring_view(value, length - 1)) + "\n");
            }
        }
    }
    const HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC manifest = module ? ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
    if (manifest) {
        const char* text = static_cast<const char*>(::LockResource(::LoadResource(module, manifest)));
        print(std::string(text, ::SizeofResource(module, manifest)));
    }
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const std::vector<std::wstring> arguments(wide, wide + count);
    ::LocalFree(wide);
    const std::wstring job = arguments.size() > 1 ? arguments[1] : L"";
    if (job == L"ctrl-c" && arguments.size() == 3) return ctrl_c(arguments, Moment::at_the_menu);
    if (job == L"ctrl-c-at-end" && arguments.size() == 3) return ctrl_c(arguments, Moment::at_the_end);
    if (job == L"ctrl-c-at-close" && arguments.size() == 3) return ctrl_c(arguments, Moment::at_the_closing_prompt);
    if (job == L"end-task" && arguments.size() >= 4) return end_task(arguments);
    if (job == L"resources" && arguments.size() == 3) return resources(arguments);
    std::fprintf(stderr, "usage: windows_helper ctrl-c|ctrl-c-at-end|ctrl-c-at-close|end-task|resources ...\n");
    return 2;
}
