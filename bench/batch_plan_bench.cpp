// The batch layer at sizes a command line cannot hold, run in process:
//   - planning (convert -n) of N directories, N from 100 to 100,000, as
//     callgrind's instructions per input beyond a batch of one: flat when
//     planning is linear (one hash look-up of each output's name, each
//     folder listed once);
//   - a batch of 1,000 full directories written into a folder that already
//     holds 100,000 files, against one into an empty folder.
// The directories are sparse files of a directory's size: planning reads
// none of them.
//
//   batch_plan_bench            the tables
//   batch_plan_bench plan N DIR    one planning run (what the tables measure)
//   batch_plan_bench write DIR     one batch written into DIR/out
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "companion/companion.hpp"
#include "process_runner.hpp"
#include "system/companion_system_platform.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the companion in this process on `arguments`, as its entry would.
int companion(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const vantel2lumaro::CommandLine command_line{"vantel2lumaro", views};
    vantel2lumaro::SystemCompanionPlatform platform;
    return vantel2lumaro::companion::companion_main(command_line, platform);
}

// Put together piece by piece: GCC 12 warns wrongly of an overlapping copy
// where a literal is added to a number's text.
std::string numbered(const char* before, std::size_t number, const char* after) {
    std::string name(before);
    name += std::to_string(number);
    name += after;
    return name;
}

std::string input_name(std::size_t i) {
    return numbered("in/d", i, ".dir");
}

// `count` sparse directories of the 2.0 size in DIR/in, made once.
void make_inputs(const fs::path& dir, std::size_t count) {
    fs::create_directories(dir / "in");
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path name = dir / input_name(i);
        if (fs::exists(name)) continue;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::ftruncate(fd, 23050) != 0) std::exit(1);
        ::close(fd);
    }
}

int plan(std::size_t count, const fs::path& dir) {
    if (::chdir(dir.c_str()) != 0) return 1;
    std::vector<std::string> arguments = {"convert", "-n", "-q", "--layout", "a", "--protocol", "x", "-o", "out"};
    for (std::size_t i = 0; i < count; ++i) arguments.push_back(input_name(i));
    fs::create_directories("out");
    return companion(arguments);
}

int write(const fs::path& dir) {
    if (::chdir(dir.c_str()) != 0) return 1;
    std::vector<std::string> arguments = {"convert", "-q", "--layout", "a", "--protocol", "x", "-o", "out"};
    for (std::size_t i = 0; i < 1000; ++i) arguments.push_back(numbered("full/d", i, ".dir"));
    return companion(arguments);
}

void planning_table(const std::string& self, const fs::path& dir) {
    const std::vector<std::size_t> counts = {1, 100, 1000, 10000, 100000};
    make_inputs(dir, counts.back());
    std::printf("Planning (convert -n), callgrind instructions\n");
    std::printf("%8s | %14s | %10s\n", "inputs", "instructions", "per input");
    long one = 0;
    for (const std::size_t count : counts) {
        const long instructions = bench::instructions({self, "plan", std::to_string(count), dir.string()}, dir);
        if (count == 1) {
            one = instructions;
            std::printf("%8zu | %14ld | %10s\n", count, instructions, "(start-up)");
            continue;
        }
        std::printf("%8zu | %14ld | %10.0f\n", count, instructions,
                    static_cast<double>(instructions - one) / static_cast<double>(count - 1));
    }
}

void folder_table(const std::string& self, const fs::path& dir, int rounds) {
    fs::create_directories(dir / "full");
    std::ifstream sample(FULL_DIR "/full20.dir", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 1000; ++i)
        std::ofstream(dir / "full" / numbered("d", static_cast<std::size_t>(i), ".dir"), std::ios::binary) << bytes;
    std::printf("\n1,000 full directories written (convert -j 8), %d rounds\n", rounds);
    std::printf("%-24s | %8s | %14s\n", "output folder", "wall ms", "instructions");
    for (const bool crowded : {false, true}) {
        std::vector<double> wall;
        long instructions = 0;
        for (int round = 0; round <= rounds; ++round) {
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
            if (crowded) {
                for (int i = 0; i < 100000; ++i) {
                    const int fd = ::open((dir / "out" / numbered("other", static_cast<std::size_t>(i), "")).c_str(),
                                          O_WRONLY | O_CREAT, 0644);
                    if (fd >= 0) ::close(fd);
                }
            }
            ::sync();
            if (round == rounds) {
                instructions = bench::instructions({self, "write", dir.string()}, dir);
            } else {
                wall.push_back(bench::run({self, "write", dir.string()}, dir).wall_ms);
            }
        }
        std::printf("%-24s | %8.1f | %14ld\n", crowded ? "holding 100,000 files" : "empty", bench::median(wall),
                    instructions);
    }
    fs::remove_all(dir / "out");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "plan") return plan(std::stoul(argv[2]), argv[3]);
    if (argc == 3 && std::string_view(argv[1]) == "write") return write(argv[2]);
    const std::string self = fs::absolute(argv[0]).string();
    const fs::path dir = fs::temp_directory_path() / ("v2l-batch-" + std::to_string(::getpid()));
    planning_table(self, dir);
    folder_table(self, dir, argc > 1 ? std::atoi(argv[1]) : 3);
    fs::remove_all(dir);
    return 0;
}
