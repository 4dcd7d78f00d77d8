// Texts and checks shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::test {

inline const std::string conv20a_path = CONV20A_PATH;
inline const std::string conv11a_path = CONV11A_PATH;
inline const std::string conv20b_path = CONV20B_PATH;
inline const std::string conv11b_path = CONV11B_PATH;

inline const std::string authorship_notice =
    "vantel2lumaro " VANTEL2LUMARO_VERSION ", free software under the MIT License.\n";

inline std::string banner_of(const std::string& version) {
    return "This utility converts Vantel " + version + " directories to Lumaro 5.0\n\n" + authorship_notice;
}

inline std::string converting(const std::string& input, const std::string& book, const std::string& prefix) {
    return "\nConverting " + input + " into " + book + " and " + prefix + ".\n\n";
}

inline const std::string menu_titles =
    "Not all Vantel protocols are available in Lumaro!\n"
    "Please choose a default protocol from the list below:\n";
inline const std::string full_menu = menu_titles +
    "\tA - ASCII\n\tX - XMODEM\n\tC - XMODEM/CRC\n\tR - XMODEM/RELAXED\n\tO - 1K XMODEM\n"
    "\tK - 1K XMODEM/G\n\tY - YMODEM\n\tG - YMODEM/G\n\tZ - ZMODEM\n\tQ - Quit, I'm not sure!\n"
    "Your Choice -->\n";
inline const std::string short_menu = menu_titles +
    "\tA - ASCII\n\tX - XMODEM\n\tC - XMODEM/CRC\n\tR - XMODEM/RELAXED\n\tO - 1K XMODEM\n"
    "\tY - YMODEM\n\tZ - ZMODEM\n\tQ - Quit, I'm not sure!\n"
    "Your Choice -->\n";

inline std::string file_entry(const ByteVector& bytes) {
    return "file:" + to_string(bytes);
}

inline timespec modification_time(const std::filesystem::path& path) {
    struct stat status{};
    ::lstat(path.c_str(), &status);
    return status.st_mtim;
}

// Runs `program` in `dir` and checks what every run must keep: nothing on
// standard error, every entry that existed before unchanged (the input's
// modification time too), and exactly `new_entries` added.
inline ProcessResult run_and_check(const std::string& program, const std::vector<std::string>& arguments,
                                   const TempDir& dir, const RunOptions& options, const Snapshot& new_entries,
                                   const std::string& input_name = "in.dir") {
    const Snapshot before = snapshot(dir.path());
    const bool has_input = before.count(input_name) > 0;
    const timespec input_time = has_input ? modification_time(dir.path() / input_name) : timespec{};

    const ProcessResult result = run_program(program, arguments, dir.path(), options);

    EXPECT_EQ(result.err, "");
    Snapshot expected = before;
    for (const auto& [name, entry] : new_entries) {
        EXPECT_EQ(before.count(name), 0u) << name << " existed before the run";
        expected[name] = entry;
    }
    const Snapshot after = snapshot(dir.path());
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, entry] : expected) {
        const auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is missing";
        } else if (found->second != entry) {
            ADD_FAILURE() << name << " differs: " << found->second.size() << " bytes, expected " << entry.size();
        }
    }
    for (const auto& [name, entry] : after) {
        EXPECT_EQ(expected.count(name), 1u) << "stray entry " << name;
    }
    if (has_input) {
        const timespec now = modification_time(dir.path() / input_name);
        EXPECT_TRUE(now.tv_sec == input_time.tv_sec && now.tv_nsec == input_time.tv_nsec)
            << "the input was modified";
    }
    return result;
}

}  // namespace vantel2lumaro::test
