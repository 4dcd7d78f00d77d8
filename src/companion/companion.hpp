// vantel2lumaro, the companion program: looks inside every file that the
// converters read and write, exports it, previews and checks a conversion,
// and converts many directories from scripts. Unlike the converters it
// follows today's command-line conventions: options, --help, --version,
// errors on standard error, and the exit statuses of sink.hpp.
#pragma once

#include "companion/companion_platform.hpp"

namespace vantel2lumaro::companion {

// The whole program: the command line parsed, the command run, its report
// written; the exit status. Everything of the machine it reaches through
// `platform`.
int companion_main(const CommandLine& command_line, CompanionPlatform& platform);

}  // namespace vantel2lumaro::companion
