# The manual page formats without a single warning, and man renders it at 80
# columns without complaint.
execute_process(COMMAND ${GROFF} -t -man -ww -z ${PAGE}
    ERROR_VARIABLE warnings OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff reports on ${PAGE}:\n${warnings}${output}")
endif()
if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} -l ${PAGE}
        ERROR_VARIABLE warnings OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "man -l reports on ${PAGE}:\n${warnings}")
    endif()
endif()
