#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zovra::test_support {

// File permissions hold for this thread while this lives, as for an ordinary user, also in a
// test run as root, whose capabilities would read and write past them. The capabilities stay
// permitted and are taken up again at the end. Nothing changes for a test run as a user.
class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced() {
    _header.version = _LINUX_CAPABILITY_VERSION_3;
    _header.pid = 0;
    if (syscall(SYS_capget, &_header, _saved) != 0) return;
    __user_cap_data_struct lowered[2] = {_saved[0], _saved[1]};
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      lowered[capability / 32].effective &= ~(1u << (capability % 32));
    }
    _lowered = syscall(SYS_capset, &_header, lowered) == 0;
  }
  ~FilePermissionsEnforced() {
    if (_lowered) syscall(SYS_capset, &_header, _saved);
  }
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;

 private:
  __user_cap_header_struct _header{};
  __user_cap_data_struct _saved[2]{};
  bool _lowered = false;
};

}  // namespace zovra::test_support
