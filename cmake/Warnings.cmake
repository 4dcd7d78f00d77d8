option(VANTEL2LUMARO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(vantel2lumaro_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
        -Wformat=2 -Wimplicit-fallthrough)
    if(VANTEL2LUMARO_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Loading and relocating the shared C++ runtime costs a run many times more
# than its whole conversion; linked in, only the few pieces used come along.
option(VANTEL2LUMARO_STATIC_RUNTIME "Link the C++ runtime into the programs" ON)
function(vantel2lumaro_static_runtime target)
    if(VANTEL2LUMARO_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
