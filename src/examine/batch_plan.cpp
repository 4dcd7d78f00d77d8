#include "examine/batch_plan.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace vantel2lumaro::examine {

void refuse_clashes(std::span<PlannedPair* const> pairs, const NameKey& key, std::string_view compared_as) {
    // Each name kept so far, by its key: the pair that keeps it.
    std::unordered_map<std::string, const PlannedPair*> kept;
    kept.reserve(pairs.size() * 2);
    for (PlannedPair* pair : pairs) {
        if (!pair->refusal.empty()) continue;
        const std::string book = key(pair->outputs.phone_book);
        const std::string prefix = key(pair->outputs.prefix_file);
        const PlannedPair* before = nullptr;
        for (const std::string* name : {&book, &prefix}) {
            const auto found = kept.find(*name);
            if (found != kept.end()) {
                before = found->second;
                break;
            }
        }
        if (before == nullptr) {
            kept.emplace(book, pair);
            kept.emplace(prefix, pair);
            continue;
        }
        const bool same_spelling = pair->outputs.phone_book == before->outputs.phone_book ||
                                   pair->outputs.prefix_file == before->outputs.prefix_file;
        pair->refusal = fmt::format("its outputs {} and {} are those of {}{} before it{}; rename one of them",
                                    pair->outputs.phone_book, pair->outputs.prefix_file,
                                    before->input == pair->input ? "another " : "", before->input,
                                    same_spelling ? std::string() : fmt::format(", {}", compared_as));
    }
}

}  // namespace vantel2lumaro::examine
