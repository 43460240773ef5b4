#pragma once

#include <memory>
#include <string>

namespace zovra::state {

class Container;
class ElementBase;

// Kept for the life of its container once created, or disposed as soon as nothing watches
// or listens to it, to be computed afresh on its next use.
enum class Lifetime { keepAlive, autoDispose };

// A named, cached value, declared once as a global constant. Its identity is its address:
// every container computes it at most once and caches the result under that identity.
class ProviderBase {
 public:
  ProviderBase(std::string name, Lifetime lifetime) : _name(std::move(name)), _lifetime(lifetime) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  const std::string& name() const { return _name; }
  Lifetime lifetime() const { return _lifetime; }

  // The running state of this provider (or of a replacement standing for `identity`) in `container`.
  virtual std::shared_ptr<ElementBase> createElement(Container& container, const ProviderBase& identity,
                                                     std::shared_ptr<const ProviderBase> definition) const = 0;

 private:
  std::string _name;
  Lifetime _lifetime;
};

// Replaces the computation of one provider inside one container (and the containers below it).
struct Override {
  const ProviderBase* target = nullptr;
  std::shared_ptr<const ProviderBase> replacement;
};

}  // namespace zovra::state
