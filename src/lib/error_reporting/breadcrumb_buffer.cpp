/*
 * Keeps a bounded, mutex-guarded queue of breadcrumbs that add fills and snapshot copies out.
 */
#include "error_reporting/breadcrumb_buffer.h"

namespace zovra::error_reporting {

void BreadcrumbBuffer::add(Breadcrumb breadcrumb) {
  // A capacity of zero keeps nothing, and this is checked before the lock is taken.
  if (_capacity == 0) return;
  std::lock_guard lock(_mutex);
  // Dropping the oldest first keeps the size at the capacity.
  if (_breadcrumbs.size() == _capacity) _breadcrumbs.pop_front();
  _breadcrumbs.push_back(std::move(breadcrumb));
}

std::vector<Breadcrumb> BreadcrumbBuffer::snapshot() const {
  std::lock_guard lock(_mutex);
  return {_breadcrumbs.begin(), _breadcrumbs.end()};
}

}  // namespace zovra::error_reporting
