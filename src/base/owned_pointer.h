#pragma once

// Sole ownership of an object that a C library hands out and frees with a function of its own.

#include <memory>

namespace vorkel {

template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};

// Moves, never copies; frees the object (if any) when it goes.
template <typename T, auto Free>
using OwnedPointer = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace vorkel
