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

namespace {

// About as much console text as a run prints before its prompt.
char console_text[620];

bool full_write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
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
    ::signal(SIGPIPE, SIG_IGN);

    struct stat status {};
    if (::lstat(book, &status) == 0 || ::lstat(prefix, &status) == 0) return 2;
    const int prefix_fd = ::open(prefix, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    const int input_fd = ::open(input, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat input_status {};
    struct stat prefix_status {};
    ::fstat(input_fd, &input_status);
    ::fstat(input_fd, &input_status);
    ::fstat(prefix_fd, &prefix_status);
    const int book_fd = ::open(book, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (prefix_fd < 0 || input_fd < 0 || book_fd < 0) return 1;

    unsigned char header[250] = {};
    if (::read(input_fd, header, sizeof header) < 0) return 4;

    std::memset(console_text, ' ', sizeof console_text);
    full_write(1, console_text, sizeof console_text);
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
    ::close(prefix_fd);

    unsigned char entry[114] = {};
    const unsigned char book_entry[119] = {};
    for (int i = 0; i < 200; ++i) {
        if (::read(input_fd, entry, entry_size) < 0) return 4;
        if (!full_write(book_fd, book_entry, book_entry_size)) return 4;
    }
    ::close(input_fd);
    ::close(book_fd);
    full_write(1, "\r\n", 2);
    return 0;
}
