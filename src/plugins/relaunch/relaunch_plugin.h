#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::plugins {

// The new copy of the application could not be started; this one keeps running.
class RelaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Variables set in the relaunched process's environment, on top of (or in place of) the ones
// it inherits from this process.
using RelaunchEnvironment = std::map<std::string, std::string>;

// Restarts the application.
class RelaunchPlugin {
 public:
  static constexpr const char* kPluginName = "RelaunchPlugin";

  virtual ~RelaunchPlugin() = default;

  // Starts a new copy of the executable, detached, with the arguments this one was given (as a
  // list, never through a shell), then ends this copy's loop cleanly on a later turn, so that
  // the host returns 0. Throws RelaunchError when the new copy cannot be started; nothing ends
  // then.
  virtual QCoro::Task<void> relaunch(RelaunchEnvironment environment) = 0;
};

}  // namespace zovra::plugins
