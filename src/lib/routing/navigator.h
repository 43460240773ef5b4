#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "routing/navigator_observer.h"

namespace zovra::routing {

// The stack of what is shown: one page at the bottom and the dialogs opened above it. The
// router sets the page; dialogs belong to the page they were opened over and close with it.
class Navigator {
 public:
  explicit Navigator(std::vector<std::shared_ptr<NavigatorObserver>> observers = {});
  Navigator(const Navigator&) = delete;
  Navigator& operator=(const Navigator&) = delete;

  // Shows a new page in place of the current one, closing the dialogs above it.
  void showPage(std::string name, std::string location);
  // The current page now shows `location` (a change of its parameters).
  void updatePage(std::string location);

  // Registers a dialog above the top of the stack; `close` is run when the navigator closes it.
  std::uint64_t pushDialog(std::string name, std::function<void()> close);
  // A dialog that closed by itself leaves the stack without being closed again.
  void routeClosed(std::uint64_t id);

  bool canPop() const { return _entries.size() > 1; }
  // Closes the topmost dialog; the page itself is never popped.
  void pop();
  // Closes every dialog above the page, topmost first, and gives what it closed.
  std::vector<RouteInfo> popUntilFirst();

  std::vector<RouteInfo> routes() const;

 private:
  struct Entry {
    RouteInfo info;
    std::function<void()> close;
  };

  const RouteInfo* top() const;
  void closeTop(bool notifyAsRemoval);

  std::vector<std::shared_ptr<NavigatorObserver>> _observers;
  std::vector<Entry> _entries;
  std::uint64_t _nextId = 1;
};

}  // namespace zovra::routing
