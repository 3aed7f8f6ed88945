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

# velkarn_interface_check(): the system's code built once more, as object libraries that see only
# what the real platforms offer. Every file of game/ and port/ and every header of platform/ but
# the stand-ins' test hooks (*_stub.h) and internals (*_internal.h) are linked into one tree in
# the build folder, and each library of game/ and port/ is compiled from that tree with include
# folders mapped into it. A source that includes a test hook, a stand-in's internals or a file of
# tests/ does not build. Every build compiles them; the target velkarn_interface_check stands for
# all of them (cmake/CheckSystemIncludes.cmake also refuses includes that climb out with "..").
function(velkarn_interface_check)
  set(tree ${PROJECT_BINARY_DIR}/interface_tree)
  file(REMOVE_RECURSE ${tree})
  file(GLOB_RECURSE system_files LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/game/* ${PROJECT_SOURCE_DIR}/port/*)
  file(GLOB_RECURSE platform_headers LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/platform/*.h)
  list(FILTER platform_headers EXCLUDE REGEX "_(stub|internal)\\.h$")
  foreach(file IN LISTS system_files platform_headers)
    get_filename_component(folder ${tree}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${file} ${tree}/${file} SYMBOLIC)
  endforeach()

  # A path of the source tree as the same path in the interface tree.
  macro(map_into_tree path out)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
      set(${out} ${path})
    else()
      set(${out} ${tree}/${relative})
    endif()
  endmacro()

  get_property(libs GLOBAL PROPERTY VELKARN_SYSTEM_LIBS)
  get_property(extra GLOBAL PROPERTY VELKARN_HOST_EXTRA)
  set(all ${libs} ${extra})
  set(checks "")
  foreach(target IN LISTS all)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    if(NOT relative MATCHES "^(game|port)/")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(staged "")
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      map_into_tree(${source} mapped)
      list(APPEND staged ${mapped})
    endforeach()
    set(check ${target}_interface_check)
    add_library(${check} OBJECT ${staged})
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    foreach(link IN LISTS links)
      if(link IN_LIST all)
        get_target_property(linked ${link} INTERFACE_INCLUDE_DIRECTORIES)
        list(APPEND includes ${linked})
      elseif(link)
        target_link_libraries(${check} PRIVATE ${link})
      endif()
    endforeach()
    foreach(dir IN LISTS includes)
      if(dir)
        map_into_tree(${dir} mapped)
        target_include_directories(${check} PRIVATE ${mapped})
      endif()
    endforeach()
    if(definitions)
      target_compile_definitions(${check} PRIVATE ${definitions})
    endif()
    list(APPEND checks ${check})
  endforeach()
  add_custom_target(velkarn_interface_check)
  add_dependencies(velkarn_interface_check ${checks})
endfunction()

# velkarn_test_areas(): adds every sub-folder of the calling test folder that has a CMakeLists.txt,
# so that each area keeps its tests in a folder of its own.
function(velkarn_test_areas)
  file(GLOB area_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${area_lists})
    get_filename_component(area ${list} DIRECTORY)
    add_subdirectory(${area})
  endforeach()
endfunction()
