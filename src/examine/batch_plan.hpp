// The plan of a batch's outputs, shared by the command line's convert and
// import and by the page's batch: each pair of outputs with its names, and
// the one rule for pairs whose names are one.
#pragma once

#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "examine/output_names.hpp"

namespace vantel2lumaro::examine {

// One input's pair of outputs: where they go, or why they are not written.
struct PlannedPair {
    std::string input;  // the input's name, as given
    OutputNames outputs;
    std::string refusal;  // empty while the pair is to be written
};

// How the place the files go compares names: two names name one file there
// where their keys are equal.
using NameKey = std::function<std::string(std::string_view)>;

// What a batch does when two of its pairs take one name: the first in the
// order given keeps it, and each later one is refused, naming the one
// before it (as cp and mv refuse to write over a file they have just made,
// and go on with the rest). A pair already refused takes no name. Linear in
// the pairs: each output's key is looked up once. `compared_as` says how the
// place compares names, for a clash of names that differ in case alone
// ("as this system compares names").
void refuse_clashes(std::span<PlannedPair* const> pairs, const NameKey& key, std::string_view compared_as);

template <typename Pair>
requires std::derived_from<Pair, PlannedPair>
void refuse_clashes(std::vector<Pair>& pairs, const NameKey& key, std::string_view compared_as) {
    std::vector<PlannedPair*> all;
    all.reserve(pairs.size());
    for (Pair& pair : pairs) all.push_back(&pair);
    refuse_clashes(std::span<PlannedPair* const>(all), key, compared_as);
}

}  // namespace vantel2lumaro::examine
