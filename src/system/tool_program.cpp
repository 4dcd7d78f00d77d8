// SystemCompanionPlatform's process part: the entry of the companion, which
// takes every argument. Kept apart from the converters' entry, which needs
// no memory of its own for its command line.
#include "system/tool_program.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "system/companion_system_platform.hpp"
#include "system/process_guard.hpp"

namespace vantel2lumaro {

int run_tool(int argc, char** argv, ToolMain tool) {
    if (!prepare_process()) {
        return 2;
    }
    guard_fatal_errors();
    std::vector<std::string_view> arguments(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    const CommandLine command_line = system_command_line(argc, argv, arguments);
    for (std::string_view& argument : arguments) argument = conventional_option(argument);
    int status = 0;
    {
        SystemCompanionPlatform platform;
        status = tool(command_line, platform);
    }
    before_program_ends();
    // Everything is written: the process ends here, without running the
    // destructors of what lives until its end, which would change nothing.
    std::_Exit(status);
}

}  // namespace vantel2lumaro
