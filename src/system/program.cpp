// SystemPlatform's process part: the converters' entry, shared by both systems.
#include "system/program.hpp"

#include <array>
#include <string_view>

#include "run/run.hpp"
#include "system/system_platform.hpp"

namespace vantel2lumaro {

int run_program(const ConverterVariant& variant, int argc, char** argv) {
    if (!prepare_process()) {
        // No file exists yet, and none may receive console text.
        return static_cast<int>(ExitStatus::cannot_open);
    }
    // A converter reads its first two arguments; any after them change
    // nothing, so the run is handed only those.
    std::array<std::string_view, 2> arguments{};
    const CommandLine command_line = system_command_line(argc, argv, arguments);

    SystemPlatform platform;
    const ExitStatus status = run(variant, command_line, platform);
    platform.flush();
    before_program_ends();
    return static_cast<int>(status);
}

}  // namespace vantel2lumaro
