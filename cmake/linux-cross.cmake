# Cross-building for Linux on another machine with Debian's cross compiler
# (g++-MACHINE-linux-gnu), and running the programs and the tests under
# qemu-user (Debian qemu-user). VANTEL2LUMARO_CROSS_MACHINE names the machine
# as Debian's cross compilers do: aarch64 or s390x. The emulator finds the
# target's C library in /usr/MACHINE-linux-gnu through QEMU_LD_PREFIX, which
# the test presets set.
if(NOT VANTEL2LUMARO_CROSS_MACHINE)
    message(FATAL_ERROR "set VANTEL2LUMARO_CROSS_MACHINE (aarch64 or s390x)")
endif()
# The compiler checks build projects of their own: they need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTEL2LUMARO_CROSS_MACHINE)
set(triple ${VANTEL2LUMARO_CROSS_MACHINE}-linux-gnu)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VANTEL2LUMARO_CROSS_MACHINE})
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(QEMU qemu-${VANTEL2LUMARO_CROSS_MACHINE})
if(QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU})
endif()
