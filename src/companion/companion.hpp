// vantel2lumaro, the companion program: looks inside every file that the
// converters read and write, exports it, previews and checks a conversion,
// and converts many directories from scripts. Unlike the converters it
// follows today's command-line conventions: options, --help, --version,
// errors on standard error, exit status 0 on success, 1 when a check finds a
// difference, 2 for bad usage or a file it cannot read, recognise or write.
#pragma once

#include "run/platform.hpp"

namespace vantel2lumaro::companion {

inline constexpr int exit_success = 0;
inline constexpr int exit_difference = 1;
inline constexpr int exit_failure = 2;

int companion_main(const CommandLine& command_line, Platform& platform);

}  // namespace vantel2lumaro::companion
