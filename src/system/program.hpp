// The whole process around a converter's run: the platform's set-up, the
// command line, the run, and the exit status for main to return. One
// definition serves both systems (program.cpp); what differs between them
// comes from the platform files through system_platform.hpp.
#pragma once

#include "run/platform.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {

int run_program(const ConverterVariant& variant, int argc, char** argv);

}  // namespace vantel2lumaro
