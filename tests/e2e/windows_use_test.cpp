// The Windows programs as their users meet them, under Wine: names on a
// console, devices and streams refused by what they are, wildcards typed in
// cmd, a batch ended by End task, and the release zip.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "e2e/e2e_support.hpp"
#include "support/conversion_oracle.hpp"
#include "version.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

#define SKIP_UNLESS_WINDOWS_PROGRAMS()                                                          \
    do {                                                                                        \
        if (!windows_programs) GTEST_SKIP() << "a Windows case; these are no Windows programs"; \
    } while (0)

const std::string windows_helper = WINDOWS_HELPER_PATH;
const ByteVector directory = varied_directory(EntryVersion::v2_0, 21);
const std::string book = to_string(expected_phone_book(directory, conv20a_variant, 'X'));
const std::string prefix = to_string(expected_prefix_file(directory));

// A path of the host as Wine's programs name it: its drive Z: is the root.
std::string windows_path_of(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// What a console shows: the program runs on a pseudo-terminal, which Wine
// makes its console, and the test reads the terminal back. The menu is
// answered x a moment after it is shown, as a person answers it: Wine's
// console loses what is typed before the program has begun to read.
ProcessResult on_a_console(const std::vector<std::string>& command, const fs::path& dir) {
    std::vector<std::string> arguments = {ON_TERMINAL_SCRIPT, "--env", "LANG=C.UTF-8", "--env", "TERM=xterm",
                                          "--answer",         "x",     program_runner};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return run_process(PYTHON3_PATH, arguments, dir);
}

// On a console every name shows as itself, whatever the console's code
// page: the converters and the companion write it as characters. Into a
// pipe the same bytes go as they always did.
TEST(WindowsUse, NamesOnAConsole) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    TempDir dir;
    write_file(dir.path() / "Caf\xc3\xa9.dir", to_string(directory));
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";
    const ProcessResult converted = on_a_console({conv20a_path, "Caf\xc3\xa9.dir", japanese}, dir.path());
    EXPECT_NE(converted.out.find("Converting Caf\xc3\xa9.dir into " + japanese + ".fon and " + japanese + ".pre."),
              std::string::npos)
        << converted.out;
    EXPECT_EQ(read_file(dir.path() / (japanese + ".fon")), book);
    const ProcessResult shown = on_a_console({companion_path, "what", "Caf\xc3\xa9.dir"}, dir.path());
    EXPECT_NE(shown.out.find("Caf\xc3\xa9.dir: dir20 (Vantel 2.0 dialing directory)"), std::string::npos) << shown.out;

    RunOptions piped = runner_options();
    piped.input = "x\n";
    const ProcessResult r = run_process(conv20a_path, {"Caf\xc3\xa9.dir", "piped"}, dir.path(), piped);
    EXPECT_NE(r.out.find(crlf(converting("Caf\xc3\xa9.dir", "piped.fon", "piped.pre"))), std::string::npos) << r.out;
}

// A name that opens a device in any of its spellings, or a stream inside a
// file, is refused with its reason before anything is read or made; the
// converters say what they say of a name they cannot open, or find the
// device standing where an output would go.
TEST(WindowsUse, DevicesAndStreamsAreNoFiles) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    const std::string device = ": is a device name on this system, no file\r\n";
    const std::string stream =
        ": has a colon past the drive, which names a stream inside a file on this system, no file\r\n";
    const std::string exists = "Please rename before continuing.\n\n";
    struct DeviceCase {
        const std::string& program;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<DeviceCase> cases = {
        {companion_path, {"what", "con:"}, 2, "", "vantel2lumaro: con:" + device},
        {companion_path, {"what", "conin$"}, 2, "", "vantel2lumaro: conin$" + device},
        {companion_path, {"what", "nul:"}, 2, "", "vantel2lumaro: nul:" + device},
        {companion_path, {"what", "\\\\.\\nul"}, 2, "", "vantel2lumaro: \\\\.\\nul" + device},
        {companion_path,
         {"what", "COM0", "com\xc2\xb9.txt", "CLOCK$", "lpt0 .dir"},
         2,
         "",
         "vantel2lumaro: COM0" + device + "vantel2lumaro: com\xc2\xb9.txt" + device + "vantel2lumaro: CLOCK$" + device +
             "vantel2lumaro: lpt0 .dir" + device},
        {companion_path, {"show", "--as", "dir20", "nul:"}, 2, "", "vantel2lumaro: nul:" + device},
        {companion_path, {"export", "-o", "conin$", "in.dir"}, 2, "", "vantel2lumaro: conin$" + device},
        {companion_path, {"export", "-o", "e.csv:alt", "in.dir"}, 2, "", "vantel2lumaro: e.csv:alt" + stream},
        {companion_path, {"what", "in.dir:hidden"}, 2, "", "vantel2lumaro: in.dir:hidden" + stream},
        {conv20a_path,
         {"in.dir", "s3:x"},
         1,
         crlf(banner_of("2.0") + converting("in.dir", "s3:x.fon", "s3:x.pre") + "unable to open s3:x.pre.\n"),
         ""},
        {conv20a_path,
         {"s3:x", "out"},
         1,
         crlf(banner_of("2.0") + converting("s3:x.dir", "out.fon", "out.pre") + "unable to open s3:x.dir.\n"),
         ""},
        {conv20a_path,
         {"in.dir", "COM0"},
         2,
         crlf(banner_of("2.0") + converting("in.dir", "COM0.fon", "COM0.pre") + "Warning: COM0.fon already exists!\n" +
              exists + "Warning: COM0.pre already exists!\n" + exists),
         ""},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        const Snapshot before = snapshot(dir.path());
        const ProcessResult r = run_process(c.program, c.arguments, dir.path(), runner_options());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(snapshot(dir.path()), before) << "nothing is made";
    }
}

// In cmd a program expands its own wildcards: `*.dir` stands for the
// directories of the folder, in order of name; a pattern that matches none
// says so.
TEST(WindowsUse, WildcardsTypedInCmd) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    for (const char* name : {"b.dir", "a.dir", "notes.txt"}) write_file(dir.path() / name, to_string(directory));
    fs::create_directory(dir.path() / "folder.dir");
    const std::string companion = windows_path_of(companion_path);
    // cmd by its file, which Wine's launcher can tell a 64-bit program by.
    const std::string cmd = (wine_prefix() / "drive_c/windows/system32/cmd.exe").string();
    const ProcessResult what = run_process(cmd, {"/c", companion + " what *.dir *.none"}, dir.path(), runner_options());
    EXPECT_EQ(what.status, 2);
    EXPECT_EQ(what.out,
              "a.dir: dir20 (Vantel 2.0 dialing directory)\r\n"
              "b.dir: dir20 (Vantel 2.0 dialing directory)\r\n");
    EXPECT_EQ(what.err, "vantel2lumaro: *.none: no file matches this pattern\r\n");
    const ProcessResult converted = run_process("cmd", {"/c", companion + " convert --layout a --protocol x -q ?.dir"},
                                                dir.path(), runner_options());
    EXPECT_EQ(converted.status, 0) << converted.err;
    for (const char* name : {"a.fon", "b.fon"}) EXPECT_EQ(read_file(dir.path() / name), book) << name;
}

// The release zip beside the programs and the folder it unpacks into; why
// a test cannot use it, where it cannot.
struct ReleaseZip {
    fs::path zip;
    std::string base;
    std::string missing;
};

ReleaseZip release_zip() {
    ReleaseZip release;
    if (!windows_programs) {
        release.missing = "a Windows case; these are no Windows programs";
        return release;
    }
    release.base = "vantel2lumaro-" + std::string(VANTEL2LUMARO_VERSION) + "-windows-x86_64";
    release.zip = fs::path(companion_path).parent_path() / (release.base + ".zip");
    if (!fs::exists(release.zip)) {
        release.missing = release.zip.string() + " is not built: run the windows-package workflow first";
    } else if (std::string(UNZIP_PATH).empty()) {
        release.missing = "unzip is not installed (Debian: unzip)";
    }
    return release;
}

// Every example the readme gives, typed into cmd in the folder fresh from
// the zip, in the readme's order, works: the converter answered x, the
// folder of a batch made first.
TEST(WindowsUse, TheReadmesExamplesWorkInAFreshUnzip) {
    const ReleaseZip release = release_zip();
    if (!release.missing.empty()) GTEST_SKIP() << release.missing;
    TempDir dir;
    ASSERT_EQ(run_process(UNZIP_PATH, {"-q", release.zip.string()}, dir.path()).status, 0);
    const fs::path folder = dir.path() / release.base;
    std::vector<std::string> examples;
    std::istringstream readme(read_file(folder / "readme.txt"));
    for (std::string line; std::getline(readme, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // cmd's ^ at the end of a line goes on to the next.
        for (std::string next; line.ends_with(" ^") && std::getline(readme, next);) {
            if (!next.empty() && next.back() == '\r') next.pop_back();
            line = line.substr(0, line.size() - 1) + next.substr(next.find_first_not_of(' '));
        }
        if (line.rfind("  ", 0) != 0 || line.find('[') != std::string::npos) continue;  // [x]: a synopsis
        const std::string first = line.substr(2, line.find(' ', 2) - 2);
        for (const char* command : {"conv20a", "conv11a", "conv20b", "conv11b", "vantel2lumaro", "mkdir"}) {
            if (first == command) examples.push_back(line.substr(2));
        }
    }
    ASSERT_GE(examples.size(), 8u);
    const std::string cmd = (wine_prefix() / "drive_c/windows/system32/cmd.exe").string();
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        RunOptions options = runner_options();
        options.input = "x\r\n";
        const ProcessResult r = run_process(cmd, {"/c", example}, folder, options);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    EXPECT_EQ(read_file(folder / "mybook.fon"),
              to_string(expected_phone_book(to_bytes(read_file(folder / "vantel.dir")), conv20a_variant, 'X')));
    EXPECT_EQ(read_file(folder / "edited.fon"), read_file(folder / "mybook.fon"));
    for (const char* converted : {"books/vantel.fon", "books/vantel11.fon", "vantel.csv"}) {
        EXPECT_TRUE(fs::exists(folder / converted)) << converted;
    }
}

// A batch ended as End task ends it (TerminateProcess), at many moments:
// no temporary file is left, and every file under its final name is whole.
TEST(WindowsUse, EndTaskLeavesNoTemporary) {
    SKIP_UNLESS_WINDOWS_PROGRAMS();
    TempDir dir;
    constexpr int count = 300;
    for (int i = 0; i < count; ++i) {
        write_file(dir.path() / numbered("d", static_cast<std::size_t>(i), ".dir"), to_string(directory));
    }
    for (const int milliseconds : {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000}) {
        SCOPED_TRACE(milliseconds);
        fs::remove_all(dir.path() / "books");
        fs::create_directory(dir.path() / "books");
        const ProcessResult r =
            run_process(windows_helper,
                        {"end-task", std::to_string(milliseconds), windows_path_of(companion_path), "convert",
                         "--layout", "a", "--protocol", "x", "-q", "-o", "books", "*.dir"},
                        dir.path(), runner_options());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::size_t books = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "books")) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            ASSERT_TRUE(extension == ".fon" || extension == ".pre") << "left behind: " << name;
            EXPECT_EQ(read_file(entry.path()), extension == ".fon" ? book : prefix) << name;
            if (extension == ".fon") {
                ++books;
                EXPECT_TRUE(fs::exists(fs::path(entry.path()).replace_extension(".pre"))) << name;
            }
        }
        RecordProperty("books_at_" + std::to_string(milliseconds), static_cast<int>(books));
    }
}

// The zip is a Windows release: the programs, the samples, a readme and the
// manuals as text with CR LF line ends, the licence and the notices; each
// program has its version resource and a manifest that makes it long-path
// aware; /? is --help.
TEST(WindowsUse, TheReleaseZip) {
    const ReleaseZip release = release_zip();
    if (!release.missing.empty()) GTEST_SKIP() << release.missing;
    TempDir dir;
    const ProcessResult listed = run_process(UNZIP_PATH, {"-Z1", release.zip.string()}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> names;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() != '/') names.push_back(line);  // folders come with their files
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const char* name : {"LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "conv11a.exe", "conv11b.exe", "conv20a.exe",
                             "conv20b.exe", "manual-conv20a.txt", "manual-vantel2lumaro.txt", "readme.txt",
                             "vantel.dir", "vantel11.dir", "vantel2lumaro.exe"}) {
        expected.push_back(release.base + "/" + name);
    }
    // The schemas that the manual names.
    for (const char* kind : {"dir20", "dir11", "book-a", "book-b", "prefix", "check"}) {
        expected.push_back(release.base + "/schema/" + kind + ".schema.json");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    ASSERT_EQ(run_process(UNZIP_PATH, {"-q", release.zip.string()}, dir.path()).status, 0);
    const fs::path folder = dir.path() / release.base;
    for (const auto& schema : fs::directory_iterator(fs::path(DOCS_DIR) / "schema")) {
        EXPECT_EQ(read_file(folder / "schema" / schema.path().filename()), read_file(schema.path()))
            << schema.path().filename();
    }
    for (const char* text :
         {"readme.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "manual-conv20a.txt", "manual-vantel2lumaro.txt"}) {
        const std::string bytes = read_file(folder / text);
        std::size_t bare = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) bare += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        EXPECT_EQ(bare, 0u) << text << " has line ends that are not CR LF";
        EXPECT_GT(bytes.size(), 1000u) << text;
    }
    EXPECT_NE(
        read_file(folder / "readme.txt").find("vantel2lumaro " + std::string(VANTEL2LUMARO_VERSION) + " for Windows"),
        std::string::npos);
    EXPECT_EQ(read_file(folder / "vantel.dir"), read_file(fs::path(SAMPLES_DIR) / "vantel.dir"));
    const std::string notices = read_file(folder / "THIRD-PARTY-NOTICES.txt");
    for (const char* work :
         {"CLI11", "{fmt}", "nlohmann/json", "mingw-w64", "winpthreads", "GCC RUNTIME LIBRARY EXCEPTION"}) {
        EXPECT_NE(notices.find(work), std::string::npos) << work;
    }

    for (const char* program : {"conv20a", "conv11a", "conv20b", "conv11b", "vantel2lumaro"}) {
        SCOPED_TRACE(program);
        const ProcessResult resources = run_process(
            windows_helper, {"resources", windows_path_of((folder / (std::string(program) + ".exe")).string())},
            dir.path(), runner_options());
        const std::string text = resources.out;
        EXPECT_NE(text.find("FileVersion=" + std::string(VANTEL2LUMARO_VERSION) + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("ProductName=vantel2lumaro\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("OriginalFilename=" + std::string(program) + ".exe\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                            "</longPathAware>"),
                  std::string::npos)
            << text;
    }

    const ProcessResult slash = run_process(companion_path, {"/?"}, dir.path(), runner_options());
    const ProcessResult dashes = run_process(companion_path, {"--help"}, dir.path(), runner_options());
    EXPECT_EQ(slash.status, 0);
    EXPECT_EQ(slash.out, dashes.out);
    const ProcessResult command = run_process(companion_path, {"show", "/?"}, dir.path(), runner_options());
    EXPECT_EQ(command.out, run_process(companion_path, {"show", "--help"}, dir.path(), runner_options()).out);
}

}  // namespace
}  // namespace vantel2lumaro::test
