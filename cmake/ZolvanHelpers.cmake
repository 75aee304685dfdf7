# Helpers shared by every area of the tree.

set(ZOLVAN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# zolvan_library(<name> SOURCES <files...> [DEPS <targets...>] [PKG <pkg-config modules...>])
# A static library of one area; the project's include folder is public.
function(zolvan_library name)
  cmake_parse_arguments(ZL "" "" "SOURCES;DEPS;PKG" ${ARGN})
  add_library(${name} STATIC ${ZL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/inc ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZOLVAN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ZL_DEPS} Threads::Threads)
  if(TARGET zolvan_lib_pch)
    target_precompile_headers(${name} REUSE_FROM zolvan_lib_pch)
  endif()
  foreach(pkg IN LISTS ZL_PKG)
    string(MAKE_C_IDENTIFIER "${pkg}" pkgid)
    string(TOUPPER "${pkgid}" pkgid)
    if(NOT TARGET PkgConfig::${pkgid})
      pkg_check_modules(${pkgid} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_link_libraries(${name} PUBLIC PkgConfig::${pkgid})
  endforeach()
endfunction()

# zolvan_test(<name> SOURCES <files...> DEPS <targets...>)
# A GoogleTest executable. Its main (tests/common) gives every test process
# its own temporary HOME and XDG folders, SDL offscreen video and null audio.
function(zolvan_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_compile_options(${name} PRIVATE ${ZOLVAN_WARNINGS} ${ZOLVAN_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ZT_DEPS} zolvan_test_main GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TARGET zolvan_test_pch)
    target_precompile_headers(${name} REUSE_FROM zolvan_test_pch)
  endif()
  if(TARGET zolvan_test_pch_code)
    # Unused code of the precompiled header is dropped at link time: some of
    # GoogleTest's inline functions call into parts its library lacks.
    target_link_libraries(${name} PRIVATE zolvan_test_pch_code)
    target_link_options(${name} PRIVATE LINKER:--gc-sections)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ZOLVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZOLVAN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Build speed: precompiled headers (ZOLVAN_PCH, clang only). Parsing the
# same headers in every source is most of the compile time here, so:
# - every zolvan_library reuses one precompiled header of standard headers
#   (cmake/pch/std.h), made by the library zolvan_lib_pch below;
# - every zolvan_test executable reuses one of GoogleTest and standard headers
#   (tests/common/precompiled.h), made by zolvan_test_pch (tests/CMakeLists.txt).
# New sources need nothing: a source added to a library or test gets the
# header without being named anywhere (it is included before the source's
# first line). Only headers that rarely change belong in these two files.
# Turn the option off to check that every source includes what it uses.
# With ccache, a clone in another folder reuses the cache: the launcher
# cmake/compile-launcher.sh writes a checksum of each precompiled header's
# inputs for ccache to hash in place of the header's bytes (which hold the
# clone's paths).
# Unity builds are not used: the script-command sources of every class share
# file-local helper names, and new sources would clash without warning.
option(ZOLVAN_PCH "Precompile common headers for the engine libraries and the tests (clang)" ON)
option(ZOLVAN_PCH_CODEGEN "Compile the code of the tests' precompiled header once (clang, with ZOLVAN_PCH)" ON)
set(ZOLVAN_USE_PCH OFF)
if(ZOLVAN_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ZOLVAN_USE_PCH ON)
  # A reused precompiled header needs the same compile flags as its users:
  # the owner is a static library with the libraries' own options. The
  # header carries no time stamps, and it is named relative to an include
  # folder, so the include file CMake writes for it is the same in every
  # clone (ccache hashes it).
  add_library(zolvan_lib_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/std.cpp)
  target_compile_options(zolvan_lib_pch PRIVATE ${ZOLVAN_WARNINGS} -Xclang -fno-pch-timestamp)
  target_include_directories(zolvan_lib_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(zolvan_lib_pch PRIVATE [["cmake/pch/std.h"]])
endif()

# zolvan_test_pch(<header> <source>)
# Makes the program zolvan_test_pch (built from <source>, never run) that owns
# the tests' precompiled <header> (a file below tests/); call it before the
# first zolvan_test. The owner is a program with the tests' own options.
function(zolvan_test_pch header source)
  if(NOT ZOLVAN_USE_PCH)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${header})
  add_executable(zolvan_test_pch ${source})
  target_compile_options(zolvan_test_pch PRIVATE ${ZOLVAN_WARNINGS} ${ZOLVAN_TEST_COMPILE_OPTIONS}
    -Xclang -fno-pch-timestamp)
  target_include_directories(zolvan_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zolvan_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(zolvan_test_pch PRIVATE "\"${rel}\"")
  if(NOT ZOLVAN_PCH_CODEGEN)
    return()
  endif()
  # The code of the header's inline functions and templates is compiled once,
  # from the precompiled header itself, into zolvan_test_pch_code; the test
  # sources then leave it out (about a third less compile time).
  target_compile_options(zolvan_test_pch PRIVATE -fpch-codegen)
  set(pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/zolvan_test_pch.dir/cmake_pch.hxx.pch)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/zolvan_test_pch_code.o)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" cfg)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${cfg}}")
  add_custom_command(OUTPUT ${obj}
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${CMAKE_CXX_COMPILE_OPTIONS_PIE}
      "$<TARGET_PROPERTY:zolvan_test_pch,COMPILE_OPTIONS>" -Wno-unused-command-line-argument
      -c ${pch} -o ${obj}
    DEPENDS ${pch}
    COMMENT "Compiling the code of the tests' precompiled header"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_library(zolvan_test_pch_code STATIC ${obj})
  set_target_properties(zolvan_test_pch_code PROPERTIES LINKER_LANGUAGE CXX)
endfunction()
