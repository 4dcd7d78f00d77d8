// What ends a process that cannot go on. The converters on POSIX systems
// take no memory of their own and do without it; everything else that can
// run out of memory installs it.
#pragma once

#include <cstdlib>
#include <exception>

#include "system/system_platform.hpp"

namespace vantel2lumaro {

// A run that cannot go on (an allocation that fails) takes its outputs with
// it, as an interrupted one does, before the abort.
[[noreturn]] inline void end_after_fatal_error() {
    delete_created_outputs();
    std::abort();
}

inline void guard_fatal_errors() {
    std::set_terminate(end_after_fatal_error);
}

}  // namespace vantel2lumaro
