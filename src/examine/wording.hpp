// Small pieces of the reports' English, written once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantel2lumaro::examine {

// "1 entry", "2 entries", "0 entries".
inline std::string count_of(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

}  // namespace vantel2lumaro::examine
