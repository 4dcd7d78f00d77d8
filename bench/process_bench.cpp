// Whole-process benchmark: each converter against the floor program, run
// alternately on the same full directory with fresh outputs every time.
// Prints the median wall time, the median user + system CPU time, the peak
// resident memory and, under callgrind, the user-space instruction count.
//
//   process_bench [RUNS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace fs = std::filesystem;
using bench::median;

namespace {

// Both sizes go to the floor program as arguments. It reads an entry into a 114-byte buffer and
// writes from one of 119, so neither size may be larger than that.
struct Program {
    const char* name;
    const char* path;
    const char* directory;  // the bundled sample (12 entries used) or a full one
    int entry_size;
    int book_entry_size;
};

// The entry size follows the input (114 for the 2.0 directories, 74 for the 1.1 ones) and the book
// entry size follows the converter's last letter (119 for a, 118 for b). A wrong pair would have
// the floor move a different number of bytes than the converter.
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

// Has to follow each run, the callgrind ones too: the floor exits with 2 when either output
// exists, and bench::run ends the whole benchmark on such a status. Removing a file that is not
// there is no error.
void clear_outputs(const fs::path& dir) {
    fs::remove(dir / "out.fon");
    fs::remove(dir / "out.pre");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("v2l-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Standard input for both programs; the floor reads two bytes and fails without the first. The
    // temporary stream closes at the end of this statement, so the file is complete before a run
    // opens it.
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
            const bench::Measure a = bench::run(converter, dir, "answer");
            clear_outputs(dir);
            const bench::Measure b = bench::run(floor, dir, "answer");
            clear_outputs(dir);
            wall.push_back(a.wall_ms);
            floor_wall.push_back(b.wall_ms);
            // Each run is divided by the floor run right after it, and the median is taken of
            // these ratios. The printed ratio can therefore differ from the two printed medians
            // divided; the memory ratio is that plain division.
            wall_ratio.push_back(a.wall_ms / b.wall_ms);
            cpu.push_back(a.cpu_ms);
            floor_cpu.push_back(b.cpu_ms);
            rss.push_back(static_cast<double>(a.max_rss_kb));
            floor_rss.push_back(static_cast<double>(b.max_rss_kb));
        }
        const long ins = bench::instructions(converter, dir, "answer");
        clear_outputs(dir);
        const long floor_ins = bench::instructions(floor, dir, "answer");
        clear_outputs(dir);
        // Told by the path alone, so the samples' path must not contain "/full".
        const bool full = std::string(p.directory).find("/full") != std::string::npos;
        std::printf("%-8s %-6s | %8.3f %8.3f %6.2f | %8.3f %8.3f | %8.0f %8.0f %6.2f | %10ld %10ld %6.2f\n", p.name,
                    full ? "full" : "sample", median(wall), median(floor_wall), median(wall_ratio), median(cpu),
                    median(floor_cpu), median(rss), median(floor_rss), median(rss) / median(floor_rss), ins, floor_ins,
                    bench::ratio(ins, floor_ins));
    }
    fs::remove_all(dir);
    return 0;
}
