#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "error_reporting/event.h"

namespace zovra::error_reporting {

// The latest breadcrumbs, oldest first; the oldest goes when a new one would pass the capacity.
// Safe from any thread: console lines arrive from workers too.
class BreadcrumbBuffer {
 public:
  explicit BreadcrumbBuffer(std::size_t capacity) : _capacity(capacity) {}

  void add(Breadcrumb breadcrumb);
  std::vector<Breadcrumb> snapshot() const;

 private:
  std::size_t _capacity;
  mutable std::mutex _mutex;
  std::deque<Breadcrumb> _breadcrumbs;
};

}  // namespace zovra::error_reporting
