// Preloaded into a program under test (LD_PRELOAD), this makes malloc fail
// from its N-th call on, N taken from VANTEL2LUMARO_FAIL_ALLOCATION_FROM: the
// way to see what a run leaves behind when memory runs out at any point.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

using Malloc = void* (*)(std::size_t);

long first_failing_call() {
    const char* setting = std::getenv("VANTEL2LUMARO_FAIL_ALLOCATION_FROM");
    return setting == nullptr ? -1 : std::strtol(setting, nullptr, 10);
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    static const Malloc real = reinterpret_cast<Malloc>(::dlsym(RTLD_NEXT, "malloc"));
    static const long fail_from = first_failing_call();
    static long calls = 0;
    if (fail_from >= 0 && calls++ >= fail_from) {
        errno = ENOMEM;
        return nullptr;
    }
    return real(size);
}
