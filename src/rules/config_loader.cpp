#include "rules/config_loader.h"

#include "base/os/file_io.h"
#include "base/os/file_system.h"
#include "base/os/os_error.h"
#include "base/path_components.h"
#include "base/text.h"
#include "rules/config_reader.h"
#include "rules/config_validation.h"

namespace vorkel {

namespace {

constexpr std::string_view kPyProjectName = "pyproject.toml";

// The directory part of a path, "." for a bare name.
std::string directory_part(const std::string& path) {
  std::string parent = parent_path(path);
  return parent.empty() ? "." : parent;
}

Result<std::string> read_config_text(const std::string& path) {
  Result<std::string> text = read_text_file(path);
  if (!text.ok()) return fail("could not read " + lossy_utf8(path) + ": " + text.error());
  return text;
}

// The merged configuration is checked before anyone sees it.
Result<RuleFile> validated(RuleFile config) {
  if (Status s = validate_rule_config(config); !s.ok()) return std::move(s).take_error();
  return config;
}

// "invalid rule file {path}: {toml_error_text}".
std::string invalid_rule_file_error(const std::string& path, const std::string& toml_error_text) {
  return "invalid rule file " + lossy_utf8(path) + ": " + toml_error_text;
}

// Reads the [tool.vorkel] table of a pyproject.toml whose whole content is `text`, merged
// with the rule file named by its `rules-file` (resolved against the directory of `path`).
// Empty when the document has no such table. Not validated.
Result<std::optional<RuleFile>> load_pyproject(const std::string& path, std::string_view text) {
  Result<PyProject> project = pyproject_from_str(text);
  if (!project.ok()) {
    return fail("invalid pyproject.toml " + lossy_utf8(path) + ": " + project.error());
  }
  if (!project->tool || !project->tool->vorkel) return std::optional<RuleFile>();
  PyProjectVorkel& table = *project->tool->vorkel;

  RuleFile result;
  result.exclude = std::move(table.exclude);
  result.variables = std::move(table.variables);
  result.rules = std::move(table.rules);
  if (!table.rules_file) return std::optional<RuleFile>(std::move(result));

  std::string rules_path = join_path(directory_part(path), *table.rules_file);
  // Rule files do not chain, and a pyproject.toml is never read as one.
  if (file_name(rules_path) == kPyProjectName) {
    return fail(lossy_utf8(path) + ": rules-file must reference a standalone rule file");
  }
  Result<std::string> rules_text = read_config_text(rules_path);
  if (!rules_text.ok()) return std::move(rules_text).take_error();
  Result<RuleFile> rule_file = rule_file_from_str(*rules_text);
  if (!rule_file.ok()) return fail(invalid_rule_file_error(rules_path, rule_file.error()));

  // The rule file's rules come first; its excludes follow the table's; on a variable that
  // both define, the table wins.
  std::vector<Rule> rules = std::move(rule_file->rules);
  for (Rule& rule : result.rules) rules.push_back(std::move(rule));
  result.rules = std::move(rules);
  for (std::string& pattern : rule_file->exclude) result.exclude.push_back(std::move(pattern));
  StringMap variables = std::move(rule_file->variables);
  for (auto& [name, value] : result.variables) variables[name] = std::move(value);
  result.variables = std::move(variables);
  return std::optional<RuleFile>(std::move(result));
}

}  // namespace

Result<RuleFile> discover_config(const std::string& start) {
  std::string search_start = root_directory(start, CurrentDirectory::Dot);
  std::string directory;
  if (int error = real_path(search_start, directory))
    return fail("could not resolve configuration search path " + lossy_utf8(search_start) +
                ": " + os_error_text(error));

  for (;;) {
    std::string candidate = join_path(directory, kPyProjectName);
    if (is_regular_file(candidate)) {
      Result<std::string> text = read_config_text(candidate);
      if (!text.ok()) return std::move(text).take_error();
      Result<std::optional<RuleFile>> loaded = load_pyproject(candidate, *text);
      if (!loaded.ok()) return std::move(loaded).take_error();
      if (*loaded) return validated(std::move(**loaded));
    }
    if (directory == "/" || directory.empty()) {
      return fail("no [tool.vorkel] configuration found from " + lossy_utf8(search_start) +
                  "; pass --rules <path>");
    }
    directory = parent_path(directory);
  }
}

Result<RuleFile> load_rules_path(const std::string& path) {
  Result<std::string> text = read_config_text(path);
  if (!text.ok()) return std::move(text).take_error();
  if (file_name(path) == kPyProjectName) {
    Result<std::optional<RuleFile>> loaded = load_pyproject(path, *text);
    if (!loaded.ok()) return std::move(loaded).take_error();
    if (!*loaded) return fail(lossy_utf8(path) + " does not contain [tool.vorkel]");
    return validated(std::move(**loaded));
  }
  Result<RuleFile> rule_file = rule_file_from_str(*text);
  if (!rule_file.ok()) return fail(invalid_rule_file_error(path, rule_file.error()));
  return validated(std::move(*rule_file));
}

}  // namespace vorkel
