// Whole-process benchmark: each converter against the floor program, run
// alternately on the same full directory with fresh outputs every time.
// Prints the median wall time, the median user + system CPU time, the peak
// resident memory and, under callgrind, the user-space instruction count.
//
//   process_bench [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* directory;  // the bundled sample (12 entries used) or a full one
    int entry_size;
    int book_entry_size;
};

const Program programs[] = {
    {"conv20a", CONV20A_PATH, SAMPLES_DIR "/vantel.dir", 114, 119},
    {"conv11a", CONV11A_PATH, SAMPLES_DIR "/vantel11.dir", 74, 119},
    {"conv20b", CONV20B_PATH, SAMPLES_DIR "/vantel.dir", 114, 118},
    {"conv11b", CONV11B_PATH, SAMPLES_DIR "/vantel11.dir", 74, 118},
    {"conv20a", CONV20A_PATH, FULL_DIR "/full20.dir", 114, 119},
    {"conv11a", CONV11A_PATH, FULL_DIR "/full11.dir", 74, 119},
    {"conv20b", CONV20B_PATH, FULL_DIR "/full20.dir", 114, 118},
    {"conv11b", CONV11B_PATH, FULL_DIR "/full11.dir", 74, 118},
};

struct Measure {
    double wall_ms;
    double cpu_ms;
    long max_rss_kb;
};

// Runs `argv` in `dir` with the answer file as standard input and standard
// output sent to /dev/null; error output kept for valgrind's report.
Measure run(const std::vector<std::string>& argv, const fs::path& dir, const char* stderr_file = "/dev/null") {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in = ::open("answer", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", argv[0].c_str(), status);
        std::exit(1);
    }
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return {std::chrono::duration<double, std::milli>(end - start).count(), ms(usage.ru_utime) + ms(usage.ru_stime),
            usage.ru_maxrss};
}

void clear_outputs(const fs::path& dir) {
    fs::remove(dir / "out.fon");
    fs::remove(dir / "out.pre");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long instructions(const std::vector<std::string>& argv, const fs::path& dir) {
    std::vector<std::string> command = {VALGRIND_PATH, "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    command.insert(command.end(), argv.begin(), argv.end());
    const fs::path report = dir / "callgrind.txt";
    run(command, dir, report.c_str());
    clear_outputs(dir);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string s = text.str();
    if (std::regex_search(s, match, std::regex("Collected : ([0-9]+)"))) return std::stol(match[1]);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("v2l-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "answer") << "x\n";

    std::printf("%d runs of each, alternating with the floor program\n\n", runs);
    std::printf("%-8s %-6s | %8s %8s %6s | %8s %8s | %8s %8s %6s | %10s %10s %6s\n", "program", "input", "wall ms",
                "floor", "ratio", "cpu ms", "floor", "rss KiB", "floor", "ratio", "instr", "floor", "ratio");
    for (const Program& p : programs) {
        fs::copy_file(p.directory, dir / "in.dir", fs::copy_options::overwrite_existing);
        const std::vector<std::string> converter = {p.path, "in.dir", "out.fon"};
        const std::vector<std::string> floor = {FLOOR_PATH,
                                                "in.dir",
                                                "out.fon",
                                                "out.pre",
                                                std::to_string(p.entry_size),
                                                std::to_string(p.book_entry_size)};
        std::vector<double> wall, floor_wall, cpu, floor_cpu, wall_ratio, rss, floor_rss;
        for (int i = 0; i < runs; ++i) {
            const Measure a = run(converter, dir);
            clear_outputs(dir);
            const Measure b = run(floor, dir);
            clear_outputs(dir);
            wall.push_back(a.wall_ms);
            floor_wall.push_back(b.wall_ms);
            wall_ratio.push_back(a.wall_ms / b.wall_ms);
            cpu.push_back(a.cpu_ms);
            floor_cpu.push_back(b.cpu_ms);
            rss.push_back(static_cast<double>(a.max_rss_kb));
            floor_rss.push_back(static_cast<double>(b.max_rss_kb));
        }
        const long ins = instructions(converter, dir);
        const long floor_ins = instructions(floor, dir);
        const bool full = std::string(p.directory).find("/full") != std::string::npos;
        std::printf("%-8s %-6s | %8.3f %8.3f %6.2f | %8.3f %8.3f | %8.0f %8.0f %6.2f | %10ld %10ld %6.2f\n", p.name,
                    full ? "full" : "sample", median(wall), median(floor_wall), median(wall_ratio), median(cpu),
                    median(floor_cpu), median(rss), median(floor_rss), median(rss) / median(floor_rss), ins, floor_ins,
                    floor_ins > 0 ? static_cast<double>(ins) / static_cast<double>(floor_ins) : 0.0);
    }
    fs::remove_all(dir);
    return 0;
}
