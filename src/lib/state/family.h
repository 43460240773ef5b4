#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "state/provider_base.h"
#include "state/ref.h"

namespace zovra::state {

template <typename Arg>
std::string describeArgument(const Arg& argument) {
  if constexpr (std::convertible_to<const Arg&, std::string>) {
    return std::string(argument);
  } else if constexpr (requires(std::ostream& out) { out << argument; }) {
    std::ostringstream out;
    out << argument;
    return out.str();
  } else {
    return "?";
  }
}

// One provider per argument: calls with equal arguments give the same member, so every
// watcher of one argument shares one computation. Each member has its own lifetime; its
// name is the family's name followed by the argument in parentheses. P is the kind of the
// members (Provider, FutureProvider or StreamProvider).
template <typename P, typename Arg>
class Family {
 public:
  using Body = std::function<typename P::Result(Ref, Arg)>;

  Family(std::string name, Lifetime lifetime, Body body)
      : _name(std::move(name)), _lifetime(lifetime), _body(std::move(body)) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const std::string& name() const { return _name; }

  const P& operator()(const Arg& argument) const {
    for (const auto& [known, member] : _members) {
      if (known == argument) return *member;
    }
    auto member = std::make_unique<P>(_name + "(" + describeArgument(argument) + ")", _lifetime,
                                      [body = _body, argument](Ref ref) { return body(std::move(ref), argument); });
    return *_members.emplace_back(argument, std::move(member)).second;
  }

 private:
  std::string _name;
  Lifetime _lifetime;
  Body _body;
  // Members are descriptions only (their state lives in containers), so they are kept.
  mutable std::vector<std::pair<Arg, std::unique_ptr<P>>> _members;
};

}  // namespace zovra::state
