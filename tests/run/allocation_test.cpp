// A run allocates nothing, from its first message to its exit status: a
// replaced global operator new counts every allocation made during run().
// This file is its own test program, so the counting hook touches no other
// test.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "run/run.hpp"
#include "support/command_line.hpp"
#include "support/directory_builder.hpp"

namespace {

// Raised just around the code being measured, so that allocations by the test framework and the
// set-up stay out of the count.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc may return null for zero bytes, which would look like exhausted memory here, so one
    // byte is requested instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwarding to the single-object form counts an array allocation once.
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// Compilers may call the sized forms, so these too must hand the memory back to free, to match the
// malloc above.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vantel2lumaro {
namespace {

// A platform over preallocated buffers, so that its own work allocates
// nothing.
class QuietPlatform final : public Platform {
public:
    // The reserve leaves 150 bytes for each of 200 entries. If the book outgrew it, the vector
    // would reallocate inside write_block and the run would be blamed for it. The directory is
    // kept by reference and must outlive the platform.
    explicit QuietPlatform(const test::ByteVector& directory) : directory_(directory) { book_.reserve(30000); }

    void write(std::string_view) override {}
    void flush() override {}
    // The answer and its line end, then the end of input: a menu that asked
    // again would end the run (Quit) rather than wait for ever.
    std::optional<Byte> read_char() override {
        if (answer_position_ >= answer_.size()) return std::nullopt;
        return answer_[answer_position_++];
    }
    bool exists(const FileName&) override { return false; }
    std::optional<FileHandle> create_new(const FileName& name) override {
        return name.pieces().back() == ".pre" ? prefix_handle : book_handle;
    }
    std::optional<FileHandle> open_read(const FileName&) override { return input_handle; }
    bool may_be_same_file(FileHandle, FileHandle) override { return false; }
    std::optional<std::size_t> read_block(FileHandle, MutableBytes buffer) override {
        std::size_t n = 0;
        for (; n < buffer.size() && position_ < directory_.size(); ++n) buffer[n] = directory_[position_++];
        ++reads;
        return n;
    }
    bool write_block(FileHandle file, Bytes bytes) override {
        if (file == book_handle) book_.insert(book_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool close(FileHandle) override { return true; }
    bool sync(FileHandle) override { return true; }
    bool remove_created(const FileName&) override { return true; }
    void keep_created() override {}
    char path_separator() const override { return '/'; }
    NameEncoding name_encoding() const override { return NameEncoding::utf8; }

    std::size_t reads = 0;
    std::size_t book_size() const { return book_.size(); }

private:
    static constexpr FileHandle input_handle = 3;
    static constexpr FileHandle prefix_handle = 4;
    static constexpr FileHandle book_handle = 5;
    const test::ByteVector& directory_;
    std::vector<Byte> book_;
    std::size_t position_ = 0;
    const std::array<Byte, 2> answer_ = {Byte{'x'}, Byte{'\n'}};
    std::size_t answer_position_ = 0;
};

TEST(WholeRun, AllocatesNothing) {
    for (const auto& [program, variant_ref] : converter_variants) {
        const ConverterVariant* variant = &variant_ref;
        const test::ByteVector directory = test::varied_directory(variant->source_version, 12);
        QuietPlatform platform(directory);
        // Built before counting starts, since owning the arguments may allocate. The long name
        // makes a std::string copy of it inside the run need the heap, and so show up in the
        // count.
        const test::OwnedCommandLine command_line("conv",
                                                  {"in", "a-phone-book-name-longer-than-any-string-holds-in-place"});
        const CommandLine seen = command_line;
        allocations = 0;
        counting = true;
        const ExitStatus status = run(*variant, seen, platform);
        // Counting stops before the assertions, which may allocate themselves.
        counting = false;
        ASSERT_EQ(status, ExitStatus::success);
        // This and the book's size show that the run went through all 200 entries, so a count of
        // zero cannot come from one that ended early.
        EXPECT_EQ(platform.reads, 201u);
        EXPECT_EQ(platform.book_size(), 200 * phone_book_entry_size(variant->phone_book_layout));
        EXPECT_EQ(allocations, 0u) << "allocations in a run of " << program;
    }
}

// The counter itself works: without this, a broken hook would pass above.
TEST(EntryLoop, TheCounterSeesAllocations) {
    allocations = 0;
    counting = true;
    // The volatile pointer keeps the compiler from removing the new and delete as an unused pair,
    // which would leave nothing to count.
    auto* volatile kept = new std::vector<int>(10);
    counting = false;
    delete kept;
    // The vector object and its ten ints make two allocations, but one is enough to prove the hook
    // is in place.
    EXPECT_GE(allocations, 1u);
}

}  // namespace
}  // namespace vantel2lumaro
