/*
 * Exception thrown by screen capture, reusing std::runtime_error's constructors unchanged.
 */
#pragma once

#include <stdexcept>

namespace zovra::plugins {

class ScreenCaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::plugins
