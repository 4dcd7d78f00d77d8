# EMULATOR: what runs a cross-built sample maker (qemu), or nothing.
execute_process(COMMAND ${EMULATOR} ${MAKE_SAMPLE} ${VERSION} ${ACTUAL} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "make_sample failed: ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${EXPECTED} is not what make_sample writes; regenerate it with tools/make_sample")
endif()
