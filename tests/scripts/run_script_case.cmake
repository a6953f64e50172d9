# Runs one command script through the real `sketvane-cli run` and compares
# what it prints with the expected output kept beside the script.
#
#   cmake -DCLI=<sketvane-cli> -DSCRIPT=<dir/name.jsonl> -DWORK=<scratch dir>
#         [-DEXPECTED=<file>] -P run_script_case.cmake
#
# The expected output is <dir/name>.expected (or EXPECTED, for a script
# written at build time): standard output line by line.
# A JSON-lines script's own comment lines may carry directives, which the
# program skips like any comment:
#   // in: <file>      opened first (--in), relative to the script's folder
#   // exit: <status>  the expected exit status (0 when not given)
#   // clock: <secs>   the engine clock pinned (SKETVANE_CLOCK) to these
#                      whole seconds since 1970, for stable times
#   // beside: <file>  copied into the scratch folder too, not opened (one
#                      line per file; for the files a script opens itself)
# A one-document script that is an object gives the same as its members "in"
# and "exit", which the program ignores.
# Run with SKETVANE_UPDATE_SCRIPTS=1 in the environment to write the actual
# output into the expected file instead of comparing (then review the diff).

cmake_minimum_required(VERSION 3.25)

get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(stem "${SCRIPT}" NAME_WLE)
if(DEFINED EXPECTED)
  set(expected_file "${EXPECTED}")
else()
  set(expected_file "${dir}/${stem}.expected")
endif()

set(input "")
set(expected_status 0)
set(clock "")
set(beside "")
file(STRINGS "${SCRIPT}" directives REGEX "^// (in|exit|clock|beside): ")
foreach(line IN LISTS directives)
  if(line MATCHES "^// in: (.+)$")
    set(input "${dir}/${CMAKE_MATCH_1}")
  elseif(line MATCHES "^// exit: ([0-9]+)$")
    set(expected_status "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^// clock: ([0-9]+)$")
    set(clock "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^// beside: (.+)$")
    list(APPEND beside "${dir}/${CMAKE_MATCH_1}")
  endif()
endforeach()
if(SCRIPT MATCHES "\\.json$")
  file(READ "${SCRIPT}" document)
  string(JSON member ERROR_VARIABLE missing GET "${document}" in)
  if(NOT missing)
    set(input "${dir}/${member}")
  endif()
  string(JSON member ERROR_VARIABLE missing GET "${document}" exit)
  if(NOT missing)
    set(expected_status "${member}")
  endif()
endif()

# The program runs in a fresh scratch folder holding a copy of the input, so
# that a script never writes into the source tree and what it prints names
# the input by the same short path wherever the tree is checked out.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(args run "${SCRIPT}")
foreach(file IN LISTS beside)
  file(COPY "${file}" DESTINATION "${WORK}")
endforeach()
if(input)
  file(COPY "${input}" DESTINATION "${WORK}")
  get_filename_component(input_name "${input}" NAME)
  list(APPEND args --in "${input_name}")
endif()
set(environment "")
if(clock)
  set(environment "${CMAKE_COMMAND}" -E env "SKETVANE_CLOCK=${clock}")
endif()
execute_process(COMMAND ${environment} "${CLI}" --no-system-fonts ${args}
                WORKING_DIRECTORY "${WORK}"
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors
                RESULT_VARIABLE status)

if("$ENV{SKETVANE_UPDATE_SCRIPTS}" STREQUAL "1")
  file(WRITE "${expected_file}" "${actual}")
  message(STATUS "wrote ${expected_file}")
  return()
endif()

if(NOT EXISTS "${expected_file}")
  message(FATAL_ERROR "no expected output ${expected_file}\nactual output:\n${actual}\nstandard error:\n${errors}")
endif()
file(READ "${expected_file}" expected)

if(actual STREQUAL expected AND status STREQUAL expected_status)
  return()
endif()

# The first line that differs, counted from 1.
set(number 1)
set(rest_expected "${expected}")
set(rest_actual "${actual}")
while(TRUE)
  string(FIND "${rest_expected}" "\n" e_end)
  string(FIND "${rest_actual}" "\n" a_end)
  if(e_end EQUAL -1)
    set(e_line "${rest_expected}")
  else()
    string(SUBSTRING "${rest_expected}" 0 ${e_end} e_line)
  endif()
  if(a_end EQUAL -1)
    set(a_line "${rest_actual}")
  else()
    string(SUBSTRING "${rest_actual}" 0 ${a_end} a_line)
  endif()
  if(NOT e_line STREQUAL a_line OR e_end EQUAL -1 OR a_end EQUAL -1)
    break()
  endif()
  math(EXPR e_from "${e_end} + 1")
  math(EXPR a_from "${a_end} + 1")
  string(SUBSTRING "${rest_expected}" ${e_from} -1 rest_expected)
  string(SUBSTRING "${rest_actual}" ${a_from} -1 rest_actual)
  math(EXPR number "${number} + 1")
endwhile()

set(report "${SCRIPT}:\n")
if(NOT actual STREQUAL expected)
  string(APPEND report "first difference at output line ${number}\n"
                       "  expected: ${e_line}\n"
                       "  actual:   ${a_line}\n")
endif()
if(NOT status STREQUAL expected_status)
  string(APPEND report "exit status ${status}, expected ${expected_status}\n")
endif()
string(APPEND report "standard error:\n${errors}")
message(FATAL_ERROR "${report}")
