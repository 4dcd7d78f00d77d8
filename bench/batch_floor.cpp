// The floor of a batch: for each directory, the system calls that
// `vantel2lumaro convert` makes for it once its plan is made (the input
// read whole, the two outputs made under no name, written, flushed and
// linked, the folder flushed, one line reported), with no conversion at
// all. With -j N, N threads take the directories in turn, as the
// companion's batch does.
//
//   batch_floor [-j N] FOLDER DIRECTORY...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t book_size = 23800;
constexpr std::size_t prefix_size = 270;

bool full_write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

std::string base_of(const char* path) {
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

// One output: made under no name in the folder, written, flushed, named.
bool write_output(int folder, const std::string& name, const unsigned char* bytes, std::size_t size) {
    const int fd = ::openat(folder, ".", O_WRONLY | O_CLOEXEC | O_TMPFILE, 0666);
    if (fd < 0 || !full_write(fd, bytes, size) || ::fsync(fd) != 0) return false;
    struct stat status {};
    ::fstat(fd, &status);
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    const bool linked = ::linkat(AT_FDCWD, own, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ::close(fd);
    return linked;
}

bool write_directory(int folder, const char* folder_name, const char* input) {
    static thread_local unsigned char bytes[23801];
    const int fd = ::open(input, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || ::read(fd, bytes, sizeof bytes) < 0) return false;
    ::close(fd);
    const std::string base = base_of(input);
    if (::fstatat(folder, (base + ".fon").c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::fstatat(folder, (base + ".pre").c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return false;
    }
    if (!write_output(folder, base + ".pre", bytes, prefix_size) ||
        !write_output(folder, base + ".fon", bytes, book_size) || ::fsync(folder) != 0) {
        return false;
    }
    ::fstat(folder, &status);
    ::stat(folder_name, &status);
    const std::string line = std::string(input) + ": wrote " + folder_name + "/" + base + ".fon\n";
    return full_write(1, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    unsigned jobs = 1;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        jobs = static_cast<unsigned>(std::atoi(argv[2]));
        first = 3;
    }
    if (argc < first + 2 || jobs == 0) return 64;
    const char* folder_name = argv[first];
    const int folder = ::open(folder_name, O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (folder < 0) return 1;
    std::atomic<int> next{first + 1};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (int i = next++; i < argc; i = next++) {
            if (!write_directory(folder, folder_name, argv[i])) failed = true;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    return failed ? 1 : 0;
}
