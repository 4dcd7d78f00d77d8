// vantel2lumaro, the companion program: looks inside every file that the
// converters read and write, exports it, previews and checks a conversion,
// and converts many directories from scripts. Unlike the converters it
// follows today's command-line conventions: options, --help, --version,
// errors on standard error, and the exit statuses of sink.hpp.
#pragma once

#include <string_view>
#include <vector>

#include "companion/companion_platform.hpp"

namespace vantel2lumaro::companion {

// The whole program: the command line parsed, the command run, its report
// written; the exit status. Everything of the machine it reaches through
// `platform`.
int companion_main(const CommandLine& command_line, CompanionPlatform& platform);

// The commands' names, in the order --help lists them.
std::vector<std::string_view> command_list();

}  // namespace vantel2lumaro::companion
