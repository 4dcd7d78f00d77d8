// The floor of a conversion: the system calls a full run must make, in the
// same order and with the same sizes, and no conversion at all. What a
// converter costs beyond this program is the price of its own work.
//
//   floor IN.DIR BOOK.FON BOOK.PRE ENTRY_SIZE BOOK_ENTRY_SIZE
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// About as much console text as a run prints before its prompt.
char console_text[620];

bool full_write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

// The signals a run sets up: those that must not end it, and those that end
// it through the deletion of its outputs.
void handle_interrupt(int) {}

void set_up_signals() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = handle_interrupt;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        ::sigaction(signal, &action, nullptr);
    }
}

// An output is created with the interrupts held, and its identity taken.
int create_output(const char* name) {
    sigset_t held;
    sigset_t previous;
    ::sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    struct stat status {};
    ::fstat(fd, &status);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 64;
    const char* input = argv[1];
    const char* book = argv[2];
    const char* prefix = argv[3];
    const std::size_t entry_size = static_cast<std::size_t>(std::atoi(argv[4]));
    const std::size_t book_entry_size = static_cast<std::size_t>(std::atoi(argv[5]));

    for (int fd = 0; fd <= 2; ++fd) ::fcntl(fd, F_GETFD);
    set_up_signals();

    struct stat status {};
    if (::lstat(book, &status) == 0 || ::lstat(prefix, &status) == 0) return 2;
    const int prefix_fd = create_output(prefix);
    // The banner and the names are shown before the input opens.
    std::memset(console_text, ' ', sizeof console_text);
    full_write(1, console_text, 170);
    const int input_fd = ::open(input, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat input_status {};
    ::fstat(input_fd, &input_status);
    ::fstat(input_fd, &input_status);
    const int book_fd = create_output(book);
    if (prefix_fd < 0 || input_fd < 0 || book_fd < 0) return 1;

    unsigned char header[250] = {};
    if (::read(input_fd, header, sizeof header) < 0) return 4;

    full_write(1, console_text, sizeof console_text - 170);
    char answer[2];
    if (::read(0, &answer[0], 1) != 1) return 5;
    ::read(0, &answer[1], 1);

    for (std::size_t line = 0; line < 10; ++line) {
        unsigned char text[27];
        std::size_t length = 0;
        while (length < 25 && header[line * 25 + length] != 0) {
            text[length] = header[line * 25 + length];
            ++length;
        }
        text[length++] = '\r';
        text[length++] = '\n';
        if (!full_write(prefix_fd, text, length)) return 4;
    }
    if (::fsync(prefix_fd) != 0) return 4;
    ::close(prefix_fd);
    full_write(1, "\r\n", 2);

    unsigned char entry[114] = {};
    const unsigned char book_entry[119] = {};
    for (int i = 0; i < 200; ++i) {
        if (::read(input_fd, entry, entry_size) < 0) return 4;
        if (!full_write(book_fd, book_entry, book_entry_size)) return 4;
    }
    ::close(input_fd);
    if (::fsync(book_fd) != 0) return 4;
    ::close(book_fd);
    return 0;
}
