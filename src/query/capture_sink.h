#pragma once

// Match results are produced one capture set at a time, in result order, into a sink. The
// collecting entry points append every set to a list; a caller that needs only the first
// set, or only whether there is one, stops the enumeration there (the sink returns false)
// and the remaining sets are never computed or copied. The order and multiplicity of what
// is produced do not depend on the sink.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "query/value_match.h"

namespace vorkel {

// A non-owning reference to a callable bool(CaptureSet&&): true to go on, false to stop.
// Pass it only as a function argument; it must not outlive the callable it refers to.
class CaptureSink {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CaptureSink>)
  CaptureSink(F&& f)  // NOLINT: implicit, so lambdas can be passed directly
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_(&invoke<std::remove_reference_t<F>>) {}

  bool operator()(CaptureSet&& set) const { return call_(target_, std::move(set)); }

 private:
  template <typename F>
  static bool invoke(void* target, CaptureSet&& set) {
    return (*static_cast<F*>(target))(std::move(set));
  }

  void* target_;
  bool (*call_)(void*, CaptureSet&&);
};

// Hands a passing test's set to the sink; a failed test (nothing) goes on.
inline bool offer(std::optional<CaptureSet> set, CaptureSink sink) {
  return !set || sink(std::move(*set));
}

// Collects every set into `result`.
inline auto collect_into(MatchResult& result) {
  return [&result](CaptureSet&& set) {
    result.push_back(std::move(set));
    return true;
  };
}

// Runs the enumeration `each(args..., sink)` with a sink that collects every set: the
// collecting form of each `each_*_match` entry point.
template <typename Each, typename... Args>
MatchResult collect_matches(Each&& each, Args&&... args) {
  MatchResult result;
  each(std::forward<Args>(args)..., collect_into(result));
  return result;
}

}  // namespace vorkel
