#pragma once

#include <exception>
#include <string_view>

#include <QString>

namespace zovra::app {

// What a screen says of a failure: in words a physician understands, what happened and what to
// do, never the service's codes. The technical text goes to the log, once per failure, with the
// place that showed it.
QString errorInWords(std::exception_ptr error, std::string_view shownOn);

}  // namespace zovra::app
