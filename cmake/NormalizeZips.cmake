# Run by cpack after it has made the zips (CPACK_POST_BUILD_SCRIPTS): each
# is given its entries' fixed date by the command that SourceDate.cmake chose.
if(NOT CPACK_VANTEL2LUMARO_ZIP_NORMALIZER)
    return()
endif()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_VANTEL2LUMARO_ZIP_NORMALIZER} ${zip} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
