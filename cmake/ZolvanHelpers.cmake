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
  target_compile_options(${name} PRIVATE ${ZOLVAN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ZT_DEPS} zolvan_test_main GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TARGET zolvan_test_pch)
    target_precompile_headers(${name} REUSE_FROM zolvan_test_pch)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ZOLVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZOLVAN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Build speed. ZOLVAN_TEST_PCH precompiles one header (GoogleTest and common
# standard headers) once, and every zolvan_test executable reuses it instead
# of parsing those headers in each of its sources. Turn it off to check that
# every test source includes what it uses.
option(ZOLVAN_TEST_PCH "Precompile GoogleTest and the common standard headers for the tests" ON)

# zolvan_test_pch(<header> <source>)
# Makes the program zolvan_test_pch (built from <source>, never run) that owns
# the precompiled <header>; call it before the first zolvan_test. A reused
# precompiled header needs the same compile flags everywhere, so the owner is
# a program with the tests' own options.
function(zolvan_test_pch header source)
  if(NOT ZOLVAN_TEST_PCH)
    return()
  endif()
  add_executable(zolvan_test_pch ${source})
  target_compile_options(zolvan_test_pch PRIVATE ${ZOLVAN_WARNINGS})
  target_link_libraries(zolvan_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(zolvan_test_pch PRIVATE ${header})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without time stamps in it, the precompiled header can come from ccache.
    target_compile_options(zolvan_test_pch PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()
