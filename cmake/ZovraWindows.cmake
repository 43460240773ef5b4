# The Windows tree: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake) and tested under
# wine. It builds the Win32 host zovra.exe and the Windows platform code that needs no Qt: the
# keyboard input and every src/**/windows/ folder with a CMakeLists.txt. The engine, the
# application module and the plugins' adapters need Qt for Windows, which cannot be installed
# here; tests/windows supplies an engine library and plugin libraries of its own in their
# places, so zovra.exe links and runs against those.
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00 NOMINMAX)
# libgcc, libstdc++ and winpthread linked in: the programs need no DLL but Windows' own.
add_link_options(-static)
# Windows names its libraries without the "lib" prefix: ui_engine.dll, audio_playback_plugin.dll.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")

include(ZovraTargets)

# The publisher's public key for update signatures, the same setting as the Linux build's; it
# becomes the DSAPEM/DSAPUB resource of zovra.exe. A file holding a private key is refused, so
# that it cannot end up inside the executable.
set(ZOVRA_UPDATE_PUBLIC_KEY "" CACHE FILEPATH "PEM file of the public key that verifies update signatures")
if(ZOVRA_UPDATE_PUBLIC_KEY)
  if(NOT EXISTS "${ZOVRA_UPDATE_PUBLIC_KEY}")
    message(FATAL_ERROR "ZOVRA_UPDATE_PUBLIC_KEY names a file that does not exist: ${ZOVRA_UPDATE_PUBLIC_KEY}")
  endif()
  file(READ "${ZOVRA_UPDATE_PUBLIC_KEY}" key_text)
  if(NOT key_text MATCHES "-----BEGIN PUBLIC KEY-----" OR key_text MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "ZOVRA_UPDATE_PUBLIC_KEY is not a PEM public key alone: ${ZOVRA_UPDATE_PUBLIC_KEY}")
  endif()
  set(ZOVRA_UPDATE_PUBLIC_KEY_FILE ${ZOVRA_UPDATE_PUBLIC_KEY})
else()
  set(ZOVRA_UPDATE_PUBLIC_KEY_FILE ${CMAKE_SOURCE_DIR}/tests/fixtures/placeholder_update_public_key.pem)
  message(STATUS "ZOVRA_UPDATE_PUBLIC_KEY is not set: zovra.exe carries the placeholder key, "
                 "which verifies no real update")
endif()

# Every test program runs under wine, in the session of the wine_session fixture.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/test-env/wine)
enable_testing()

add_subdirectory(src/lib/keyboard_input)
file(GLOB_RECURSE windows_lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/CMakeLists.txt)
list(FILTER windows_lists INCLUDE REGEX "/windows/CMakeLists\\.txt$")
list(SORT windows_lists)
foreach(list_file IN LISTS windows_lists)
  get_filename_component(folder ${list_file} DIRECTORY)
  file(RELATIVE_PATH binary_folder ${CMAKE_SOURCE_DIR} ${folder})
  add_subdirectory(${folder} ${CMAKE_BINARY_DIR}/${binary_folder})
endforeach()

add_subdirectory(tests/windows)
