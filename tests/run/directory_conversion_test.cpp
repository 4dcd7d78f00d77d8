// The in-memory conversion gives exactly the files a converter run writes,
// for every program and every length of input that matters.
#include "run/directory_conversion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "run/run.hpp"
#include "support/command_line.hpp"
#include "support/directory_builder.hpp"
#include "support/fake_platform.hpp"

namespace vantel2lumaro {
namespace {

// Compares convert_directory with a real run over the fake platform, for each variant, input
// length and letter.
TEST(ConvertDirectory, GivesTheFilesOfAConverterRun) {
    for (const NamedVariant& program : converter_variants) {
        const ConverterVariant& variant = program.variant;
        const std::size_t full_size = directory_size(variant.source_version);
        const test::ByteVector full = test::varied_directory(variant.source_version, 44);
        test::ByteVector longer = full;
        longer.resize(full_size + 300, 0xEE);
        // These end the input before the first byte, inside the 250-byte header (120), inside an
        // entry (250 + 3 * 74 + 11 = 483), exactly at the full size and 300 bytes past it.
        for (const test::ByteVector& directory :
             {test::ByteVector{}, test::ByteVector(full.begin(), full.begin() + 120),
              test::ByteVector(full.begin(), full.begin() + 250 + 3 * 74 + 11), full, longer}) {
            // Both menu lists accept A and Z. A refused letter would end the run as Quit and leave
            // no files to compare.
            for (const char letter : {'A', 'Z'}) {
                SCOPED_TRACE(std::string(program.program) + ", " + std::to_string(directory.size()) + " bytes, " +
                             letter);
                test::FakePlatform platform;
                platform.add_file("in.dir", directory);
                platform.console_input = std::string(1, letter) + "\n";
                // An ASSERT, because the at() lookups below throw when the run has not left its
                // two outputs.
                ASSERT_EQ(run(variant, test::OwnedCommandLine("conv", {"in", "out"}), platform), ExitStatus::success);
                const ConvertedDirectory converted = convert_directory(directory, variant, letter);
                EXPECT_EQ(converted.phone_book, platform.files.at("out.fon").bytes);
                EXPECT_EQ(converted.prefix_file, platform.files.at("out.pre").bytes);
                // Bytes past the full size do not count as used: the longer input reports
                // full_size, not full_size + 300.
                EXPECT_EQ(converted.bytes_used, std::min(directory.size(), full_size));
            }
        }
    }
}

}  // namespace
}  // namespace vantel2lumaro
