#pragma once

namespace zovra::backend {

// A condition the stored document must meet for a write to apply; a write whose condition
// fails changes nothing and fails with not-found (MustExist) or already-exists (MustNotExist).
enum class Precondition { None, MustExist, MustNotExist };

struct SetOptions {
  // Merge: only the given keys are written (nested maps key by key), every other stored key
  // keeps its value. Without merge the given map replaces the whole document.
  bool merge = false;
  Precondition precondition = Precondition::None;

  static SetOptions merged(Precondition precondition = Precondition::None) { return {true, precondition}; }
};

}  // namespace zovra::backend
