# Warnings for our own code, as errors; third-party and generated code keep their defaults.
function(zovra_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations>)
  # GCC 12's flow-based warnings fire falsely inside libstdc++ once inlining is on; they stay
  # visible in optimised builds but do not fail them.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:-Wno-error=restrict -Wno-error=array-bounds
      -Wno-error=stringop-overflow -Wno-error=maybe-uninitialized -Wno-error=dangling-pointer>)
endfunction()

# Adds every direct subdirectory of the current source directory that holds a CMakeLists.txt,
# so that a new library, plugin or test folder needs no edit of its parent. Folders named
# windows/ belong to the Windows tree (cmake/ZovraWindows.cmake).
function(zovra_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child STREQUAL "windows")
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# One native plugin: a shared library beside the executable with one registration function,
# linked by the host (see src/host/native_plugins.cpp for the order and names).
function(zovra_add_plugin target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ui_engine ${P_LIBS})
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN")
  zovra_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY ZOVRA_NATIVE_PLUGINS ${target})
endfunction()
