#pragma once

#include <optional>

#include <QPointF>

#include "state/notifier.h"

namespace zovra::app {

// Where the strip was last left (its top-left corner, logical pixels); none until the user
// has moved it. Kept for the run, never stored.
class Position final : public state::Notifier<std::optional<QPointF>> {
 public:
  std::optional<QPointF> build() override { return std::nullopt; }
  void set(QPointF offset) { setState(offset); }
};

// Where the large window was last left; none until the user has moved it. Kept for the run,
// never stored.
class LargePosition final : public state::Notifier<std::optional<QPointF>> {
 public:
  std::optional<QPointF> build() override { return std::nullopt; }
  void set(QPointF offset) { setState(offset); }
};

extern const state::NotifierProvider<Position> positionProvider;
extern const state::NotifierProvider<LargePosition> largePositionProvider;

}  // namespace zovra::app
