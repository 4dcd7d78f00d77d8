// SystemPlatform's process part: the program entry shared by both systems.
#include "system/program.hpp"

#include <string>
#include <vector>

#include "run/run.hpp"
#include "system/system_platform.hpp"

namespace vantel2lumaro {

int run_program(const ConverterVariant& variant, int argc, char** argv) {
    prepare_process();
    std::vector<std::string> argument_storage;
    const CommandLine command_line = system_command_line(argc, argv, argument_storage);

    SystemPlatform platform;
    const ExitStatus status = run(variant, command_line, platform);
    platform.flush();
    return static_cast<int>(status);
}

}  // namespace vantel2lumaro
