// The four programs end to end: each converts a full directory of varied
// entries into the phone book its variant makes.
#include <filesystem>

#include "e2e/e2e_support.hpp"
#include "run/variant.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

// Both strings stay empty when the run leaves no out.fon, so a test that reads entries out of them
// has to check the size first.
struct Converted {
    ProcessResult result;
    std::string book;
    std::string prefix;
};

// Each call works in a folder of its own, so no output of one run can stand in the way of the
// next. The outputs are copied into strings, which lets a test go on comparing them after that
// folder object is gone. The files a run should create go on to run_and_check as expected_new; an
// empty list stands for a run that leaves none.
Converted convert(const ProgramUnderTest& p, const ByteVector& directory, const std::string& answer,
                  const Snapshot& expected_new) {
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(directory));
    RunOptions options;
    options.input = answer;
    Converted c;
    c.result = run_and_check(p.path, {"in.dir", "out.fon"}, dir, options, expected_new);
    // A refused run has no phone book to read. The prefix file is read only along with the book,
    // so the two strings are filled together or not at all.
    if (std::filesystem::exists(dir.path() / "out.fon")) {
        c.book = read_file(dir.path() / "out.fon");
        c.prefix = read_file(dir.path() / "out.pre");
    }
    return c;
}

TEST(Programs, EachConvertsAFullDirectory) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        // K and G are left out because conv20b refuses them; OnlyConv20bRefusesKAndG covers those
        // two.
        for (const char letter : {'A', 'C', 'O', 'R', 'X', 'Y', 'Z'}) {
            const ByteVector directory = varied_directory(p.source_version(), static_cast<std::uint32_t>(letter));
            const std::string book = to_string(expected_phone_book(directory, p.variant, letter));
            const std::string prefix = to_string(expected_prefix_file(directory));
            // Checks the expected book itself before the program runs, so that a wrong length
            // there is not taken for a fault of the conversion.
            ASSERT_EQ(book.size(), p.book_size());
            // Adding 32 turns an ASCII capital into its small letter: 'A' (65) is typed as 'a'
            // (97). The expected book is built with the capital, so this also shows that case does
            // not matter.
            const Converted c = convert(p, directory, std::string(1, static_cast<char>(letter + 32)) + "\n",
                                        {{"out.fon", file_entry(book)}, {"out.pre", file_entry(prefix)}});
            EXPECT_EQ(c.result.status, 0);
            EXPECT_EQ(c.result.out, crlf(banner_of(p.version) + converting("in.dir", "out.fon", "out.pre") + p.menu));
        }
    }
}

// The outputs that the native build writes, committed in golden/converters/:
// a build for any machine (big-endian s390x, ARM, Windows) must give them
// byte for byte, on the samples and on the full directories that
// make_sample --full writes (every entry used, every text filling its slot).
TEST(Programs, GiveTheCommittedOutputs) {
    const std::filesystem::path golden = std::filesystem::path(GOLDEN_DIR) / "converters";
    TempDir inputs;
    RunOptions maker;
    // The sample maker is of this build: emulated with it, never under Wine.
    if (emulated_programs) maker.runner = program_runner;
    // The version becomes part of the file name, as in full2.0.dir, and the loop over the programs
    // below rebuilds the same name from p.version. The two must stay in step.
    for (const std::string version : {"2.0", "1.1b"}) {
        const ProcessResult made =
            run_process(MAKE_SAMPLE_PATH, {"--full", version, "full" + version + ".dir"}, inputs.path(), maker);
        // Stops the whole test, since the conversions below read the directory made here.
        ASSERT_EQ(made.status, 0) << made.err;
    }
    for (const ProgramUnderTest& p : programs_under_test) {
        const bool is_2_0 = p.version == "2.0";
        const std::vector<std::pair<std::string, std::filesystem::path>> directories = {
            {"sample", std::filesystem::path(SAMPLES_DIR) / (is_2_0 ? "vantel.dir" : "vantel11.dir")},
            {"full", inputs.path() / ("full" + p.version + ".dir")},
        };
        for (const auto& [kind, input] : directories) {
            SCOPED_TRACE(p.name + " on the " + kind + " directory");
            // Golden files are named after program and directory kind: conv20a on the full
            // directory is compared with conv20a-full.fon and conv20a-full.pre.
            const std::string expected = p.name + "-" + kind;
            const Converted c = convert(p, to_bytes(read_file(input)), "x\n",
                                        {{"out.fon", file_entry(read_file(golden / (expected + ".fon")))},
                                         {"out.pre", file_entry(read_file(golden / (expected + ".pre")))}});
            EXPECT_EQ(c.result.status, 0);
        }
    }
}

TEST(Programs, OnlyConv20bRefusesKAndG) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        const ByteVector directory = varied_directory(p.source_version(), 5);
        for (const std::string key : {"k", "K", "g", "G"}) {
            const char letter = static_cast<char>(std::toupper(key[0]));
            if (p.name == "conv20b") {
                // Refused, then the input ends: Quit, and no file remains.
                const Converted c = convert(p, directory, key + "\n", {});
                EXPECT_EQ(c.result.status, 5);
                // The menu appears twice: once for the refused key and once more before the end of
                // input is met.
                EXPECT_EQ(c.result.out,
                          crlf(banner_of(p.version) + converting("in.dir", "out.fon", "out.pre") + p.menu + p.menu));
            } else {
                const Converted c = convert(p, directory, key + "\n",
                                            {{"out.fon", file_entry(expected_phone_book(directory, p.variant, letter))},
                                             {"out.pre", file_entry(expected_prefix_file(directory))}});
                EXPECT_EQ(c.result.status, 0);
            }
        }
    }
}

// Entries of a book, as views of `size` bytes.
std::string entry_of(const std::string& book, std::size_t size, std::size_t index) {
    // Entry 2 of a book with 119-byte entries starts at byte 238. An index past the end of the
    // book makes substr throw, so callers pass only indexes that the book's size covers.
    return book.substr(index * size, size);
}

TEST(Programs, Conv20aAndConv20bAgreeOnSharedFields) {
    // A NUL in every text slot keeps every text inside both layouts' rooms.
    ByteVector directory = varied_directory(EntryVersion::v2_0, 20);
    for (std::size_t i = 0; i < 200; ++i) {
        // Entries of 114 bytes follow a 250-byte head, so entry 1 starts at 364. The last byte of
        // its slot {25, 21} is 364 + 25 + 21 - 1 = 409, and that byte becomes the NUL.
        const std::size_t e = 250 + i * 114;
        for (const auto& [offset, width] :
             std::vector<std::pair<std::size_t, std::size_t>>{{0, 25}, {25, 21}, {52, 9}, {61, 9}, {75, 20}, {95, 9}}) {
            directory[e + offset + width - 1] = 0;
        }
    }
    // The programs are picked by position, so the order of programs_under_test must keep matching
    // the variants named in these two calls.
    const Converted a = convert(programs_under_test[0], directory, "o\n",
                                {{"out.fon", file_entry(expected_phone_book(directory, conv20a_variant, 'O'))},
                                 {"out.pre", file_entry(expected_prefix_file(directory))}});
    const Converted b = convert(programs_under_test[2], directory, "o\n",
                                {{"out.fon", file_entry(expected_phone_book(directory, conv20b_variant, 'O'))},
                                 {"out.pre", file_entry(expected_prefix_file(directory))}});
    // 200 entries of 119 and of 118 bytes. Stopping here on any other size keeps the substr calls
    // below within the books.
    ASSERT_EQ(a.book.size(), 23800u);
    ASSERT_EQ(b.book.size(), 23600u);
    EXPECT_EQ(a.prefix, b.prefix);
    struct Shared {
        const char* field;
        std::size_t offset_a;
        std::size_t offset_b;
        std::size_t width;
    };
    // The same field lies at different offsets in the two layouts: duplex is byte 96 of one and
    // byte 86 of the other. For data_bits, stop_bits and parity only one byte is compared.
    const std::vector<Shared> shared = {
        {"name", 0, 0, 28},    {"number", 28, 30, 20},    {"long_text", 48, 87, 15},   {"short_text_1", 71, 57, 9},
        {"speed", 63, 111, 4}, {"data_bits", 67, 52, 1},  {"stop_bits", 68, 54, 1},    {"parity", 69, 56, 1},
        {"duplex", 96, 86, 1}, {"day_number", 89, 70, 2}, {"carried_word", 91, 79, 2},
    };
    for (std::size_t i = 0; i < 200; ++i) {
        const std::string ea = entry_of(a.book, 119, i);
        const std::string eb = entry_of(b.book, 118, i);
        for (const Shared& s : shared) {
            EXPECT_EQ(ea.substr(s.offset_a, s.width), eb.substr(s.offset_b, s.width)) << s.field << " entry " << i;
        }
        EXPECT_EQ(eb[53], 0);  // widened: the upper byte is zero
        EXPECT_EQ(eb[55], 0);
        // Read from the source entry at offset 72, because 17 is the one value for which the two
        // books are expected to differ.
        const Byte protocol = directory[250 + i * 114 + 72];
        if (protocol == 17) {
            EXPECT_EQ(ea[95], 'Z');
            EXPECT_EQ(eb[85], 'O');
        } else {
            EXPECT_EQ(ea[95], eb[85]) << "protocol of entry " << i;
        }
        // Entries are numbered from 1, so the last holds 200. Without the cast, values over 127
        // would compare as negative wherever char is signed.
        EXPECT_EQ(static_cast<Byte>(eb[75]), i + 1);
    }
}

TEST(Programs, OnePointOneBooksCarryNoTwoPointZeroFields) {
    // These positions must hold the programs for 1.1b directories. The branch on the name below is
    // needed because their entry layouts differ.
    for (const ProgramUnderTest& p : {programs_under_test[1], programs_under_test[3]}) {
        SCOPED_TRACE(p.name);
        const ByteVector directory = varied_directory(EntryVersion::v1_1b, 9);
        const Converted c = convert(p, directory, "a\n",
                                    {{"out.fon", file_entry(expected_phone_book(directory, p.variant, 'A'))},
                                     {"out.pre", file_entry(expected_prefix_file(directory))}});
        for (std::size_t i = 0; i < 200; ++i) {
            const std::string e = entry_of(c.book, p.book_entry_size, i);
            if (p.name == "conv11a") {
                EXPECT_EQ(e[48], 0);    // long_text
                EXPECT_EQ(e[80], 0);    // short_text_2
                EXPECT_EQ(e[70], 'C');  // selector
            } else {
                EXPECT_EQ(e[87], 0);  // long_text
            }
        }
    }
}

// An input shorter than a full directory: what it lacks is read as zero
// bytes, so the entries past its end are empty ones, and the run says so.
TEST(Programs, ShortInputsStillGiveTwoHundredEntries) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        const std::size_t entry = p.entry_size;
        const std::size_t full_size = 250 + 200 * entry;
        const ByteVector full = varied_directory(p.source_version(), 8);
        const ByteVector nothing(full_size, 0);
        // The cuts fall at nothing, inside the head, right after it, in the middle of entry 5 and
        // one byte before the end. With 114-byte entries the fourth is 250 + 570 + 57 = 877 bytes.
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{100}, std::size_t{250}, 250 + entry * 5 + entry / 2, full_size - 1}) {
            SCOPED_TRACE(size);
            const ByteVector directory(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
            // The expected files come from a copy filled up with zeros, while the program gets the
            // short one.
            ByteVector zero_padded = directory;
            zero_padded.resize(full_size, 0);
            const Converted c = convert(p, directory, "z\n",
                                        {{"out.fon", file_entry(expected_phone_book(zero_padded, p.variant, 'Z'))},
                                         {"out.pre", file_entry(expected_prefix_file(zero_padded))}});
            EXPECT_EQ(c.result.status, 0);
            EXPECT_EQ(c.result.out, crlf(banner_of(p.version) + converting("in.dir", "out.fon", "out.pre") + p.menu +
                                         input_ended_early("in.dir", size, full_size)));
            ASSERT_EQ(c.book.size(), p.book_size());
            // Every entry the input does not reach is an empty entry at its
            // place, never a copy of the last one read.
            const std::string empty_book = to_string(expected_phone_book(nothing, p.variant, 'Z'));
            // Rounds up, so an entry that was partly read is not counted as unread: 877 bytes give
            // (627 + 113) / 114 = 6, leaving out entry 5. At one byte short of full the result is
            // 200 and the loop does not run. The test against 250 keeps the unsigned subtraction
            // from wrapping.
            const std::size_t first_unread = size <= 250 ? 0 : (size - 250 + entry - 1) / entry;
            for (std::size_t k = first_unread; k < 200; ++k) {
                ASSERT_EQ(c.book.substr(k * p.book_entry_size, p.book_entry_size),
                          empty_book.substr(k * p.book_entry_size, p.book_entry_size))
                    << "entry " << k;
            }
        }
    }
}

TEST(Programs, BytesPastTheDirectoryAreNeverRead) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        ByteVector directory = varied_directory(p.source_version(), 4);
        // Worked out before the extra bytes are added, so they cannot influence the expected book.
        const std::string book = to_string(expected_phone_book(directory, p.variant, 'Y'));
        directory.resize(directory.size() + 5000, 0xAB);
        // The result is dropped: this test rests on the expected files handed over here, not on
        // status or console text.
        convert(p, directory, "y\n",
                {{"out.fon", file_entry(book)}, {"out.pre", file_entry(expected_prefix_file(directory))}});
    }
}

}  // namespace
}  // namespace vantel2lumaro::test
