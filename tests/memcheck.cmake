# One full conversion of a sample under Valgrind's memcheck: any memory error
# or leak fails. "Still reachable" is not counted: the C++ runtime keeps its
# emergency exception pool (one block, allocated at start) until exit.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/answer "x\n")
execute_process(
    COMMAND ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
            --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible ${PROGRAM} ${SAMPLE} out
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/answer
    OUTPUT_QUIET
    ERROR_VARIABLE report
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "memcheck of ${PROGRAM} (status ${status}):\n${report}")
endif()
file(SIZE ${WORK}/out.fon book_size)
message(STATUS "${PROGRAM}: clean, phone book of ${book_size} bytes")
