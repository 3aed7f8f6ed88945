# The kit that outside programs build against: libvantel.a (the whole library), the stand-ins it
# runs on in this build tree, and vantel-host.pc that names them. Programs are compiled exactly as
# an outside C program would be: cc -std=c11 prog.c $(pkg-config --cflags --libs vantel-host).

function(vantel_program_kit)
  set(parts port_vantel port_vantel_esglu port_vantel_sound port_gl4es_options)
  set(objects "")
  foreach(t ${parts})
    if(TARGET ${t})
      list(APPEND objects $<TARGET_OBJECTS:${t}>)
    endif()
  endforeach()
  add_library(vantel STATIC ${objects})
  set_target_properties(vantel PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} LINKER_LANGUAGE CXX)

  add_library(vantel_gles2_calls OBJECT ${PROJECT_SOURCE_DIR}/platform/ogles2/program/gles2_calls.cpp)
  target_include_directories(vantel_gles2_calls PRIVATE ${PROJECT_SOURCE_DIR})
  set(platform_objects $<TARGET_OBJECTS:vantel_gles2_calls>)
  foreach(t platform_amiga platform_gl4es platform_ogles2)
    list(APPEND platform_objects $<TARGET_OBJECTS:${t}>)
  endforeach()
  add_library(vantel-host-platform STATIC ${platform_objects})
  set_target_properties(vantel-host-platform PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    LINKER_LANGUAGE CXX)

  file(GLOB start_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/amiga/program/*.cpp)
  add_library(vantel-host-start STATIC ${start_sources})
  target_include_directories(vantel-host-start PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(vantel-host-start PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

  set(VANTEL_PC_LIBDIR ${PROJECT_BINARY_DIR})
  # A sanitized tree's archives need the sanitizers' runtimes in the program too.
  set(VANTEL_PC_EXTRA "")
  if(VELKARN_SANITIZE OR VELKARN_FUZZ)
    set(VANTEL_PC_EXTRA "-fsanitize=address,undefined")
    # clang's C driver leaves out the C++ half of the sanitizers' runtimes that the archives use.
    if(CMAKE_C_COMPILER_ID STREQUAL "Clang")
      string(APPEND VANTEL_PC_EXTRA " -fsanitize-link-c++-runtime")
    endif()
  endif()
  set(VANTEL_PC_INCLUDEDIR ${PROJECT_SOURCE_DIR}/port/vantel/include)
  # Exec's signal calls in the form C programs make them (Wait for the break signal).
  set(VANTEL_PC_PROGRAM_INCLUDEDIR ${PROJECT_SOURCE_DIR}/platform/amiga/program/include)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vantel-host.pc.in ${PROJECT_BINARY_DIR}/vantel-host.pc @ONLY)
  add_custom_target(vantel_kit ALL DEPENDS vantel vantel-host-platform vantel-host-start)
endfunction()

# vantel_program(NAME SOURCE): builds SOURCE into ${PROJECT_BINARY_DIR}/NAME with the kit, through
# pkg-config, as an outside program would be built.
function(vantel_program name source)
  set(out ${PROJECT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PROJECT_BINARY_DIR} CC=${CMAKE_C_COMPILER}
            sh ${PROJECT_SOURCE_DIR}/scripts/cc-vantel.sh ${source} ${out}
    DEPENDS ${source} vantel vantel-host-platform vantel-host-start ${PROJECT_SOURCE_DIR}/port/vantel/include/vantel.h
            ${PROJECT_BINARY_DIR}/vantel-host.pc
    COMMENT "Building program ${name} against vantel-host.pc")
  add_custom_target(program_${name} ALL DEPENDS ${out})
endfunction()
