/*
 * Passes the command line and companion_main to run_tool, returning its result.
 */
#include "companion/companion.hpp"
#include "system/tool_program.hpp"

int main(int argc, char** argv) {
    return vantel2lumaro::run_tool(argc, argv, vantel2lumaro::companion::companion_main);
}
