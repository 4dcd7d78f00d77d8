// The companion against its yardsticks, side by side in one run:
//   - start-up (what, --version, --help) against a C hello;
//   - show and export of a full directory against cat, as the work beyond
//     start-up (a command's instructions less those of --version);
//   - convert over 1,000 full directories against a plain batch with the
//     same system calls (batch_floor), each written at once (-j 8) and one
//     after another (-j 1);
//   - import's peak memory on a good export and on inputs made to exhaust it.
// Instructions are callgrind's (the same for the same binary and input);
// wall times are medians of runs taken in turn, so that a busy moment of
// the machine falls on every program alike.
//
//   companion_bench [RUNS] [BATCH_ROUNDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "process_runner.hpp"

namespace fs = std::filesystem;
using bench::median;
using bench::ratio;
using Command = std::vector<std::string>;

namespace {

struct Timed {
    Timed(const char* label_, Command command_) : label(label_), command(std::move(command_)) {}
    const char* label;
    Command command;
    long instructions = 0;
    std::vector<double> wall;
    std::vector<double> rss;
};

// Each command run `runs` times, in turn with the others, and once under
// callgrind.
void measure(std::vector<Timed>& commands, const fs::path& dir, int runs) {
    for (int i = 0; i < runs; ++i) {
        for (Timed& timed : commands) {
            const bench::Measure m = bench::run(timed.command, dir);
            timed.wall.push_back(m.wall_ms);
            timed.rss.push_back(static_cast<double>(m.max_rss_kb));
        }
    }
    for (Timed& timed : commands) timed.instructions = bench::instructions(timed.command, dir);
}

void start_up(const fs::path& dir, int runs) {
    const std::string program = COMPANION_PATH;
    std::vector<Timed> commands = {
        {"C hello", {HELLO_PATH}},
        {"what", {program, "what", SAMPLES_DIR "/vantel.dir"}},
        {"--version", {program, "--version"}},
        {"--help", {program, "--help"}},
    };
    measure(commands, dir, runs);
    const Timed& hello = commands[0];
    std::printf("Start-up, %d runs of each\n", runs);
    std::printf("%-10s | %10s %6s | %8s %6s\n", "command", "instr", "ratio", "wall ms", "ratio");
    for (const Timed& timed : commands) {
        std::printf("%-10s | %10ld %6.2f | %8.3f %6.2f\n", timed.label, timed.instructions,
                    ratio(timed.instructions, hello.instructions), median(timed.wall),
                    median(timed.wall) / median(hello.wall));
    }
}

void full_directory(const fs::path& dir, int runs) {
    const std::string program = COMPANION_PATH;
    const std::string full = FULL_DIR "/full20.dir";
    std::vector<Timed> commands = {
        {"cat", {"/bin/cat", full}},
        {"--version", {program, "--version"}},
        {"show", {program, "show", full}},
        {"export csv", {program, "export", full}},
        {"export json", {program, "export", "--format", "json", full}},
        {"jsonl", {program, "export", "--format", "jsonl", full}},
    };
    measure(commands, dir, runs);
    const long start = commands[1].instructions;
    std::printf("\nA full 2.0 directory (200 entries), %d runs of each\n", runs);
    std::printf("%-11s | %10s %10s %6s | %8s %6s\n", "command", "instr", "beyond", "/cat", "wall ms", "/cat");
    for (const Timed& timed : commands) {
        const long beyond = timed.label == std::string("cat") ? timed.instructions : timed.instructions - start;
        std::printf("%-11s | %10ld %10ld %6.1f | %8.3f %6.2f\n", timed.label, timed.instructions, beyond,
                    ratio(beyond, commands[0].instructions), median(timed.wall),
                    median(timed.wall) / median(commands[0].wall));
    }
}

void batch(const fs::path& dir, int rounds) {
    constexpr int count = 1000;
    const fs::path inputs = dir / "in";
    fs::create_directory(inputs);
    Command names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "in/d" + std::to_string(i) + ".dir";
        fs::copy_file(FULL_DIR "/full20.dir", dir / name);
        names.push_back(name);
    }
    const auto with_names = [&](Command command) {
        command.insert(command.end(), names.begin(), names.end());
        return command;
    };
    const std::string program = COMPANION_PATH;
    const Command convert = {program, "convert", "--layout", "a", "--protocol", "z", "-o", "out"};
    std::vector<Timed> commands = {
        {"convert (-j 8)", with_names(convert)},
        {"convert -j 1", with_names([&] {
             Command serial = convert;
             serial.insert(serial.begin() + 2, {"-j", "1"});
             return serial;
         }())},
        {"floor -j 8", with_names({BATCH_FLOOR_PATH, "-j", "8", "out"})},
        {"floor -j 1", with_names({BATCH_FLOOR_PATH, "out"})},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Timed& timed : commands) {
            fs::remove_all(dir / "out");
            fs::create_directory(dir / "out");
            ::sync();
            const bench::Measure m = bench::run(timed.command, dir);
            timed.wall.push_back(m.wall_ms);
            timed.rss.push_back(static_cast<double>(m.max_rss_kb));
        }
    }
    fs::remove_all(dir / "out");
    std::printf("\nconvert over %d full directories, %d rounds (the storage's own speed: compare within a run)\n",
                count, rounds);
    std::printf("%-15s | %8s %9s %9s | %8s\n", "command", "wall ms", "/-j 1", "/floor", "rss KiB");
    const double serial = median(commands[1].wall);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Timed& timed = commands[i];
        // Each program against the floor that writes as it does.
        const double floor = median(commands[i % 2 == 0 ? 2 : 3].wall);
        std::printf("%-15s | %8.1f %9.2f %9.2f | %8.0f\n", timed.label, median(timed.wall), median(timed.wall) / serial,
                    median(timed.wall) / floor, median(timed.rss));
    }
}

// import's peak memory on a good export and on inputs made to exhaust it:
// a 1 MiB CSV of junk lines (one error a row), two of them, and JSON nested
// 150,000 deep. Each ends with a message; the memory should stay near the
// good import's.
void import_memory(const fs::path& dir, int runs) {
    const std::string program = COMPANION_PATH;
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    std::string flood;
    while (flood.size() + 3 <= (1u << 20)) flood += "a\r\n";
    write("flood.csv", flood);
    write("bomb.json", "{\"entries\": [" + std::string(150000, '[') + std::string(150000, ']') + "]}");
    write("h.pre", "A\r\nB\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    const Command export_full = {program, "export", "--format", "json", "-o", "good.json", FULL_DIR "/full20.dir"};
    bench::run(export_full, dir);
    const Command import = {program, "import", "--layout", "a", "--protocol", "x", "-n", "-o", "out"};
    const auto with = [&](std::initializer_list<std::string> inputs) {
        Command command = import;
        command.insert(command.end(), inputs);
        return command;
    };
    std::vector<Timed> commands = {
        {"good export", with({"good.json"})},
        {"junk CSV", with({"--prefix", "h.pre", "flood.csv"})},
        {"two junk CSVs", with({"--prefix", "h.pre", "flood.csv", "flood.csv"})},
        {"depth bomb", with({"--prefix", "h.pre", "bomb.json"})},
    };
    // Every input but the good one is refused: status 2.
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const bench::Measure m = bench::run(commands[c].command, dir, "/dev/null", "/dev/null", c == 0 ? 0 : 2);
            commands[c].wall.push_back(m.wall_ms);
            commands[c].rss.push_back(static_cast<double>(m.max_rss_kb));
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        commands[c].instructions = bench::instructions(commands[c].command, dir, "/dev/null", c == 0 ? 0 : 2);
    }
    std::printf("\nimport -n, peak memory, %d runs of each\n", runs);
    std::printf("%-14s | %8s %6s | %8s | %10s\n", "input", "rss KiB", "/good", "wall ms", "instr");
    for (const Timed& timed : commands) {
        std::printf("%-14s | %8.0f %6.2f | %8.3f | %10ld\n", timed.label, median(timed.rss),
                    median(timed.rss) / median(commands[0].rss), median(timed.wall), timed.instructions);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path dir = fs::temp_directory_path() / ("v2l-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    start_up(dir, runs);
    full_directory(dir, runs / 4 > 0 ? runs / 4 : 1);
    import_memory(dir, runs / 10 > 0 ? runs / 10 : 1);
    batch(dir, rounds);
    fs::remove_all(dir);
    return 0;
}
