// The test seams' way to put a recording fake in place of the system's implementation.
#pragma once

// Puts `seam` in place of the implementation of Seam in use for its lifetime, then restores
// the previous one. Scopes nest; single-threaded like the rest of the program.
template <typename Seam>
class ScopedOverride {
 public:
  explicit ScopedOverride(Seam& seam) : previous_(current_) { current_ = &seam; }
  ~ScopedOverride() { current_ = previous_; }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

  // The innermost scope's implementation, else `system`.
  static Seam& CurrentOr(Seam& system) { return current_ ? *current_ : system; }

 private:
  static inline Seam* current_ = nullptr;
  Seam* previous_;
};
