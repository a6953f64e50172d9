# sketvane_test_paths(<test target> [CLI] [EDITOR] [MCP_CLIENT <folder>])
#
# Adds to a test program the one generated file that tells it where this
# build tree's test data and programs are (base/test_paths.hpp). The paths
# are kept out of the compile lines on purpose: a definition holding the
# checkout's absolute path would make every test object differ between
# checkouts, so a shared compiler cache could never serve one to another.
# A path the program is not given is empty.
function(sketvane_test_paths target)
  cmake_parse_arguments(ARG "CLI;EDITOR" "MCP_CLIENT" "" ${ARGN})
  set(cli "")
  set(editor "")
  if(ARG_CLI)
    set(cli "$<TARGET_FILE:sketvane-cli>")
  endif()
  if(ARG_EDITOR)
    set(editor "$<TARGET_FILE:sketvane>")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_paths.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT
"// Written by CMake for this build tree.
#include \"base/test_paths.hpp\"

namespace sketvane::test_paths {

const char* data_dir() { return \"${PROJECT_SOURCE_DIR}/tests/data\"; }
const char* cli_program() { return \"${cli}\"; }
const char* editor_program() { return \"${editor}\"; }
const char* mcp_client_dir() { return \"${ARG_MCP_CLIENT}\"; }
const char* codegen_parsers_dir() { return \"${SKETVANE_NODE_CACHE}/codegen\"; }

}  // namespace sketvane::test_paths
")
  target_sources(${target} PRIVATE "${source}")
endfunction()

# sketvane_gtest_instances(<test target>)
#
# Compiles every source of a test program with tests/support/
# gtest_instances.hpp included first and links the one copy of the
# GoogleTest templates it declares: their failure-message printers for ints,
# strings, optionals and the like are otherwise compiled into every test
# file again.
function(sketvane_gtest_instances target)
  if(NOT TARGET sketvane_gtest_instances)
    add_library(sketvane_gtest_instances STATIC "${PROJECT_SOURCE_DIR}/tests/support/gtest_instances.cpp")
    target_link_libraries(sketvane_gtest_instances PUBLIC GTest::gtest)
    target_compile_options(sketvane_gtest_instances PUBLIC
                           "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/gtest_instances.hpp")
  endif()
  target_link_libraries(${target} PRIVATE sketvane_gtest_instances)
  target_compile_options(${target} PRIVATE ${SKETVANE_TEST_CODE_OPTIONS})
endfunction()

# sketvane_module(<name> [DEPS <module targets and libraries>...]
#                 [TESTS_ELSEWHERE <test file names>...]
#                 [UNLISTED_TESTS <GoogleTest filter>])
#
# A module is one folder under libs/. Its library is every .cpp in the folder
# tree except *_test.cpp; its test executable is every *_test.cpp, and every
# *_test_support.cpp that includes GoogleTest. Sources are
# globbed with CONFIGURE_DEPENDS so a new file needs no CMake edit.
# TESTS_ELSEWHERE names test files (in the module's folder) that a program
# of the module's own runs instead, so that they are left out of its test
# executable. UNLISTED_TESTS names tests of the executable that CTest gets
# no entry of their own for, because the module registers them otherwise
# (with an environment they need); their entries would only skip.
#
# A file named *_test.cpp must be a test (include GoogleTest): a library file
# that merely ends in "_test" would otherwise vanish from the library and
# only fail at the first caller's link.
function(sketvane_module name)
  cmake_parse_arguments(ARG "" "UNLISTED_TESTS" "DEPS;TEST_DEPS;TESTS_ELSEWHERE" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(elsewhere IN LISTS ARG_TESTS_ELSEWHERE)
    list(REMOVE_ITEM all_sources "${CMAKE_CURRENT_SOURCE_DIR}/${elsewhere}")
  endforeach()
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      file(STRINGS "${src}" gtest_includes REGEX "#include [<\"]g(test|mock)/")
      if(NOT gtest_includes)
        message(FATAL_ERROR "${src} ends in _test.cpp but includes no GoogleTest "
                            "header: rename it if it is library code")
      endif()
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_test_support\\.cpp$")
      # The bodies of a test support header, compiled once for the test
      # program instead of in every test file that includes the header. One
      # that needs no GoogleTest (a scene renderer the benchmarks share too)
      # stays in the library.
      file(STRINGS "${src}" gtest_includes REGEX "#include [<\"]g(test|mock)/")
      if(gtest_includes)
        list(APPEND test_sources "${src}")
      else()
        list(APPEND lib_sources "${src}")
      endif()
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  set(target sketvane_${name})
  if(lib_sources)
    add_library(${target} ${SKETVANE_LIBRARY_KIND} ${lib_sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/libs")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(name IN_LIST SKETVANE_ORDERED_MODULES AND CMAKE_BUILD_TYPE STREQUAL "Release")
      target_compile_options(${target} PRIVATE -ffunction-sections)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/libs")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  if(SKETVANE_TESTS AND test_sources)
    add_executable(${name}_test ${test_sources})
    target_link_libraries(${name}_test PRIVATE ${target} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    sketvane_test_paths(${name}_test)
    sketvane_gtest_instances(${name}_test)
    if(ARG_UNLISTED_TESTS)
      set(listed_filter TEST_FILTER "-${ARG_UNLISTED_TESTS}")
    else()
      set(listed_filter "")
    endif()
    gtest_discover_tests(${name}_test DISCOVERY_MODE PRE_TEST ${listed_filter}
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# sketvane_embed_files(<target> <assembly file> <folder> <hashed file> <definition>)
#
# Adds an assembly file whose .incbin directives include files from <folder>
# whole into read-only data. The hash of <hashed file> (the files' manifest,
# or the one file) is put on the command line as <definition>, so that a
# compiler cache never serves an object built from other files.
function(sketvane_embed_files target asm folder hashed definition)
  file(SHA256 "${hashed}" embedded_sha)
  # GNU as finds .incbin files on its own include path; clang's integrated
  # assembler uses the ordinary one.
  if(CMAKE_ASM_COMPILER_ID STREQUAL "GNU")
    set(embed_include "-Wa,-I${folder}")
  else()
    set(embed_include "-I${folder}")
  endif()
  target_sources(${target} PRIVATE "${asm}")
  set_source_files_properties("${asm}" PROPERTIES
    COMPILE_OPTIONS "${embed_include}"
    COMPILE_DEFINITIONS "${definition}=${embedded_sha}"
    OBJECT_DEPENDS "${hashed}")
endfunction()
