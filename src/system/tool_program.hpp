// The process around the companion: the converters' set-up, then `tool`
// with every argument and the companion's platform.
#pragma once

#include "companion/companion_platform.hpp"

namespace vantel2lumaro {

using ToolMain = int (*)(const CommandLine& command_line, companion::CompanionPlatform& platform);
int run_tool(int argc, char** argv, ToolMain tool);

}  // namespace vantel2lumaro
