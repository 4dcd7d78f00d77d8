// The command line's batch layer: the pairs of outputs of any batch
// (convert's directories, import's one book) planned by the rule the page
// shares (examine/batch_plan.hpp) and written here, one way for all: each
// folder opened once and read once for what other runs left, a clash
// refused by the system's own comparison of names, and every pair written
// whole under no name and then named, up to eight at once where the system
// lets them be, each reported in the order given once it is on the storage.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "companion/companion_platform.hpp"
#include "companion/file_io.hpp"
#include "examine/batch_plan.hpp"

namespace vantel2lumaro::companion {

// One pair of a batch, as the command line plans and writes it.
struct BatchPair : examine::PlannedPair {
    FolderHandle folder = -1;
    std::vector<std::string> leftovers;  // temporaries that other runs left beside the outputs
    bool written = false;
    bool folder_moved = false;  // the folder's name named another folder by the end
};

// The two outputs' bytes, as a pair's maker gives them.
struct PairBytes {
    std::vector<Byte> phone_book;
    std::vector<Byte> prefix_file;
};

// What a batch tells of a temporary that another run left beside its outputs.
std::string leftover_note(const std::string& temporary);

class Batch {
public:
    explicit Batch(CompanionPlatform& platform) : platform_(platform), folders_(platform) {}

    // Where a pair whose names are set goes: its folder, the temporaries
    // other runs left beside it, and a file that stands under either name
    // already (its refusal).
    void plan(BatchPair& pair);

    // Refuses each pair that takes a name a pair before it takes, as the
    // system compares names.
    template <typename Pair>
    void refuse_clashes(std::vector<Pair>& pairs) {
        examine::refuse_clashes(
            pairs, [this](std::string_view name) { return platform_.name_key(name); }, "as this system compares names");
    }

    // Writes each pair still to be written, with the bytes `make(i)` gives
    // it (or the reason it gives instead), and calls `report(i)` for every
    // pair in the order given, once it and every one before it are done.
    using Make = std::function<Result<PairBytes>(std::size_t)>;
    using Report = std::function<void(std::size_t)>;
    void write(std::span<BatchPair* const> pairs, unsigned jobs, const Make& make, const Report& report);

    template <typename Pair>
    void write(std::vector<Pair>& pairs, unsigned jobs, const Make& make, const Report& report) {
        std::vector<BatchPair*> all;
        all.reserve(pairs.size());
        for (Pair& pair : pairs) all.push_back(&pair);
        write(std::span<BatchPair* const>(all), jobs, make, report);
    }

private:
    void write_one(BatchPair& pair, std::size_t index, const Make& make);

    CompanionPlatform& platform_;
    Folders folders_;
};

}  // namespace vantel2lumaro::companion
