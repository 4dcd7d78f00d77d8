/*
 * Runs the shared converter program with conv11b_variant, returning its exit status.
 */
#include "system/program.hpp"

int main(int argc, char** argv) {
    return vantel2lumaro::run_program(vantel2lumaro::conv11b_variant, argc, argv);
}
