#pragma once

// Path operations on components, for paths held as raw bytes. Components are split at
// slashes; empty components (repeated or trailing slashes) and "." after the first
// component are ignored, so "./a//b/" and "./a/b" have the same components.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// The components of `path`; a leading slash is the component "/".
std::vector<std::string_view> path_components(std::string_view path);

// `base` followed by `name`, with one slash between them when `base` needs it. An empty
// base gives `name`; an absolute `name` replaces the base.
std::string join_path(std::string_view base, std::string_view name);

// The directory part: everything before the last component ("" for a bare name, "/" for
// a name directly under the root). Trailing slashes do not count as a component.
std::string parent_path(std::string_view path);

// The last component, or "" when the path has none that is a name.
std::string_view file_name(std::string_view path);

// The text after the last dot of the file name; none when the name has no dot or starts
// with its only dot (".py" has no extension, "a.py" and ".x.py" have "py").
std::optional<std::string_view> file_extension(std::string_view path);

// `path` with the whole leading components of `base` removed, the rest joined by slashes;
// none when `base` is not such a prefix. An empty base strips nothing.
std::optional<std::string> strip_path_prefix(std::string_view path, std::string_view base);

// Orders paths component by component, each component by its bytes, a path whose
// components are a prefix of another's first. So "d/x.py" < "d-e.py" < "d.py".
bool path_components_less(std::string_view a, std::string_view b);

}  // namespace vorkel
