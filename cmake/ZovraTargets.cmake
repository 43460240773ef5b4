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

# One native plugin, in two targets:
#   <name>_api  the interface, its values and errors, pure helpers (API_SOURCES, API_LIBS): what
#               the application module and its tests build against. Platform-free; static, or an
#               interface target when it is headers only.
#   <name>      the implementation: the parts every platform shares (SOURCES, LIBS) and this
#               platform's, under linux/ or windows/ (LINUX_SOURCES, LINUX_LIBS, WINDOWS_...),
#               with the registration function. A shared library beside the executable, linked
#               by the host (see src/host/native_plugins.cpp for the order and names) and by the
#               tests that run the real thing; never by the application module.
# Without API_SOURCES and API_LIBS the plugin is its one target (the backend kit, which the
# application uses whole).
# A plugin whose implementation is costly to load (audio, network, gRPC) has a third target:
#   <name>_registration  its registration function alone (REGISTRATION_SOURCES and _LIBS),
#               binding the interface to be made from <name> on first use
#               (engine/plugin_library.h). The host links this in place of <name>, which is
#               built with the host and loaded when the application first resolves the plugin.
function(zovra_add_plugin name)
  cmake_parse_arguments(P "" ""
    "API_SOURCES;API_LIBS;REGISTRATION_SOURCES;REGISTRATION_LIBS;SOURCES;LIBS;LINUX_SOURCES;LINUX_LIBS;WINDOWS_SOURCES;WINDOWS_LIBS"
    ${ARGN})
  if(WIN32)
    set(platform_sources ${P_WINDOWS_SOURCES})
    set(platform_libs ${P_WINDOWS_LIBS})
  else()
    set(platform_sources ${P_LINUX_SOURCES})
    set(platform_libs ${P_LINUX_LIBS})
  endif()

  set(api)
  if(P_API_SOURCES OR P_API_LIBS)
    set(api ${name}_api)
    if(P_API_SOURCES)
      add_library(${api} STATIC ${P_API_SOURCES})
      target_include_directories(${api} PUBLIC ${CMAKE_SOURCE_DIR}/src)
      target_link_libraries(${api} PUBLIC ${P_API_LIBS})
      zovra_warnings(${api})
    else()
      add_library(${api} INTERFACE)
      target_include_directories(${api} INTERFACE ${CMAKE_SOURCE_DIR}/src)
      target_link_libraries(${api} INTERFACE ${P_API_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY ZOVRA_PLUGIN_APIS ${api})
  endif()

  set(registration)
  if(P_REGISTRATION_SOURCES)
    set(registration ${name}_registration)
    add_library(${registration} SHARED ${P_REGISTRATION_SOURCES})
    target_include_directories(${registration} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${registration} PUBLIC ui_engine ${api} ${P_REGISTRATION_LIBS})
    set_target_properties(${registration} PROPERTIES BUILD_RPATH "$ORIGIN" ZOVRA_PLATFORM_IMPLEMENTATION ON)
    zovra_warnings(${registration})
  endif()

  add_library(${name} SHARED ${P_SOURCES} ${platform_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # With its registration, so that a test linking the implementation registers it as the host does.
  target_link_libraries(${name} PUBLIC ui_engine ${api} ${registration} ${P_LIBS} ${platform_libs})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
  if(api)
    set_target_properties(${name} PROPERTIES ZOVRA_PLATFORM_IMPLEMENTATION ON)
  endif()
  zovra_warnings(${name})
  if(registration)
    set_property(GLOBAL APPEND PROPERTY ZOVRA_NATIVE_PLUGINS ${registration})
    set_property(GLOBAL APPEND PROPERTY ZOVRA_PLUGINS_LOADED_ON_FIRST_USE ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY ZOVRA_NATIVE_PLUGINS ${name})
  endif()
endfunction()

# Fails the configuration when `target` reaches a platform implementation (a target with the
# property ZOVRA_PLATFORM_IMPLEMENTATION) through its links, directly or through a library.
function(zovra_require_platform_free target)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(implementation ${current} ZOVRA_PLATFORM_IMPLEMENTATION)
    if(implementation)
      message(FATAL_ERROR "${target} must not link the platform implementation ${current}: "
                          "link its API target (${current}_api) and let the host register the implementation.")
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(item IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(TARGET "${item}")
        get_target_property(imported "${item}" IMPORTED)
        if(NOT imported)
          list(APPEND pending "${item}")
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
