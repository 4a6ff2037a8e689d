# vantu_library(NAME [EXCLUDE dir...] [LINKS ...]): a static library of every .cpp below the current folder, except
# main/ folders and the named sub-folders (libraries of their own).
function(vantu_library name)
  cmake_parse_arguments(A "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "(^|/)main/")
  foreach(dir ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${dir}/")
  endforeach()
  list(TRANSFORM srcs PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LINKS})
  endif()
endfunction()

# vantu_program(NAME SRCDIR [LINKS ...]): an executable of every .cpp in SRCDIR.
function(vantu_program name dir)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
endfunction()

# VANTU_PCH: each test program compiles the test framework's headers once, not once per source (about 1.2 s less
# per source; the setup model's headers were tried too, but their 400 MB precompiled form took longer to load than
# to compile). CI turns it on (scripts/build.sh); it is off by default because a compiler cache does not reuse
# compiles that read a precompiled header.
option(VANTU_PCH "Precompile the headers the test programs' sources share" OFF)
# vantu_test_headers(TARGET): with VANTU_PCH, TARGET precompiles GoogleTest and the standard headers most tests
# include.
function(vantu_test_headers target)
  if(VANTU_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem>
                              <fstream> <functional> <sstream> <string> <thread> <vector>)
  endif()
endfunction()

# vantu_test(NAME DIR [LINKS ...]): one GoogleTest program of every .cpp below DIR, registered with CTest and listed
# in the global property VANTU_UNIT_TESTS. Its sources get VANTU_TEST_COMPILE_OPTIONS after the build type's flags.
set(VANTU_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test programs' own sources (e.g. -O0)")
function(vantu_test name dir)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VANTU_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  vantu_test_headers(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "VANTU_BUILD_DIR=${CMAKE_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY VANTU_UNIT_TESTS ${name})
endfunction()

# vantu_host_copy(TARGET DEST...): after each build of TARGET, copies of it without debug information at the DEST
# paths of the build tree, which new hosts get: a host's program is read whole when it is first recognised, and the
# debug information is most of its size.
function(vantu_host_copy target)
  foreach(dest ${ARGN})
    get_filename_component(dir ${dest} DIRECTORY)
    if(CMAKE_STRIP)
      set(make_copy ${CMAKE_STRIP} --strip-debug -o ${dest} $<TARGET_FILE:${target}>)
    else()
      set(make_copy ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${dest})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${make_copy}
                       VERBATIM)
  endforeach()
endfunction()

# vantu_quick_start(TARGET): for a program started several times per install (Install and its exit guard,
# Uninstall): the C++ runtime is linked in and its relative relocations are packed, so that each start maps fewer
# shared libraries and relocates less. The sanitizer builds keep the shared runtime their own runtimes expect.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VANTU_HAVE_PACKED_RELOCS)
function(vantu_quick_start target)
  if(VANTU_SANITIZE)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  if(VANTU_HAVE_PACKED_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
