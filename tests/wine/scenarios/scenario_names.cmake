# The scenarios are read from scenarios_test.cpp itself: one ctest test is
# registered for every scenario found there, so a new scenario cannot be
# left out of the test list.
#
#   vuq_scenario_names(<source> <names-var> <disabled-var>)
#
# sets <names-var> to the scenarios' names in the order of the source and
# <disabled-var> to those named DISABLED_... (which GoogleTest does not run).
# Every scenario opens with `TEST_F(Scenario, Name)` (or TEST) on one line;
# a line that begins with a test macro in any other form (another suite, the
# name on the next line, TEST_P ...) stops the configuration with its text,
# so that no test can hide from the list.
#
# Run as a script it prints the names it reads, one a line:
#   cmake -DSOURCE=<file> -P scenario_names.cmake
cmake_policy(VERSION 3.24)

function(vuq_scenario_names source names_var disabled_var)
  # Every line that opens with a GoogleTest test macro.
  file(STRINGS "${source}" lines REGEX "^[ \t]*(TYPED_)?TEST(_[A-Z]+)?[ \t]*\\(")
  set(names)
  set(disabled)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*Scenario[ \t]*,[ \t]*([A-Za-z][A-Za-z0-9_]*)[ \t]*\\)")
      message(FATAL_ERROR "${source}: cannot read a scenario from\n  ${line}\n"
        "Open each scenario with TEST_F(Scenario, Name) on one line.")
    endif()
    set(name "${CMAKE_MATCH_2}")
    if(name IN_LIST names OR name IN_LIST disabled)
      message(FATAL_ERROR "${source}: scenario ${name} is defined twice")
    endif()
    if(name MATCHES "^DISABLED_")
      list(APPEND disabled "${name}")
    else()
      list(APPEND names "${name}")
    endif()
  endforeach()
  if(NOT names AND NOT disabled)
    message(FATAL_ERROR "${source}: no scenario found")
  endif()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${disabled_var} "${disabled}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vuq_scenario_names("${SOURCE}" names disabled)
  foreach(name IN LISTS names)
    message("${name}")
  endforeach()
  foreach(name IN LISTS disabled)
    message("${name} (disabled)")
  endforeach()
endif()
