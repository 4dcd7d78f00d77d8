// The whole process around a run: the platform's set-up, the command line,
// the run, and the exit status for main to return. Each platform defines it.
#pragma once

#include "run/variant.hpp"

namespace vantel2lumaro {

int run_program(const ConverterVariant& variant, int argc, char** argv);

}  // namespace vantel2lumaro
