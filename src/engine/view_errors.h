#pragma once

#include <exception>
#include <functional>

namespace zovra::ui {

using ViewErrorHandler = std::function<void(std::exception_ptr)>;

// The last-resort owner of errors raised while views are built, laid out or painted and in
// their event handlers and callbacks: the host catches them before they would cross the event
// loop and hands them here. The application installs its handler at start; until then such
// errors are printed.
void setViewErrorHandler(ViewErrorHandler handler);
void reportViewError(std::exception_ptr error);

}  // namespace zovra::ui
