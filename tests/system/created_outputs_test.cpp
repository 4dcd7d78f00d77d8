// The outputs' slots: one rule finds a free slot and an output, whichever
// system's platform asks; the temporary names beside a final name.
#include "system/created_outputs.hpp"

#include <gtest/gtest.h>

namespace vantel2lumaro {
namespace {

TEST(CreatedOutputs, TheFirstFreeSlotAndTheOutputsByNameAndHandle) {
    CreatedOutputs outputs;
    CreatedOutput* const first = outputs.free_slot();
    ASSERT_EQ(first, &outputs.slots()[0]);
    first->name.assign(FileName("a.pre"));
    first->handle = 5;
    first->active = 1;
    CreatedOutput* const second = outputs.free_slot();
    ASSERT_EQ(second, &outputs.slots()[1]);
    second->name.assign(FileName("a.fon"));
    second->handle = 6;
    second->active = 1;
    // The rest taken too: then there is none.
    for (std::size_t i = 2; i < CreatedOutputs::slot_count; ++i) {
        CreatedOutput* const next = outputs.free_slot();
        ASSERT_EQ(next, &outputs.slots()[i]);
        next->name.assign(FileName("other"));
        next->handle = static_cast<FileHandle>(100 + i);
        next->active = 1;
    }
    EXPECT_EQ(outputs.free_slot(), nullptr);
    EXPECT_EQ(outputs.named(FileName("a.fon")), second);
    EXPECT_EQ(outputs.open_as(5), first);
    EXPECT_EQ(outputs.named(FileName("b.fon")), nullptr);
    // A slot given up is free again, and found no more by its name.
    first->active = 0;
    EXPECT_EQ(outputs.free_slot(), first);
    EXPECT_EQ(outputs.named(FileName("a.pre")), nullptr);
    EXPECT_EQ(outputs.open_as(5), nullptr);
}

// A temporary name says whose and what it is, and is told apart from the
// final name and from another output's temporaries.
TEST(CreatedOutputs, TemporaryNamesBesideTheFinalOne) {
    PathText name;
    ASSERT_TRUE(temporary_name("books/a.fon", 4242, 0, name));
    EXPECT_EQ(name.view(), "books/a.fon.vantel2lumaro-4242-0.part");
    ASSERT_TRUE(temporary_name("a.fon", 7, temporary_name_attempts - 1, name));
    EXPECT_EQ(name.view(), "a.fon.vantel2lumaro-7-99.part");
    EXPECT_TRUE(is_temporary_of("a.fon.vantel2lumaro-7-99.part", "a.fon"));
    EXPECT_FALSE(is_temporary_of("a.fon", "a.fon"));
    EXPECT_FALSE(is_temporary_of("a.fon.vantel2lumaro-7-99.part", "a.pre"));
    EXPECT_FALSE(is_temporary_of("a.fon.vantel2lumaro-7-99", "a.fon"));
    EXPECT_FALSE(temporary_name(std::string(max_path_bytes, 'x'), 1, 0, name));
}

}  // namespace
}  // namespace vantel2lumaro
