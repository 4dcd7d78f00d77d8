// Preloaded into a program under test (LD_PRELOAD), this plays a file system
// that holds no file without a name and takes no hard link, as FAT and exFAT
// (the file systems of the USB sticks and old disks that dialing directories
// live on): open and openat with O_TMPFILE fail with EOPNOTSUPP, link and
// linkat with EPERM; everything else, renameat2 among it, is the system's.
// With VANTEL2LUMARO_LINKS_ALLOWED set it refuses files without a name only
// and takes hard links, as some network and FUSE file systems do.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool asks_for_no_name(int flags) {
#ifdef O_TMPFILE
    return (flags & O_TMPFILE) == O_TMPFILE;
#else
    (void)flags;
    return false;
#endif
}

mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || asks_for_no_name(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

bool links_allowed() {
    static const bool allowed = std::getenv("VANTEL2LUMARO_LINKS_ALLOWED") != nullptr;
    return allowed;
}

}  // namespace

extern "C" {

int openat(int folder, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    if (asks_for_no_name(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, name, flags, mode);
}

int openat64(int folder, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat(folder, name, flags, mode);
}

int open(const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat(AT_FDCWD, name, flags, mode);
}

int open64(const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat(AT_FDCWD, name, flags, mode);
}

int link(const char* from, const char* to) {
    if (links_allowed()) return next<int (*)(const char*, const char*)>("link")(from, to);
    errno = EPERM;
    return -1;
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    if (links_allowed()) {
        return next<int (*)(int, const char*, int, const char*, int)>("linkat")(from_folder, from, to_folder, to,
                                                                                flags);
    }
    errno = EPERM;
    return -1;
}

}  // extern "C"
