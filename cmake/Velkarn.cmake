# Shared build rules: warnings as errors everywhere, optional sanitizers, one static library per
# folder of the layout.

add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
if(VELKARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The harnesses' build: every library carries libFuzzer's coverage hooks; only the harnesses link
# libFuzzer's main.
if(VELKARN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELKARN_FUZZ needs clang: CC=clang CXX=clang++ cmake -DVELKARN_FUZZ=ON ...")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()

set_property(GLOBAL PROPERTY VELKARN_SYSTEM_LIBS "")

# velkarn_library(NAME [SOURCES...]): a static library of the system or of a stand-in. Without
# explicit sources it takes every .cpp/.c file of the calling folder (not of its sub-folders).
# Headers are included from the repository root: #include "platform/engine/qcommon.h".
function(velkarn_library name)
  set(sources ${ARGN})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VELKARN_SYSTEM_LIBS ${name})
endfunction()

# velkarn_system: every library registered with velkarn_library, in one link group.
function(velkarn_system_target)
  get_property(libs GLOBAL PROPERTY VELKARN_SYSTEM_LIBS)
  list(JOIN libs "," joined)
  add_library(velkarn_system INTERFACE)
  target_link_libraries(velkarn_system INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
endfunction()

# velkarn_test(NAME SOURCES...): a GoogleTest binary run by CTest, linked with the whole system and
# the shared fixtures.
function(velkarn_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velkarn_test_common velkarn_system GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
