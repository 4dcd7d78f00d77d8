// Names as Windows sees them, for the Windows programs under Wine: drive
// letters, backslashes, the backslash added after "." and "..", and a file
// system that compares names without regard to case.
#include <cstdlib>
#include <filesystem>

#include "e2e/e2e_support.hpp"
#include "run/variant.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on. The do/while makes it a single
// statement that ends with a semicolon.
#define SKIP_UNLESS_WINDOWS_PROGRAMS()                                                          \
    do {                                                                                        \
        if (!windows_programs) GTEST_SKIP() << "a Windows case; these are no Windows programs"; \
    } while (0)

// The tests write these bytes as their input, and book and prefix are computed from the same
// bytes, so input and expectation change together. It has to stay above those two: constants in
// one source file are initialised in order of definition.
const ByteVector directory = varied_directory(EntryVersion::v2_0, 21);
// The 'X' has to agree with the answer that answer_x types and with `--protocol x` in the
// companion's run; the prefix file is computed from the directory alone.
const std::string book = file_entry(expected_phone_book(directory, conv20a_variant, 'X'));
const std::string prefix = file_entry(expected_prefix_file(directory));

RunOptions answer_x() {
    RunOptions options;
    options.input = "x\n";
    return options;
}

// A drive letter of Wine's that names `target` while it lives.
class WineDrive {
public:
    // Tries m to y and takes the first letter without an entry in the prefix's dosdevices folder,
    // where a link named "m:" makes the drive. If none is free it throws before any link is made.
    explicit WineDrive(const fs::path& target) {
        const fs::path devices = wine_prefix() / "dosdevices";
        for (char letter = 'm'; letter <= 'y'; ++letter) {
            const fs::path link = devices / (std::string(1, letter) + ":");
            // symlink_status looks at the link itself, so a letter whose link points nowhere
            // counts as taken; following the link would report it free, and creating the new link
            // would then fail.
            if (!fs::exists(fs::symlink_status(link))) {
                fs::create_directory_symlink(target, link);
                link_ = link;
                letter_ = letter;
                return;
            }
        }
        throw std::runtime_error("no free drive letter in " + devices.string());
    }
    // Removes the link and leaves its target alone. The error code keeps a failed removal from
    // throwing, which in a destructor would end the whole test program.
    ~WineDrive() {
        std::error_code ignored;
        fs::remove(link_, ignored);
    }
    // Without the colon; callers add ":" or ":\\" themselves.
    std::string letter() const { return std::string(1, letter_); }

private:
    fs::path link_;
    char letter_ = 0;
};

TEST(WindowsNames, DriveLettersAndBackslashes) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    fs::create_directories(dir.path() / "pc");
    fs::create_directories(dir.path() / "q");
    write_file(dir.path() / "pc" / "mydir.dir", to_string(directory));
    // Declared after dir, so it is destroyed first and the link is gone before the folder it
    // points to.
    const WineDrive drive(dir.path());
    const std::string d = drive.letter();
    // The expected files go by their host paths below dir, while the arguments and the printed
    // names keep the drive's spelling: with letter m, `m:\q\new` is printed as `m:\q\new.fon` and
    // found as q/new.fon.
    const ProcessResult r = run_and_check(conv20a_path, {d + ":\\pc\\mydir", d + ":\\q\\new"}, dir, answer_x(),
                                          {{"q/new.fon", book}, {"q/new.pre", prefix}}, "pc/mydir.dir");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(banner_of("2.0") +
                          converting(d + ":\\pc\\mydir.dir", d + ":\\q\\new.fon", d + ":\\q\\new.pre") + full_menu));
}

TEST(WindowsNames, DirectoriesWithBackslashes) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    fs::create_directories(dir.path() / "sub" / "deeper");
    write_file(dir.path() / "in.dir", to_string(directory));
    // The phone book keeps its long name, but the prefix file's is cut to eight characters,
    // verylongname to verylong. The cut applies to the part after the last backslash, so
    // sub\deeper stays.
    const ProcessResult r = run_and_check(conv20a_path, {"in", "sub\\deeper\\verylongname.fon"}, dir, answer_x(),
                                          {{"sub/deeper/verylongname.fon", book}, {"sub/deeper/verylong.pre", prefix}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              crlf(banner_of("2.0") +
                   converting("in.dir", "sub\\deeper\\verylongname.fon", "sub\\deeper\\verylong.pre") + full_menu));
}

TEST(WindowsNames, TheSeparatorAddedAfterDotDotIsABackslash) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    fs::create_directories(dir.path() / "sub");
    write_file(dir.path() / "in.dir", to_string(directory));
    // The name ends in "..", so a backslash and a bare extension follow it: `sub/..` becomes
    // `sub/..\.fon`, which is .fon in dir itself. The slash that was typed stays a slash.
    const ProcessResult r =
        run_and_check(conv20a_path, {"in", "sub/.."}, dir, answer_x(), {{".fon", book}, {".pre", prefix}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(banner_of("2.0") + converting("in.dir", "sub/..\\.fon", "sub/..\\.pre") + full_menu));
}

// The file system there compares names without regard to case, and so does
// the guard: a name that differs only in case names the same file.
TEST(WindowsNames, NamesThatDifferOnlyInCase) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    struct Case {
        std::string title;
        std::string existing;  // a file made before the run, or empty
        std::vector<std::string> arguments;
        int status;
        std::string output;  // after the banner
    };
    // The messages repeat names as typed or derived, not as stored: the first case warns of
    // out.fon although the file is OUT.FON. An output that already exists ends with status 2, a
    // clash among the run's own names with status 1.
    const std::vector<Case> cases = {
        {"the phone book exists in capitals",
         "OUT.FON",
         {"in", "out"},
         2,
         converting("in.dir", "out.fon", "out.pre") +
             "Warning: out.fon already exists!\nPlease rename before continuing.\n\n"},
        {"the phone book is its own prefix file but for case",
         "",
         {"in", "out.PRE"},
         1,
         converting("in.dir", "out.PRE", "out.pre") + "unable to open out.PRE.\n"},
        {"the input names the new prefix file but for case",
         "",
         {"OUT.PRE", "out"},
         1,
         converting("OUT.PRE", "out.fon", "out.pre") + "unable to open OUT.PRE.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        if (!c.existing.empty()) write_file(dir.path() / c.existing, "old");
        // The answer is supplied to each run, but no expected output contains the menu: these runs
        // end before it.
        const ProcessResult r = run_and_check(conv20a_path, c.arguments, dir, answer_x(), {});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, crlf(banner_of("2.0") + c.output));
    }
}

// The companion on Windows: a device name is refused as an input and as an
// output, a name from a drive's root is a file, not an option, a bare drive
// letter is that drive's current folder, and convert leaves no temporary
// file beside its outputs.
TEST(WindowsNames, TheCompanionOnWindows) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(directory));
    RunOptions options;
    options.runner = program_runner;
    // Neither an extension nor the case hides a device name, and the first refusal does not keep
    // the second name from being reported.
    const ProcessResult what = run_process(companion_path, {"what", "nul.dir", "AUX"}, dir.path(), options);
    EXPECT_EQ(what.status, 2);
    EXPECT_EQ(what.err,
              "vantel2lumaro: nul.dir: is a device name on this system, no file\r\n"
              "vantel2lumaro: AUX: is a device name on this system, no file\r\n");
    // The input is a good directory, so the refusal can come only from the output's name.
    const ProcessResult exported =
        run_process(companion_path, {"export", "-o", "nul.csv", "in.dir"}, dir.path(), options);
    EXPECT_EQ(exported.status, 2);
    EXPECT_EQ(exported.err, "vantel2lumaro: nul.csv: is a device name on this system, no file\r\n");
    const ProcessResult rooted = run_process(companion_path, {"what", "/no/such.dir"}, dir.path(), options);
    EXPECT_EQ(rooted.status, 2);
    // An unreadable file and a usage error could share a status, so the text decides: a name taken
    // for an option would leave the command complaining of a required argument.
    EXPECT_EQ(rooted.err.find("required"), std::string::npos) << rooted.err;
    EXPECT_NE(rooted.err.find("/no/such.dir: cannot be read"), std::string::npos) << rooted.err;

    const WineDrive drive(dir.path());
    // Layout a and protocol x match the variant and the 'X' that book was computed with, so the
    // companion has to produce the same bytes as the converter. With both given, no menu answer is
    // supplied.
    const ProcessResult converted = run_process(
        companion_path, {"convert", "--layout", "a", "--protocol", "x", "-o", drive.letter() + ":", "in.dir"},
        dir.path(), options);
    EXPECT_EQ(converted.status, 0) << converted.err;
    // Compares the whole folder, so a leftover temporary file or anything made by the refused runs
    // above would fail here too.
    EXPECT_EQ(snapshot(dir.path()),
              (Snapshot{{"in.dir", file_entry(to_string(directory))}, {"in.fon", book}, {"in.pre", prefix}}));
}

}  // namespace
}  // namespace vantel2lumaro::test
