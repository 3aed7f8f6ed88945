# cmake -DSOURCE_DIR=<repository> -DBUILD_DIR=<build folder> -P CheckSystemIncludes.cmake
#
# Fails when the system's code (game/ and port/) reaches beyond the platforms' interface headers:
# the target velkarn_interface_check builds it against those headers alone (see
# velkarn_interface_check in Velkarn.cmake), and an include written with ".." could climb out of
# that tree, so the system's code names every file from the repository's root instead.

if(NOT SOURCE_DIR OR NOT BUILD_DIR)
  message(FATAL_ERROR "SOURCE_DIR and BUILD_DIR must be set")
endif()

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${SOURCE_DIR}/game/*" "${SOURCE_DIR}/port/*")
set(climbing 0)
foreach(path IN LISTS sources)
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
    message(STATUS "${shown}: ${line}")
    math(EXPR climbing "${climbing} + 1")
  endforeach()
endforeach()
if(climbing GREATER 0)
  message(FATAL_ERROR "${climbing} include(s) of the system's code climb with \"..\"")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target velkarn_interface_check
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the system's code does not build against the platforms' interface headers alone")
endif()
