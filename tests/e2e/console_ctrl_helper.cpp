// A Windows helper for the end-to-end tests under Wine: starts a converter in
// a console of its own, with its standard input held open so that it waits
// at the menu, then sends Ctrl-C to that console and reports how the
// converter ended and which outputs remain, as one line:
// "exit=<code in hex> fon=<0|1> pre=<0|1>".
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool exists(const char* name) {
    return ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI keep_running(DWORD) {
    return TRUE;  // the helper itself stays to report
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_ctrl_helper PROGRAM\n");
        return 2;
    }
    ::FreeConsole();
    if (!::AllocConsole()) {
        std::printf("no console\n");
        return 3;
    }
    ::SetConsoleCtrlHandler(keep_running, TRUE);

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    ::CreatePipe(&input_read, &input_write, &inherited, 0);
    ::SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + argv[1] + "\" in out";
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start\n");
        return 4;
    }
    // The phone book is the last file created before the menu.
    for (int i = 0; i < 2000 && !exists("out.fon"); ++i) ::Sleep(5);
    ::Sleep(300);
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::printf("no event\n");
        ::TerminateProcess(process.hProcess, 9);
        return 5;
    }
    if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 9);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit=%lx fon=%d pre=%d\n", static_cast<unsigned long>(code), exists("out.fon") ? 1 : 0,
                exists("out.pre") ? 1 : 0);
    return 0;
}
