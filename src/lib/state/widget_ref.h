#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QWidget>

#include "async/subscription.h"
#include "state/container.h"

namespace zovra::state {

// How a widget uses providers: what it watches makes `onChange` run (once per turn of the
// loop, after the change) so that the widget can rebuild or update itself. Each run of
// `onChange` is a rebuild that watches anew: what it no longer watches is released once it
// returns, as a provider drops the dependencies its new computation no longer has. It is a
// child of the widget and releases every provider when the widget is destroyed.
class WidgetRef final : public QObject {
 public:
  WidgetRef(QWidget* owner, std::shared_ptr<Container> container, std::function<void()> onChange);
  ~WidgetRef() override;

  template <typename P>
  typename P::Value watch(const P& provider) {
    if (!_watched.contains(&provider)) {
      // Watched by the rebuild before too: its subscription goes on, so that nothing watched
      // throughout is disposed and computed afresh in between.
      if (auto kept = _previous.extract(&provider)) {
        _watched.insert(std::move(kept));
      } else {
        _watched.emplace(&provider, _container->listen(provider, [this](const auto&, const auto&) { changed(); }));
      }
    }
    return _container->read(provider);
  }

  template <typename P>
  typename P::Value read(const P& provider) {
    return _container->read(provider);
  }

  template <typename P>
  void listen(const P& provider, typename P::ElementType::Listener listener) {
    _listening.push_back(_container->listen(provider, std::move(listener)));
  }

  template <typename P>
  auto notifier(const P& provider) {
    return _container->notifier(provider);
  }

  void invalidate(const ProviderBase& provider) { _container->invalidate(provider); }

  const std::shared_ptr<Container>& container() const { return _container; }

 private:
  void changed();
  void rebuild();

  std::shared_ptr<Container> _container;
  std::function<void()> _onChange;
  using Watches = std::map<const ProviderBase*, async::Subscription>;

  Watches _watched;
  // During a rebuild: what the widget watched before it, until watched again.
  Watches _previous;
  std::vector<async::Subscription> _listening;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  bool _changePending = false;
};

}  // namespace zovra::state
