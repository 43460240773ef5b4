/*
 * Gives the process a console of its own and points the C streams, the C++ streams and the
 * engine's streams at it.
 */
#include "host/windows/debug_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "engine/ui_engine_embedding.h"

namespace zovra::host {
namespace {

void ReopenOnConsole(FILE* stream, int descriptor) {
  if (!std::freopen("CONOUT$", "w", stream)) _dup2(_fileno(stdout), descriptor);
}

}  // namespace

void OpenDebugConsole() {
  if (!AllocConsole()) return;
  ReopenOnConsole(stdout, 1);
  ReopenOnConsole(stderr, 2);
  // Lets std::cout and std::cerr follow the reopened C streams.
  std::ios::sync_with_stdio();
  UiResyncOutputStreams();
}

}  // namespace zovra::host
