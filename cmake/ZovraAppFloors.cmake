# The application module reads top-down: each folder of src/app includes only the folders
# below it (and itself), so that no include arrow runs back up. Run by ctest:
#   cmake -DAPP_DIR=<src/app> -P ZovraAppFloors.cmake
# Fails naming every include that runs the wrong way, and every folder the floors do not place.
#
# From the top: the entry and the router (the folder itself); the screens and, beside them,
# the widget kit and the hooks, which include no provider; the scribe and the window modes;
# the providers of the application's shared state; the repositories of the backend's data;
# the services that reach the engine, its plugins, the configuration and this computer; the
# value records. Each folder keeps its wiring providers beside what they provide.
cmake_minimum_required(VERSION 3.20)

set(ALLOWED_root root features widgets hooks scribe window providers repositories services models)
set(ALLOWED_features features widgets hooks scribe window providers repositories services models)
set(ALLOWED_widgets widgets models services/message_sink.h)
set(ALLOWED_hooks hooks widgets models)
set(ALLOWED_scribe scribe providers repositories services models)
set(ALLOWED_window window providers repositories services models)
set(ALLOWED_providers providers repositories services models)
set(ALLOWED_repositories repositories services models)
set(ALLOWED_services services models)
set(ALLOWED_models models)
# A build tool of the module's own, which includes nothing of it.
set(ALLOWED_assets "")

if(NOT APP_DIR OR NOT IS_DIRECTORY "${APP_DIR}")
  message(FATAL_ERROR "APP_DIR must name the application module's source folder (src/app)")
endif()
get_filename_component(APP_DIR "${APP_DIR}" ABSOLUTE)

# The floor of a path below src/app: its first folder, or root for the files at the top.
function(floor_of path result)
  if(path MATCHES "^([^/]+)/")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${result} root PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp" "${APP_DIR}/*.cpp.in")
list(SORT sources)
set(wrong)
foreach(source IN LISTS sources)
  floor_of("${source}" from)
  if(NOT DEFINED ALLOWED_${from})
    list(APPEND wrong "${source}: the folder ${from} has no floor in cmake/ZovraAppFloors.cmake")
    continue()
  endif()
  file(STRINGS "${APP_DIR}/${source}" includes REGEX "^#include \"app/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"app/([^\"]+)\".*$" "\\1" target "${line}")
    floor_of("${target}" to)
    if(NOT to IN_LIST ALLOWED_${from} AND NOT target IN_LIST ALLOWED_${from})
      list(APPEND wrong "${source} (${from}) includes ${target} (${to})")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " listed)
  message(FATAL_ERROR "Includes that run back up the application module's floors:\n  ${listed}\n"
                      "Move the code to the floor it belongs to, or hand it what it needs from above.")
endif()
list(LENGTH sources count)
message(STATUS "The ${count} files of the application module include only what lies below them")
