# cmake -DSOURCE_DIR=<repository> -P CheckStandInMessages.cmake
#
# Fails when a stand-in's source (platform/), its comments included, holds one of the system's own
# message texts. The system's texts are the quoted texts of game/ and port/, outside comment lines,
# that read as a message: at least 12 characters with a blank among them (names, keys, paths and
# file names have none). A stand-in that prints such a text would make a test pass on behaviour
# that the real executable, built without platform/, does not have.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# A source as one string, with the characters that CMake's lists treat specially masked, so that
# every quoted text stays one list element.
function(read_masked path out)
  file(READ "${path}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(unmask text out)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE system_sources LIST_DIRECTORIES false
  "${SOURCE_DIR}/game/*.cpp" "${SOURCE_DIR}/game/*.h" "${SOURCE_DIR}/port/*.cpp" "${SOURCE_DIR}/port/*.h")
file(GLOB_RECURSE stand_in_sources LIST_DIRECTORIES false
  "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/platform/*.h")
if(NOT system_sources OR NOT stand_in_sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}")
endif()

set(texts "")
foreach(path IN LISTS system_sources)
  read_masked("${path}" text)
  # Whole comment lines of the system's code: prose may quote a text it talks about.
  string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "\\1" text "${text}")
  # A quote as a character is no text's start or end.
  string(REGEX REPLACE "'\\\\?\"'" "'<quote>'" text "${text}")
  string(REGEX MATCHALL "\"([^\"\\\\\n]|\\\\.)*\"" quoted "${text}")
  foreach(literal IN LISTS quoted)
    string(LENGTH "${literal}" length)
    math(EXPR length "${length} - 2")
    string(SUBSTRING "${literal}" 1 ${length} inner)
    if(length GREATER_EQUAL 12 AND inner MATCHES " ")
      list(APPEND texts "${inner}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES texts)

set(found 0)
foreach(path IN LISTS stand_in_sources)
  read_masked("${path}" text)
  foreach(literal IN LISTS texts)
    string(FIND "${text}" "${literal}" at)
    if(NOT at EQUAL -1)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
      unmask("${literal}" shown_text)
      message(STATUS "${shown}: ${shown_text}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH texts count)
if(found GREATER 0)
  message(FATAL_ERROR "${found} of the system's message texts stand in the stand-ins' sources")
endif()
message(STATUS "${count} message texts of the system, none in the stand-ins' sources")
