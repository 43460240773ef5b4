/*
 * Rules of the state container, each written as a plain function and run as one case of a
 * parameterized test. The fixture installs a fresh manual clock as the scheduler for each case and
 * publishes it through the global clock, so helpers such as later and Chain::settle move time only
 * when a rule advances it; TearDown drains queued work before the scheduler goes away. The rules
 * cover overrides, child containers, caching and recomputation of watched values, listeners,
 * invalidate and refresh, future and stream providers, async notifiers, families, auto-dispose,
 * loading and refreshing states along a chain of providers, widget refs, and dependency cycles.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "async/stream.h"
#include "state/state.h"

namespace zovra::state {

// Found by gtest through argument-dependent lookup, so a failed comparison shows the state and any
// held value instead of raw bytes.
template <typename T>
void PrintTo(const AsyncValue<T>& value, std::ostream* out) {
  *out << (value.isLoading() ? "loading" : value.hasError() ? "error" : "data");
  // A loading or error value may still hold a value; it is printed when present.
  if (value.value()) *out << " holding " << testing::PrintToString(*value.value());
}

namespace {

using namespace std::chrono_literals;
using async::runPendingWork;

// The clock every asynchronous body in these rules waits on.
async::ManualScheduler* clock;

// Completes with value once the clock has moved by after; until a rule advances the clock the task
// stays suspended.
QCoro::Task<int> later(std::chrono::milliseconds after, int value) {
  co_await async::scheduler().delay(after);
  co_return value;
}

// A notifier that starts at 1.
class Source final : public Notifier<int> {
 public:
  int build() override { return 1; }
};

// Collects each (previous, next) pair a listener receives; listener captures this, so the Recorded
// must outlive the subscription.
struct Recorded {
  std::vector<std::pair<int, int>> changes;
  auto listener() {
    return [this](const int& previous, const int& next) { changes.emplace_back(previous, next); };
  }
};

void overrideReplacesTheComputation() {
  // The computation would give 1; the override at the root replaces it with 7.
  const Provider<int> answer("answer", Lifetime::keepAlive, [](Ref) { return 1; });
  auto root = Container::create({answer.overrideWithValue(7)});
  EXPECT_EQ(root->read(answer), 7);
}

void providerMeantToBeOverriddenFailsNamingItself() {
  const auto store = Provider<int>::toBeOverridden("storeProvider", Lifetime::keepAlive);
  auto root = Container::create();
  // Reading a provider made with toBeOverridden and given no override throws UnimplementedError
  // whose message names the provider.
  try {
    root->read(store);
    ADD_FAILURE() << "reading without the override must fail";
  } catch (const UnimplementedError& error) {
    EXPECT_STREQ(error.what(), "storeProvider must be overridden in the root state container");
  }
}

void childContainerOverridesASubtreeAndInheritsTheRest() {
  int computations = 0;
  const Provider<std::string> selected("selected", Lifetime::autoDispose, [](Ref) { return std::string("0"); });
  const Provider<int> shared("shared", Lifetime::keepAlive, [&](Ref) { return ++computations; });
  auto root = Container::create();
  // The child overrides only selected; shared is not overridden, so both containers read the
  // root's one instance, computed once.
  auto child = Container::create(root, {selected.overrideWithValue("42")});
  EXPECT_EQ(child->read(selected), "42");
  // The root keeps its own value of selected, untouched by the child's override.
  EXPECT_EQ(root->read(selected), "0");
  EXPECT_EQ(child->read(shared), root->read(shared));
  EXPECT_EQ(computations, 1);

  std::vector<std::string> seen;
  auto subscription = child->listen(selected, [&](const std::string&, const std::string& next) { seen.push_back(next); });
  // Replacing the child's override notifies the child's listeners with the new value.
  child->updateOverrides({selected.overrideWithValue("43")});
  EXPECT_EQ(seen, std::vector<std::string>{"43"});
}

void valueIsCachedAndRecomputedWhenAWatchedProviderChanges() {
  int computations = 0;
  const NotifierProvider<Source> source("source", Lifetime::keepAlive);
  // Computing doubled watches source, so a change of source marks doubled for recomputation.
  const Provider<int> doubled("doubled", Lifetime::keepAlive, [&](Ref ref) {
    ++computations;
    return ref.watch(source) * 2;
  });
  auto root = Container::create();
  EXPECT_EQ(root->read(doubled), 2);
  EXPECT_EQ(root->read(doubled), 2);
  EXPECT_EQ(computations, 1);
  // The next read recomputes: 5 * 2 = 10, and the computation count becomes 2.
  root->notifier(source)->setState(5);
  EXPECT_EQ(root->read(doubled), 10);
  EXPECT_EQ(computations, 2);
}

void readTakesASnapshotWithoutDependency() {
  const NotifierProvider<Source> source("source", Lifetime::keepAlive);
  // ref.read takes the current value without a dependency, so the change to 5 is never seen and
  // snapshot stays 1.
  const Provider<int> snapshot("snapshot", Lifetime::keepAlive, [&](Ref ref) { return ref.read(source); });
  auto root = Container::create();
  EXPECT_EQ(root->read(snapshot), 1);
  root->notifier(source)->setState(5);
  EXPECT_EQ(root->read(snapshot), 1);
}

void listenIsCalledOnlyOnAChangeByEquality() {
  const NotifierProvider<Source> source("source", Lifetime::keepAlive);
  const Provider<int> parity("parity", Lifetime::keepAlive, [&](Ref ref) { return ref.watch(source) % 2; });
  auto root = Container::create();
  Recorded onSource;
  Recorded onParity;
  auto a = root->listen(source, onSource.listener());
  auto b = root->listen(parity, onParity.listener());
  auto notifier = root->notifier(source);
  // Setting 1, equal to the initial 1, calls no listener; 3 gives source (1, 3) while parity stays
  // 1 and is silent; 4 gives source (3, 4) and parity (1, 0).
  notifier->setState(1);
  notifier->setState(3);
  // Queued work runs between the steps so the parity recomputation happens before the next change.
  runPendingWork();
  notifier->setState(4);
  runPendingWork();
  EXPECT_EQ(onSource.changes, (std::vector<std::pair<int, int>>{{1, 3}, {3, 4}}));
  EXPECT_EQ(onParity.changes, (std::vector<std::pair<int, int>>{{1, 0}}));
}

void invalidateAndRefreshComputeAfresh() {
  int computations = 0;
  const Provider<int> counted("counted", Lifetime::keepAlive, [&](Ref) { return ++computations; });
  auto root = Container::create();
  EXPECT_EQ(root->read(counted), 1);
  // invalidate only marks the value stale; the next read computes 2.
  root->invalidate(counted);
  EXPECT_EQ(computations, 1) << "recomputation waits for the next use";
  EXPECT_EQ(root->read(counted), 2);
  // refresh invalidates and computes at once, returning the new value 3.
  EXPECT_EQ(root->refresh(counted), 3);
}

void futureProviderLoadsThenHoldsDataAndItsFutureCanBeAwaited() {
  // The value is loading until the clock has moved 100 ms.
  const FutureProvider<int> answer("answer", Lifetime::keepAlive, [](Ref) { return later(100ms, 42); });
  auto root = Container::create();
  EXPECT_TRUE(root->read(answer).isLoading());
  // The future awaits the same computation; after the data arrives it yields 42 as well.
  auto pending = root->future(answer);
  clock->advance(100ms);
  EXPECT_EQ(root->read(answer), AsyncValue<int>::data(42));
  EXPECT_EQ(async::blockingWait(std::move(pending)), 42);

  // A computation that throws: awaiting its future rethrows, and the provider's value holds the
  // error.
  const FutureProvider<int> failing("failing", Lifetime::keepAlive, [](Ref) -> QCoro::Task<int> {
    co_await async::scheduler().delay(10ms);
    throw std::runtime_error("no answer");
  });
  auto failed = root->future(failing);
  clock->advance(10ms);
  EXPECT_THROW(async::blockingWait(std::move(failed)), std::runtime_error);
  EXPECT_TRUE(root->read(failing).hasError());
}

void streamValueIsTheLastEventAndAnErrorDoesNotEndIt() {
  async::StreamController<int> events;
  // autoDispose, so the listener held below keeps the provider alive for the whole rule.
  const StreamProvider<int> latest("latest", Lifetime::autoDispose, [&](Ref) { return events.stream(); });
  auto root = Container::create();
  auto held = root->listen(latest, [](const auto&, const auto&) {});
  EXPECT_TRUE(root->read(latest).isLoading());
  // Two events before queued work runs: the value is the last one, 2.
  events.add(1);
  events.add(2);
  runPendingWork();
  EXPECT_EQ(root->read(latest), AsyncValue<int>::data(2));
  // The error keeps the stream open; the next event, 3, turns the value back into data.
  events.addError(std::make_exception_ptr(std::runtime_error("lost")));
  runPendingWork();
  const auto failed = root->read(latest);
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(failed.value(), 2) << "the previous value stays readable";
  events.add(3);
  runPendingWork();
  EXPECT_EQ(root->read(latest), AsyncValue<int>::data(3));
}

// A notifier whose build finishes without suspending and whose add moves through loading to data
// or error.
class Counter final : public AsyncNotifier<int> {
 public:
  QCoro::Task<int> build() override { co_return 0; }

  QCoro::Task<void> add(int amount, bool fail) {
    // The state is set to loading before base is read; when no value is held, base is 0.
    setState(AsyncValue<int>::loading());
    const int base = state().value().value_or(0);
    // guard turns the body's result into data and its exception into an error value, so add itself
    // does not throw; the failing case below awaits it without an exception.
    setState(co_await guard([amount, fail, base]() -> QCoro::Task<int> {
      co_await async::scheduler().delay(10ms);
      if (fail) throw std::runtime_error("refused");
      co_return base + amount;
    }));
  }
};

void asyncNotifierGuardTurnsTheOutcomeIntoDataOrError() {
  const AsyncNotifierProvider<Counter> counter("counter", Lifetime::keepAlive);
  auto root = Container::create();
  EXPECT_EQ(root->read(counter), AsyncValue<int>::data(0)) << "a build that does not suspend gives data at once";
  auto notifier = root->notifier(counter);
  auto adding = notifier->add(5, false);
  EXPECT_TRUE(root->read(counter).isLoading());
  clock->advance(10ms);
  async::blockingWait(std::move(adding));
  EXPECT_EQ(root->read(counter), AsyncValue<int>::data(5));
  auto failing = notifier->add(1, true);
  clock->advance(10ms);
  async::blockingWait(std::move(failing));
  EXPECT_TRUE(root->read(counter).hasError());
}

void familyMembersAreKeyedByEqualArgumentsAndLiveSeparately() {
  int computations = 0;
  // A family of providers, one member per argument; each member is built with its argument and
  // counts its computations.
  const Family<Provider<std::string>, std::string> greeting("greeting", Lifetime::autoDispose,
                                                            [&](Ref, std::string name) {
                                                              ++computations;
                                                              return "hello " + name;
                                                            });
  // A literal and a std::string that compare equal give the same member object; the member's name
  // is the family name with the argument in parentheses.
  EXPECT_EQ(&greeting("ann"), &greeting(std::string("ann")));
  EXPECT_NE(&greeting("ann"), &greeting("bob"));
  EXPECT_EQ(greeting("ann").name(), "greeting(ann)");
  auto root = Container::create();
  auto ann = root->listen(greeting("ann"), [](const auto&, const auto&) {});
  auto bob = root->listen(greeting("bob"), [](const auto&, const auto&) {});
  EXPECT_EQ(root->read(greeting("ann")), "hello ann");
  // Listening builds each member once: two computations in all.
  EXPECT_EQ(computations, 2);
  // Cancelling the only listener of ann disposes its member on a later turn, while bob's member,
  // still listened to, stays.
  ann.cancel();
  runPendingWork();
  EXPECT_FALSE(root->exists(greeting("ann")));
  EXPECT_TRUE(root->exists(greeting("bob")));
}

void autoDisposeEndsWithTheLastListenerAndComputesAfreshAfterwards() {
  int subscribed = 0;
  int unsubscribed = 0;
  int hooks = 0;
  int computations = 0;
  // The two callbacks count subscriptions to the stream and their cancellations.
  async::StreamController<int> events([&] { ++subscribed; }, [&] { ++unsubscribed; });
  const StreamProvider<int> transient("transient", Lifetime::autoDispose, [&](Ref ref) {
    ++computations;
    ref.onDispose([&] { ++hooks; });
    return events.stream();
  });
  // keepAlive, so cancelling its listener does not dispose it, and its subscription keeps
  // unsubscribed at 0.
  const StreamProvider<int> kept("kept", Lifetime::keepAlive, [&](Ref) { return events.stream(); });
  auto root = Container::create();
  auto first = root->listen(transient, [](const auto&, const auto&) {});
  auto other = root->listen(kept, [](const auto&, const auto&) {});
  first.cancel();
  other.cancel();
  EXPECT_TRUE(root->exists(transient)) << "disposal waits for a later turn";
  runPendingWork();
  EXPECT_FALSE(root->exists(transient));
  EXPECT_TRUE(root->exists(kept));
  // The onDispose hook registered during the computation ran once, at disposal.
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(unsubscribed, 0) << "the kept provider still listens";
  // Listening again computes the provider afresh, and it starts loading because the new stream has
  // no events yet.
  auto again = root->listen(transient, [](const auto&, const auto&) {});
  EXPECT_EQ(computations, 2);
  EXPECT_TRUE(root->read(transient).isLoading());
}

// A notifier that starts at 10, the input of the chain below.
class Watched final : public Notifier<int> {
 public:
  int build() override { return 10; }
};

// A future that depends on a notifier and takes longer for smaller inputs.
struct Chain {
  NotifierProvider<Watched> input{"input", Lifetime::keepAlive};
  // Takes 300 ms for inputs below 10 and 100 ms otherwise, so a computation started earlier can
  // finish after one started later.
  FutureProvider<int> slow{"slow", Lifetime::keepAlive, [this](Ref ref) {
                             const int value = ref.watch(input);
                             return later(value < 10 ? 300ms : 100ms, value);
                           }};
  // Maps the state of slow to text through when, with a branch each for data, error and loading.
  Provider<std::string> derived{"derived", Lifetime::keepAlive, [this](Ref ref) {
                                  return ref.watch(slow).when(
                                      [](const int& value) { return "data " + std::to_string(value); },
                                      [](std::exception_ptr) { return std::string("error"); },
                                      [] { return std::string("loading"); });
                                }};
  // Each Chain has its own root, so rules that use a Chain share no state.
  std::shared_ptr<Container> root = Container::create();

  // 300 ms covers the longer delay, and the queued work that follows delivers the resulting
  // changes.
  void settle() {
    clock->advance(300ms);
    runPendingWork();
  }
};

void dependencyChangeGivesLoadingWithThePreviousValue() {
  Chain chain;
  // The listener keeps slow computed; after the first settle it holds data 10.
  auto held = chain.root->listen(chain.slow, [](const auto&, const auto&) {});
  chain.settle();
  // A new input restarts the computation; while it runs the value is reloading and still holds 10.
  chain.root->notifier(chain.input)->setState(20);
  runPendingWork();
  const auto reloading = chain.root->read(chain.slow);
  EXPECT_TRUE(reloading.isReloading());
  EXPECT_EQ(reloading.value(), 10);
  chain.settle();
  EXPECT_EQ(chain.root->read(chain.slow), AsyncValue<int>::data(20));
}

void invalidationPresentsThePreviousValueAsDataUntilTheNewOne() {
  Chain chain;
  auto held = chain.root->listen(chain.slow, [](const auto&, const auto&) {});
  chain.settle();
  // Invalidation without a dependency change gives refreshing, which when presents through its
  // data branch, 10, rather than as loading.
  chain.root->invalidate(chain.slow);
  runPendingWork();
  const auto refreshing = chain.root->read(chain.slow);
  EXPECT_TRUE(refreshing.isRefreshing());
  EXPECT_EQ(refreshing.when([](const int& value) { return value; }, [](std::exception_ptr) { return -1; },
                            [] { return 0; }),
            10);
  chain.settle();
  EXPECT_EQ(chain.root->read(chain.slow), AsyncValue<int>::data(10));
}

void resultOfASupersededComputationIsDropped() {
  Chain chain;
  auto held = chain.root->listen(chain.slow, [](const auto&, const auto&) {});
  // The build at 10 and the computation for 5 are both superseded by the one for 30; at 100 ms it
  // has finished with 30.
  chain.root->notifier(chain.input)->setState(5);  // finishes at 300 ms
  runPendingWork();
  chain.root->notifier(chain.input)->setState(30);  // finishes at 100 ms
  runPendingWork();
  clock->advance(100ms);
  EXPECT_EQ(chain.root->read(chain.slow).value(), 30);
  clock->advance(200ms);
  // At 300 ms the computation for 5 finishes as well, and its result is dropped: the value stays
  // data 30.
  EXPECT_EQ(chain.root->read(chain.slow), AsyncValue<int>::data(30));
}

void derivedValueTakesDataOnInvalidationAndLoadingOnDependencyChange() {
  Chain chain;
  std::vector<std::string> seen;
  // The listener sees changes only: the first value, loading, is not reported, and invalidation
  // keeps the text at data 10, so nothing is added for it.
  auto held = chain.root->listen(chain.derived, [&](const auto&, const std::string& next) { seen.push_back(next); });
  chain.settle();
  chain.root->invalidate(chain.slow);
  runPendingWork();
  EXPECT_EQ(chain.root->read(chain.derived), "data 10");
  chain.settle();
  chain.root->notifier(chain.input)->setState(20);
  runPendingWork();
  EXPECT_EQ(chain.root->read(chain.derived), "loading");
  chain.settle();
  // data 10 from the first settle, then loading and data 20 from the change of input to 20.
  EXPECT_EQ(seen, (std::vector<std::string>{"data 10", "loading", "data 20"}));
}

void watchingAFutureRecomputesOnANewComputationOnly() {
  Chain chain;
  int builds = 0;
  // Awaits the data of slow through watchFuture, so a new computation of slow rebuilds the
  // follower.
  const FutureProvider<int> follower("follower", Lifetime::keepAlive, [&](Ref ref) -> QCoro::Task<int> {
    ++builds;
    const int value = co_await ref.watchFuture(chain.slow);
    co_return value + 1;
  });
  auto held = chain.root->listen(follower, [](const auto&, const auto&) {});
  chain.settle();
  EXPECT_EQ(chain.root->read(follower), AsyncValue<int>::data(11));
  // The build counted before the await is the only one: 11 is 10 + 1.
  EXPECT_EQ(builds, 1) << "the arrival of the awaited data is not a new computation";
  chain.root->invalidate(chain.slow);
  chain.settle();
  // Invalidating slow starts a new computation, which rebuilds the follower once; its result is 11
  // again.
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(chain.root->read(follower), AsyncValue<int>::data(11));
}

// A value that starts from a default and loads the real one, as preferences do.
class Loaded final : public Notifier<int> {
 public:
  // Keeps a reference to the provider, which must outlive the notifier.
  explicit Loaded(const FutureProvider<int>& source) : _source(source) {}

  // Returns 0 at once and starts the load detached; the token from keepAlive() stays alive in the
  // coroutine's parameter for as long as load runs.
  int build() override {
    async::startDetached(load(keepAlive(), ref()));
    return 0;
  }

 private:
  // Sets the state once the watched future has data; a recomputation of the source rebuilds the
  // notifier, which starts from 0 again.
  QCoro::Task<void> load(std::shared_ptr<void>, Ref ref) {
    const int value = co_await ref.watchFuture(_source);
    setState(value);
  }

  const FutureProvider<int>& _source;
};

void notifierLoadsFromAWatchedFutureAndStartsOverOnItsRecomputation() {
  Chain chain;
  const NotifierProvider<Loaded> loaded("loaded", Lifetime::keepAlive,
                                        [&] { return std::make_shared<Loaded>(chain.slow); });
  std::vector<int> seen;
  auto held = chain.root->listen(loaded, [&](const int&, const int& next) { seen.push_back(next); });
  chain.settle();
  EXPECT_EQ(chain.root->read(loaded), 10);
  chain.root->invalidate(chain.slow);
  chain.settle();
  // 10 from the first load; invalidating slow rebuilds the notifier, giving 0, and the new
  // computation of slow brings 10 again.
  EXPECT_EQ(seen, (std::vector<int>{10, 0, 10}));

  // Already settled: the loaded value still comes after the build, never inside it.
  const NotifierProvider<Loaded> late("late", Lifetime::keepAlive, [&] { return std::make_shared<Loaded>(chain.slow); });
  EXPECT_EQ(chain.root->read(late), 0);
  runPendingWork();
  // The value arrives once queued work has run.
  EXPECT_EQ(chain.root->read(late), 10);
}

void widgetIsUpdatedOnChangeAndReleasesWhatItWatchesWhenDestroyed() {
  const NotifierProvider<Source> source("source", Lifetime::autoDispose);
  auto root = Container::create();
  int rebuilds = 0;
  auto widget = std::make_unique<QWidget>();
  // The WidgetRef ties what it watches to the widget and calls the update callback when any of it
  // changes.
  auto* ref = new WidgetRef(widget.get(), root, [&] { ++rebuilds; });
  EXPECT_EQ(ref->watch(source), 1);
  root->notifier(source)->setState(2);
  root->notifier(source)->setState(3);
  EXPECT_EQ(rebuilds, 0) << "updates come on a later turn";
  runPendingWork();
  EXPECT_EQ(rebuilds, 1) << "one update per turn";
  // Destroying the widget releases what its ref watched, so the autoDispose source is disposed on
  // the next turn.
  widget.reset();
  runPendingWork();
  EXPECT_FALSE(root->exists(source));
}

void widgetRebuildWatchesAnewAndReleasesWhatItNoLongerWatches() {
  // The widget shows `first` while `choice` is 1, `second` after: one watched throughout,
  // one dropped by a rebuild, one taken up by it.
  const NotifierProvider<Source> choice("choice", Lifetime::autoDispose);
  const NotifierProvider<Source> first("first", Lifetime::autoDispose);
  const NotifierProvider<Source> second("second", Lifetime::autoDispose);
  auto root = Container::create();
  int rebuilds = 0;
  auto widget = std::make_unique<QWidget>();
  WidgetRef* ref = nullptr;
  // Watches choice, then first or second depending on its value; ref is assigned below before
  // build is first called.
  const auto build = [&] { ref->watch(ref->watch(choice) == 1 ? first : second); };
  ref = new WidgetRef(widget.get(), root, [&] {
    ++rebuilds;
    build();
  });
  build();
  // Choosing 2 rebuilds the widget, which now watches second instead of first.
  root->notifier(choice)->setState(2);
  runPendingWork();
  ASSERT_EQ(rebuilds, 1);
  EXPECT_FALSE(root->exists(first)) << "what the rebuild no longer watches is released";
  EXPECT_EQ(root->read(choice), 2) << "what it watched throughout is kept, not computed afresh";

  root->notifier(first)->setState(5);
  runPendingWork();
  EXPECT_EQ(rebuilds, 1) << "a change of what it no longer watches does not rebuild it";
  root->notifier(second)->setState(6);
  runPendingWork();
  EXPECT_EQ(rebuilds, 2) << "a change of what it watches now does";
}

void circularDependencyFailsClearly() {
  struct Cycle {
    // a watches b and b watches a; reading a throws StateError rather than recursing without end.
    Provider<int> a{"a", Lifetime::keepAlive, [this](Ref ref) { return ref.watch(b); }};
    Provider<int> b{"b", Lifetime::keepAlive, [this](Ref ref) { return ref.watch(a); }};
  } cycle;
  auto root = Container::create();
  EXPECT_THROW(root->read(cycle.a), StateError);
}

// A rule's name, used as the test name, and the function that checks it.
struct Rule {
  const char* name;
  void (*check)();
};

class StateRules : public testing::TestWithParam<Rule> {
 protected:
  // Publishes this case's clock to the global that the rules and their helpers advance.
  void SetUp() override { clock = _clock.get(); }
  // Drains queued work, such as deferred disposals, while the scoped scheduler member still
  // exists; members are destroyed only after TearDown.
  void TearDown() override { runPendingWork(); }

 private:
  std::shared_ptr<async::ManualScheduler> _clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler _scope{_clock};
};

TEST_P(StateRules, Hold) { GetParam().check(); }

// Each rule is reported under its own name, so every name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Container, StateRules,
    testing::Values(Rule{"OverrideReplacesTheComputation", overrideReplacesTheComputation},
                    Rule{"ProviderMeantToBeOverriddenFailsNamingItself", providerMeantToBeOverriddenFailsNamingItself},
                    Rule{"ChildContainerOverridesASubtreeAndInheritsTheRest",
                         childContainerOverridesASubtreeAndInheritsTheRest},
                    Rule{"ValueIsCachedAndRecomputedWhenAWatchedProviderChanges",
                         valueIsCachedAndRecomputedWhenAWatchedProviderChanges},
                    Rule{"ReadTakesASnapshotWithoutDependency", readTakesASnapshotWithoutDependency},
                    Rule{"ListenIsCalledOnlyOnAChangeByEquality", listenIsCalledOnlyOnAChangeByEquality},
                    Rule{"InvalidateAndRefreshComputeAfresh", invalidateAndRefreshComputeAfresh},
                    Rule{"FutureProviderLoadsThenHoldsDataAndItsFutureCanBeAwaited",
                         futureProviderLoadsThenHoldsDataAndItsFutureCanBeAwaited},
                    Rule{"StreamValueIsTheLastEventAndAnErrorDoesNotEndIt",
                         streamValueIsTheLastEventAndAnErrorDoesNotEndIt},
                    Rule{"AsyncNotifierGuardTurnsTheOutcomeIntoDataOrError",
                         asyncNotifierGuardTurnsTheOutcomeIntoDataOrError},
                    Rule{"FamilyMembersAreKeyedByEqualArgumentsAndLiveSeparately",
                         familyMembersAreKeyedByEqualArgumentsAndLiveSeparately},
                    Rule{"AutoDisposeEndsWithTheLastListenerAndComputesAfreshAfterwards",
                         autoDisposeEndsWithTheLastListenerAndComputesAfreshAfterwards},
                    Rule{"DependencyChangeGivesLoadingWithThePreviousValue",
                         dependencyChangeGivesLoadingWithThePreviousValue},
                    Rule{"InvalidationPresentsThePreviousValueAsDataUntilTheNewOne",
                         invalidationPresentsThePreviousValueAsDataUntilTheNewOne},
                    Rule{"ResultOfASupersededComputationIsDropped", resultOfASupersededComputationIsDropped},
                    Rule{"DerivedValueTakesDataOnInvalidationAndLoadingOnDependencyChange",
                         derivedValueTakesDataOnInvalidationAndLoadingOnDependencyChange},
                    Rule{"WatchingAFutureRecomputesOnANewComputationOnly",
                         watchingAFutureRecomputesOnANewComputationOnly},
                    Rule{"NotifierLoadsFromAWatchedFutureAndStartsOverOnItsRecomputation",
                         notifierLoadsFromAWatchedFutureAndStartsOverOnItsRecomputation},
                    Rule{"WidgetIsUpdatedOnChangeAndReleasesWhatItWatchesWhenDestroyed",
                         widgetIsUpdatedOnChangeAndReleasesWhatItWatchesWhenDestroyed},
                    Rule{"WidgetRebuildWatchesAnewAndReleasesWhatItNoLongerWatches",
                         widgetRebuildWatchesAnewAndReleasesWhatItNoLongerWatches},
                    Rule{"CircularDependencyFailsClearly", circularDependencyFailsClearly}),
    [](const testing::TestParamInfo<Rule>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zovra::state
