#include "scan/results_key.h"

#include <algorithm>
#include <initializer_list>

#include "base/debug_text.h"
#include "base/string_map.h"
#include "base/text.h"

namespace vorkel {
namespace {

// Whether the bare texts of a key need its quoted form.
bool any_holds_separator(std::initializer_list<std::string_view> texts) {
  return std::any_of(texts.begin(), texts.end(), [](std::string_view text) {
    return text.find('|') != std::string_view::npos;
  });
}

// Starts a key of `kind` ("find", "check") in the documented or the quoted form.
std::string key_start(std::string_view kind, bool quoted) {
  std::string key = quoted ? "resolver-v1|quoted|" : "resolver-v1|";
  key += kind;
  return key;
}

// One bare text of a key, as the key's form writes it.
std::string bare(std::string_view text, bool quoted) {
  return quoted ? quoted_debug(text) : std::string(text);
}

// Appends "|{text}", one bare text of a key.
void add_text(std::string& key, std::string_view text, bool quoted) {
  key += '|';
  key += bare(text, quoted);
}

// Appends "|{label}={value}", one labelled part of a results key.
void add_part(std::string& key, std::string_view label, std::string_view value) {
  key += '|';
  key += label;
  key += '=';
  key += value;
}

}  // namespace

std::string find_results_key(const FindIdentity& identity, std::string_view root,
                             const ScanOptions& options) {
  const std::string root_text = lossy_utf8(root);
  const bool quoted = any_holds_separator({identity.query, root_text});
  std::string key = key_start("find", quoted);
  add_text(key, identity.query, quoted);
  add_part(key, "vars", debug_render(identity.variables));
  add_part(key, "root", bare(root_text, quoted));
  add_part(key, "include", debug_render(options.include));
  add_part(key, "required", debug_render(options.required));
  add_part(key, "exclude", debug_render(options.exclude));
  return key;
}

std::string rule_cache_key(const CompiledRule& compiled, std::string_view root,
                           const ScanOptions& options,
                           const std::vector<std::string>& combined_excludes) {
  const Rule& rule = *compiled.rule;
  const std::string root_text = lossy_utf8(root);
  const bool quoted =
      any_holds_separator({rule.id, rule.query, rule.message, rule.severity, root_text});
  std::string key = key_start("check", quoted);
  add_text(key, rule.id, quoted);
  add_text(key, rule.query, quoted);
  add_text(key, rule.message, quoted);
  add_text(key, rule.severity, quoted);
  add_part(key, "vars", debug_render(compiled.variables));
  add_part(key, "root", bare(root_text, quoted));
  add_part(key, "include", debug_render(options.include));
  add_part(key, "rule_include", debug_render(rule.include));
  add_part(key, "exclude", debug_render(combined_excludes));
  add_part(key, "rule_exclude", debug_render(rule.exclude));
  return key;
}

}  // namespace vorkel
