// The whole process around a run: the platform's set-up, the command line,
// the run, and the exit status for main to return. One definition serves
// both systems (program.cpp, tool_program.cpp); what differs between them
// comes from the platform files through system_platform.hpp.
#pragma once

#include "run/platform.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {

int run_program(const ConverterVariant& variant, int argc, char** argv);

// A program of this project other than the converters: the same set-up,
// then `tool` with the command line and the platform.
using ToolMain = int (*)(const CommandLine& command_line, Platform& platform);
int run_tool(int argc, char** argv, ToolMain tool);

}  // namespace vantel2lumaro
