# Copies the built program to the carried payload and pads it with zero
# bytes (an overlay after the last section, which the loader ignores) to
# exactly SIZE bytes (cmake -P).
#
#   cmake -DINPUT=<exe> -DOUTPUT=<bin> -DSIZE=<bytes> -DTRUNCATE=<truncate> -P pad.cmake
file(SIZE "${INPUT}" size)
if(size GREATER SIZE)
  message(FATAL_ERROR "${INPUT} is ${size} bytes, more than the ${SIZE} bytes the payload may have")
endif()
configure_file("${INPUT}" "${OUTPUT}" COPYONLY)
execute_process(COMMAND "${TRUNCATE}" -s "${SIZE}" "${OUTPUT}" RESULT_VARIABLE rc)
file(SIZE "${OUTPUT}" padded)
if(NOT rc EQUAL 0 OR NOT padded EQUAL SIZE)
  message(FATAL_ERROR "could not pad ${OUTPUT} to ${SIZE} bytes")
endif()
message(STATUS "setres payload: ${size} bytes of program, padded to ${SIZE}")
