#pragma once

// Readers that bind an argument to the field of the typed result it fills. The field is
// reached when a value arrives, so a table can be built before the result holds the
// object that the field belongs to.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/args/definitions.h"

namespace vorkel {

// A way to one place of type `T` in the typed result.
template <typename T>
class Field {
 public:
  explicit Field(std::function<T&()> reach) : reach_(std::move(reach)) {}

  T& operator()() const { return reach_(); }

  // The member `member` of the object at this place.
  template <typename M, typename Object = T>  // deduced late, so `T` may be a scalar
  Field<M> to(M Object::*member) const {
    return Field<M>([reach = reach_, member]() -> M& { return reach().*member; });
  }

 private:
  std::function<T&()> reach_;
};

// A flag sets its field.
inline ValueReader set_flag(Field<bool> field) {
  return [field](std::string_view) {
    field() = true;
    return Status();
  };
}

// The value as given, into a text or an optional text.
template <typename T>
ValueReader store_text(Field<T> field) {
  return [field](std::string_view value) {
    field() = std::string(value);
    return Status();
  };
}

// The value as given, after the values before it.
inline ValueReader append_text(Field<std::vector<std::string>> field) {
  return [field](std::string_view value) {
    field().emplace_back(value);
    return Status();
  };
}

// What `parse` makes of the value (a `Result`), or its message.
template <typename T, typename Parse>
ValueReader store_parsed(Field<T> field, Parse parse) {
  return [field, parse](std::string_view value) -> Status {
    auto parsed = parse(value);
    if (!parsed.ok()) return std::move(parsed).take_error();
    field() = std::move(*parsed);
    return Status();
  };
}

// What `parse` makes of the value (a `Result`), after the values before it; or its message.
template <typename T, typename Parse>
ValueReader append_parsed(Field<std::vector<T>> field, Parse parse) {
  return [field, parse](std::string_view value) -> Status {
    auto parsed = parse(value);
    if (!parsed.ok()) return std::move(parsed).take_error();
    field().push_back(std::move(*parsed));
    return Status();
  };
}

}  // namespace vorkel
