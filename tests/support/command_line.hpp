// A command line that keeps its own list of arguments, so that a test can
// write one in place: run(variant, OwnedCommandLine("conv", {"in", "out"}), p).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "run/platform.hpp"

namespace vantel2lumaro::test {

class OwnedCommandLine {
public:
    OwnedCommandLine(std::string_view program, std::vector<std::string_view> arguments)
        : program_(program), arguments_(std::move(arguments)) {}

    operator CommandLine() const { return {program_, arguments_}; }  // NOLINT(google-explicit-constructor)

private:
    std::string_view program_;
    std::vector<std::string_view> arguments_;
};

}  // namespace vantel2lumaro::test
