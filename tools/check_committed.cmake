# Fails when a committed binary is not byte for byte what this build makes.
#   cmake -DBUILT=<file> -DCOMMITTED=<file> -P check_committed.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${BUILT}" "${COMMITTED}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what this build makes (${BUILT}): "
    "refresh the committed binaries with the target refresh_committed of the "
    "32-bit Windows build and commit them (see README.md)")
endif()
