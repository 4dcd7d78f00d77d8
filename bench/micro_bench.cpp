// Per-entry cost of converting one directory entry, for each program's
// variant, by the path the converters take (entry_converter: the decoding
// and the fill in one step), of the day number alone, and of a whole sample
// directory converted in memory (convert_directory, the function the web
// page calls; bench/web_bench.mjs times it in the browser).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include <fstream>
#include <iterator>
#include <vector>

#include "formats/conversions.hpp"
#include "run/directory_conversion.hpp"
#include "run/variant.hpp"

namespace {

using namespace vantel2lumaro;

std::array<Byte, max_entry_size> typical_entry() {
    std::array<Byte, max_entry_size> entry{};
    const auto put = [&](std::size_t offset, const char* text) {
        std::memcpy(entry.data() + offset, text, std::strlen(text));
    };
    put(0, "Harbour Lights BBS");
    put(25, "1-212-555-0142");
    entry[46] = 4;
    entry[49] = 8;
    entry[50] = 1;
    put(52, "HLB");
    put(61, "06/15/91");
    entry[72] = 17;
    entry[73] = 11;
    put(75, "Sysop Mara");
    put(95, "MAIN");
    entry[104] = 1;
    return entry;
}

void convert_entry(benchmark::State& state, const ConverterVariant& variant) {
    const std::array<Byte, max_entry_size> source_storage = typical_entry();
    const Bytes source = Bytes(source_storage).first(entry_size(variant.source_version));
    std::array<Byte, max_phone_book_entry_size> book{};
    const MutableBytes out = MutableBytes(book).first(phone_book_entry_size(variant.phone_book_layout));
    const EntryConverter convert = entry_converter(variant);
    std::size_t index = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), Byte{0});
        convert(variant, source, out, index, 'X');
        index = (index + 1) % 200;
        benchmark::DoNotOptimize(book.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(convert_entry, conv20a, conv20a_variant);
BENCHMARK_CAPTURE(convert_entry, conv11a, conv11a_variant);
BENCHMARK_CAPTURE(convert_entry, conv20b, conv20b_variant);
BENCHMARK_CAPTURE(convert_entry, conv11b, conv11b_variant);

void day_number(benchmark::State& state) {
    const char date[] = "06/15/91";
    const Text text(reinterpret_cast<const Byte*>(date), sizeof date - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(day_number_of(text));
    }
}
BENCHMARK(day_number);

void convert_whole_directory(benchmark::State& state) {
    std::ifstream in(SAMPLES_DIR "/vantel.dir", std::ios::binary);
    const std::vector<Byte> directory((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert_directory(directory, conv20a_variant, 'X'));
    }
}
BENCHMARK(convert_whole_directory);

}  // namespace

BENCHMARK_MAIN();
