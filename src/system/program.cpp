// SystemPlatform's process part: the program entry shared by both systems.
#include "system/program.hpp"

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "system/system_platform.hpp"

namespace vantel2lumaro {

namespace {

// A run that cannot go on (an allocation that fails) takes its outputs with
// it, as an interrupted one does, before the abort.
[[noreturn]] void end_after_fatal_error() {
    delete_created_outputs();
    std::abort();
}

}  // namespace

int run_program(const ConverterVariant& variant, int argc, char** argv) {
    if (!prepare_process()) {
        // No file exists yet, and none may receive console text.
        return static_cast<int>(ExitStatus::cannot_open);
    }
    std::set_terminate(end_after_fatal_error);
    std::vector<std::string> argument_storage;
    const CommandLine command_line = system_command_line(argc, argv, argument_storage);

    SystemPlatform platform;
    const ExitStatus status = run(variant, command_line, platform);
    platform.flush();
    return static_cast<int>(status);
}

int run_tool(int argc, char** argv, ToolMain tool) {
    if (!prepare_process()) {
        return 2;
    }
    std::set_terminate(end_after_fatal_error);
    std::vector<std::string> argument_storage;
    const CommandLine command_line = system_command_line(argc, argv, argument_storage);
    SystemPlatform platform;
    return tool(command_line, platform);
}

}  // namespace vantel2lumaro
