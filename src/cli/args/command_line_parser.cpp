/*
 * Walks the process arguments against a command definition and turns the first problem met into a
 * ParserExit carrying styled text, a stream and a status. CommandParser reads one command's words
 * left to right, remembering which options were given, which option still waits for its value and
 * which positional comes next. When a command has subcommands, the first plain word hands the rest
 * of the line to a new CommandParser for that subcommand. The help subcommand instead walks later
 * words as a path of subcommand names. Values pass through read_value as they are met, and
 * defaults are read last in finish.
 */
#include "cli/args/command_line_parser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/path_components.h"
#include "base/text.h"
#include "cli/args/help_screen.h"
#include "cli/args/similarity.h"
#include "cli/args/usage_error.h"

namespace vorkel {
namespace {

// Every usage error goes to standard error with status 2; only help and version leave with status
// 0 on standard output.
ParserExit usage_failure(const UsageError& error) {
  return ParserExit{StreamId::Err, render_usage_error(error), 2};
}

// "'{text}'" with the text in `style`.
StyledText quoted(Style style, std::string_view text) {
  StyledText out;
  out.plain("'").styled(style, text).plain("'");
  return out;
}

// "-" alone is a value (conventionally standard input), not an option.
bool looks_like_option(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

// The bytes of the UTF-8 sequence that starts at `index`, shown lossily.
std::string character_at(std::string_view word, size_t index) {
  unsigned char lead = static_cast<unsigned char>(word[index]);
  // The lead byte gives the sequence length, e.g. 0xC3 gives 2 and 0xE2 gives 3; the min keeps a
  // sequence cut short by the end of the word inside the word.
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return lossy_utf8(word.substr(index, std::min(length, word.size() - index)));
}

StyledText possible_values_line(const ArgumentDefinition& arg) {
  StyledText line;
  // Renders as "  [possible values: low, high]", each name styled as valid.
  line.plain("  [possible values: ");
  const auto& names = arg.possible_values;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line.plain(", ");
    line.styled(Style::Valid, names[i]);
  }
  line.plain("]");
  return line;
}

std::vector<std::string> long_names(const CommandDefinition& command) {
  std::vector<std::string> out;
  // Every non-positional argument counts, so the help and version flags added by
  // with_parser_arguments can be suggested too.
  for (const ArgumentDefinition* arg : command.options()) out.push_back(arg->long_name);
  return out;
}

std::vector<std::string> subcommand_names(const CommandDefinition& command) {
  std::vector<std::string> out;
  for (const CommandDefinition& sub : command.subcommands) out.push_back(sub.name);
  return out;
}

ParserExit unrecognized_subcommand(const CommandDefinition& command, std::string_view name,
                                   std::string_view word) {
  UsageError error;
  std::string shown = lossy_utf8(word);
  error.message.plain("unrecognized subcommand ").append(quoted(Style::Invalid, shown));
  std::vector<std::string> similar = similar_candidates(shown, subcommand_names(command));
  if (!similar.empty()) {
    StyledText hint;
    // The wording follows the count: one candidate takes the singular sentence, two or more the
    // plural with the names comma-separated.
    hint.plain(similar.size() == 1 ? "a similar subcommand exists: "
                                   : "some similar subcommands exist: ");
    for (size_t i = 0; i < similar.size(); ++i) {
      if (i > 0) hint.plain(", ");
      hint.append(quoted(Style::Valid, similar[i]));
    }
    error.hints.push_back(std::move(hint));
  }
  // The usage shown is that of the command whose subcommand was unknown, under the name built so
  // far.
  error.usage = usage_string(command, name);
  return usage_failure(error);
}

// Parses the words of one command, from `first` on. A command with subcommands hands the
// first word that is not an option to the subcommand it names.
class CommandParser {
 public:
  CommandParser(const CommandDefinition& command, std::string name,
                const std::vector<std::string>& args, size_t first)
      : command_(command), name_(std::move(name)), args_(args), first_(first),
        positionals_(command.positionals()) {}

  // Nothing when every word was read.
  std::optional<ParserExit> parse();

 private:
  std::optional<ParserExit> dispatch(size_t index);
  std::optional<ParserExit> print_help_of(size_t index);
  std::optional<ParserExit> take_long(std::string_view word, size_t index);
  std::optional<ParserExit> take_short_group(std::string_view word);
  std::optional<ParserExit> take_flag(const ArgumentDefinition& arg);
  std::optional<ParserExit> take_value(const ArgumentDefinition& arg, std::string_view value);
  std::optional<ParserExit> take_positional(std::string_view word);
  std::optional<ParserExit> read_value(const ArgumentDefinition& arg, std::string_view value);
  std::optional<ParserExit> finish();
  bool names_option(std::string_view word) const;
  bool given(const ArgumentDefinition& arg) const;
  void accept(const ArgumentDefinition& arg);

  StyledText plain_usage() const { return usage_string(command_, name_); }
  StyledText usage_naming(const std::vector<const ArgumentDefinition*>& options) const;

  ParserExit unexpected_long(std::string_view name, size_t index) const;
  ParserExit unexpected_short(std::string_view word, size_t index) const;
  ParserExit unexpected_word(std::string_view word) const;
  ParserExit missing_value(const ArgumentDefinition& arg) const;
  ParserExit value_for_flag(const ArgumentDefinition& arg, std::string_view value) const;
  ParserExit repeated(const ArgumentDefinition& arg) const;
  ParserExit invalid_utf8() const;
  ParserExit invalid_value(const ArgumentDefinition& arg, std::string_view value) const;
  ParserExit check_failed(const ArgumentDefinition& arg, std::string_view value,
                          const std::string& message) const;
  ParserExit missing_arguments(const std::vector<const ArgumentDefinition*>& missing) const;

  const CommandDefinition& command_;
  std::string name_;
  const std::vector<std::string>& args_;
  // Index of the first word that belongs to this command; words before it were read by the parent.
  size_t first_;
  // Positionals in definition order; words fill them in that order.
  std::vector<const ArgumentDefinition*> positionals_;

  std::vector<const ArgumentDefinition*> accepted_;  // options given so far, in first-use order
  const ArgumentDefinition* pending_ = nullptr;  // an option waiting for its value in the next word
  bool options_ended_ = false;            // after "--"
  // Index into positionals_ of the slot the next plain word fills; an OptionalPositionals slot
  // never advances it, so that slot takes every remaining word.
  size_t next_positional_ = 0;
};

std::optional<ParserExit> CommandParser::parse() {
  for (size_t i = first_; i < args_.size(); ++i) {
    std::string_view word = args_[i];
    // After "--" nothing is an option, and "-" alone never is.
    bool option_word = !options_ended_ && looks_like_option(word);
    // A pending value is served first, so "--mode -" or "--mode x" hands the word to the option
    // rather than reading it as an option or positional.
    if (pending_ != nullptr) {
      if (!option_word) {
        // Clearing pending_ before reading keeps finish from reporting the option as lacking a
        // value.
        const ArgumentDefinition* arg = std::exchange(pending_, nullptr);
        if (auto exit = take_value(*arg, word)) return exit;
        continue;
      }
      // An option word where a value was due leaves the option without one; an unknown
      // word is reported as itself.
      if (word == "--" || names_option(word)) return missing_value(*pending_);
    }
    // Only the first "--" ends the options; a second one is then a plain word.
    if (option_word && word == "--") {
      options_ended_ = true;
      continue;
    }
    if (option_word && word.starts_with("--")) {
      if (auto exit = take_long(word, i)) return exit;
      continue;
    }
    if (option_word) {
      if (auto exit = take_short_group(word)) return exit;
      continue;
    }
    // The subcommand's parse result is this parser's result, so this command's options must come
    // before the subcommand name.
    if (!command_.subcommands.empty()) return dispatch(i);
    if (auto exit = take_positional(word)) return exit;
  }
  return finish();
}

std::optional<ParserExit> CommandParser::dispatch(size_t index) {
  const CommandDefinition* sub = command_.find_subcommand(args_[index]);
  if (sub == nullptr) return unrecognized_subcommand(command_, name_, args_[index]);
  // Help only needs the words after "help"; nothing after it is parsed as options.
  if (sub->prints_help) return print_help_of(index + 1);
  // The callback runs before any of the subcommand's own words are read, so it precedes every
  // value read for that subcommand.
  if (sub->entered) sub->entered();
  // The displayed name grows by the subcommand, e.g. "tool" becomes "tool run".
  return CommandParser(*sub, name_ + " " + sub->name, args_, index + 1).parse();
}

// `help` takes every later word as the name of a subcommand, one level deeper each.
std::optional<ParserExit> CommandParser::print_help_of(size_t index) {
  const CommandDefinition* current = &command_;
  std::string name = name_;
  // For "tool help run" the loop finds run and renders the help of "tool run"; "tool help" alone
  // renders the help of tool itself.
  for (size_t i = index; i < args_.size(); ++i) {
    const CommandDefinition* sub = current->find_subcommand(args_[i]);
    if (sub == nullptr) return unrecognized_subcommand(*current, name, args_[i]);
    current = sub;
    name += " " + sub->name;
  }
  return ParserExit{StreamId::Out, render_help(*current, name), 0};
}

std::optional<ParserExit> CommandParser::finish() {
  // A value-taking option as the last word, e.g. a trailing "--level", ends here.
  if (pending_ != nullptr) return missing_value(*pending_);
  // Only "--" was given where a subcommand was due: as good as no arguments.
  if (!command_.subcommands.empty())
    return ParserExit{StreamId::Err, render_help(command_, name_), 2};

  std::vector<const ArgumentDefinition*> missing;
  // Only required positionals not yet filled are listed; an OptionalPositionals slot is never
  // missing.
  for (size_t i = next_positional_; i < positionals_.size(); ++i)
    if (positionals_[i]->kind == ArgKind::Positional) missing.push_back(positionals_[i]);
  if (!missing.empty()) return missing_arguments(missing);

  // Defaults are read in definition order after all typed values, and only for options not given,
  // so a typed value is never overwritten by its default.
  for (const ArgumentDefinition* arg : command_.options()) {
    if (!arg->default_value || given(*arg)) continue;
    // A default goes through the same check and reader as a typed value.
    if (auto exit = read_value(*arg, *arg->default_value)) return exit;
  }
  return std::nullopt;
}

bool CommandParser::names_option(std::string_view word) const {
  if (word.starts_with("--")) {
    std::string_view body = word.substr(2);
    // The name stops at the first '=', so "--level=x" looks up "level".
    return command_.find_long(body.substr(0, body.find('='))) != nullptr;
  }
  // For a short word only the first letter is looked up, e.g. "-qr" asks about 'q'.
  return command_.find_short(word[1]) != nullptr;
}

bool CommandParser::given(const ArgumentDefinition& arg) const {
  return std::find(accepted_.begin(), accepted_.end(), &arg) != accepted_.end();
}

void CommandParser::accept(const ArgumentDefinition& arg) {
  // Keeps one entry per argument in first-use order, even for a list option read many times.
  if (!given(arg)) accepted_.push_back(&arg);
}

// "--tag=a" gives name "tag" and value "a", and "--tag=" gives the empty value, while "--tag"
// alone leaves the value to the next word through pending_.
std::optional<ParserExit> CommandParser::take_long(std::string_view word, size_t index) {
  std::string_view body = word.substr(2);
  size_t equals = body.find('=');
  std::string_view name = body.substr(0, equals);
  const ArgumentDefinition* arg = command_.find_long(name);
  if (arg == nullptr) return unexpected_long(name, index);
  if (arg->kind == ArgKind::Flag) {
    // A flag written with '=' is an error whatever follows it, even when nothing does.
    if (equals != std::string_view::npos) return value_for_flag(*arg, body.substr(equals + 1));
    return take_flag(*arg);
  }
  if (equals != std::string_view::npos) return take_value(*arg, body.substr(equals + 1));
  pending_ = arg;
  return std::nullopt;
}

// "-q", "-rFILE", "-r=FILE", "-r FILE" and groups such as "-qr FILE".
std::optional<ParserExit> CommandParser::take_short_group(std::string_view word) {
  // k starts after the leading '-'; each pass handles one letter, and a value-taking letter ends
  // the word.
  size_t k = 1;
  while (k < word.size()) {
    // A byte of 0x80 or more cannot be a short name, so it is reported without a lookup, and
    // unexpected_short shows its whole UTF-8 character.
    const ArgumentDefinition* arg = static_cast<unsigned char>(word[k]) < 0x80
                             ? command_.find_short(word[k])
                             : nullptr;
    if (arg == nullptr) return unexpected_short(word, k);
    if (arg->kind == ArgKind::Flag) {
      // "-q=x" gives a flag a value, which is an error.
      if (k + 1 < word.size() && word[k + 1] == '=')
        return value_for_flag(*arg, word.substr(k + 2));
      if (auto exit = take_flag(*arg)) return exit;
      ++k;
      continue;
    }
    // For "-qrFILE", q is read as a flag, then r takes "FILE"; for "-r=FILE" only one '=' is
    // stripped, so "-r==x" gives "=x".
    std::string_view rest = word.substr(k + 1);
    // A value-taking letter last in its word takes the next word as its value.
    if (rest.empty()) {
      pending_ = arg;
      return std::nullopt;
    }
    if (rest[0] == '=') rest.remove_prefix(1);
    return take_value(*arg, rest);
  }
  return std::nullopt;
}

std::optional<ParserExit> CommandParser::take_flag(const ArgumentDefinition& arg) {
  // Help and version leave before the repeat check, so "-h -h" still prints help.
  switch (arg.action) {
    case FlagAction::Help:
      return ParserExit{StreamId::Out, render_help(command_, name_), 0};
    case FlagAction::Version:
      return ParserExit{StreamId::Out, version_line(command_), 0};
    case FlagAction::Record:
      break;
  }
  // A recording flag may appear once; its reader is handed the empty value, and that is what marks
  // it as given.
  if (given(arg)) return repeated(arg);
  if (auto exit = read_value(arg, "")) return exit;
  accept(arg);
  return std::nullopt;
}

std::optional<ParserExit> CommandParser::take_value(const ArgumentDefinition& arg,
                                                    std::string_view value) {
  // A list option may be given any number of times and each value is read; a single-value option
  // only once.
  if (arg.kind == ArgKind::Value && given(arg)) return repeated(arg);
  if (auto exit = read_value(arg, value)) return exit;
  accept(arg);
  return std::nullopt;
}

std::optional<ParserExit> CommandParser::take_positional(std::string_view word) {
  if (next_positional_ >= positionals_.size()) return unexpected_word(word);
  const ArgumentDefinition& arg = *positionals_[next_positional_];
  if (auto exit = read_value(arg, word)) return exit;
  // Only a required positional advances; optional ones keep the slot, so each later word lands in
  // it.
  if (arg.kind == ArgKind::Positional) ++next_positional_;
  return std::nullopt;
}

// The one place where a value becomes typed: the parser's own check, then the reader.
std::optional<ParserExit> CommandParser::read_value(const ArgumentDefinition& arg,
                                                    std::string_view value) {
  // The parser's own check runs before the reader, so a reader never sees a value its check
  // refused.
  switch (arg.check) {
    case ValueCheck::None:
      break;
    case ValueCheck::Path:
      // Any bytes name a path; only the empty value does not.
      if (value.empty()) return missing_value(arg);
      break;
    case ValueCheck::Choice: {
      // An empty value for a choice is reported as missing, with the possible values listed,
      // rather than as invalid.
      if (value.empty()) return missing_value(arg);
      const auto& values = arg.possible_values;
      if (std::find(values.begin(), values.end(), value) == values.end())
        return invalid_value(arg, value);
      break;
    }
    case ValueCheck::Text:
      if (!is_valid_utf8(value)) return invalid_utf8();
      break;
  }
  // An argument without a reader, such as the help topics, is only checked.
  if (!arg.read) return std::nullopt;
  Status read = arg.read(value);
  // The reader's message follows a colon, e.g. "invalid value 'high' for '--level <LEVEL>': level
  // refuses high".
  if (!read.ok()) return check_failed(arg, value, read.error());
  return std::nullopt;
}

// The usage line after arguments were accepted: the options given, then the positionals.
StyledText CommandParser::usage_naming(
    const std::vector<const ArgumentDefinition*>& options) const {
  // A command with subcommands always shows its plain usage.
  if (!command_.subcommands.empty()) return plain_usage();
  StyledText out;
  out.styled(Style::Literal, name_);
  // Options appear as they were given, followed by every positional, e.g. "tool run --tag <TAG>
  // <NAME>".
  for (const ArgumentDefinition* arg : options) out.plain(" " + display_form(*arg));
  for (const ArgumentDefinition* arg : positionals_) out.plain(" " + display_form(*arg));
  return out;
}

ParserExit CommandParser::unexpected_long(std::string_view name, size_t index) const {
  std::string typed = lossy_utf8(name);
  std::string shown = "--" + typed;
  UsageError error;
  error.message.plain("unexpected argument ").append(quoted(Style::Invalid, shown)).plain(" found");

  std::vector<std::string> similar = similar_candidates(typed, long_names(command_));
  if (!similar.empty()) {
    // The suggestion is the last of the similar candidates returned.
    error.hints.push_back(StyledText("a similar argument exists: ")
                              .append(quoted(Style::Valid, "--" + similar.back())));
  } else {
    // At the top level, an option of a subcommand named later on the line may be meant;
    // the subcommand named first wins.
    std::optional<std::string> elsewhere;
    // best_position starts past the end to mean no subcommand found yet; only subcommand names
    // after the unknown word count, and an earlier position replaces a later one.
    size_t best_position = args_.size();
    for (const CommandDefinition& sub : command_.subcommands) {
      std::vector<std::string> sub_similar = similar_candidates(typed, long_names(sub));
      if (sub_similar.empty()) continue;
      auto later = std::find(args_.begin() + static_cast<std::ptrdiff_t>(index) + 1, args_.end(),
                             sub.name);
      size_t position = static_cast<size_t>(later - args_.begin());
      if (later == args_.end() || position >= best_position) continue;
      best_position = position;
      // The hint reads as the subcommand name, a space, then its similar option.
      elsewhere = sub.name + " --" + sub_similar.back();
    }
    if (elsewhere) {
      error.hints.push_back(quoted(Style::Valid, *elsewhere).plain(" exists"));
    } else if (!positionals_.empty()) {
      error.hints.push_back(StyledText("to pass ")
                                .append(quoted(Style::Invalid, shown))
                                .plain(" as a value, use ")
                                .append(quoted(Style::Valid, "-- " + shown)));
    }
  }
  // Options given before the error are named in the usage line.
  error.usage = accepted_.empty() ? plain_usage() : usage_naming(accepted_);
  return usage_failure(error);
}

ParserExit CommandParser::unexpected_short(std::string_view word, size_t index) const {
  // Only the offending letter is shown, e.g. "-qx" with x unknown shows "-x".
  std::string shown = "-" + character_at(word, index);
  UsageError error;
  error.message.plain("unexpected argument ").append(quoted(Style::Invalid, shown)).plain(" found");
  if (!positionals_.empty()) {
    error.hints.push_back(StyledText("to pass ")
                              .append(quoted(Style::Invalid, shown))
                              .plain(" as a value, use ")
                              .append(quoted(Style::Valid, "-- " + shown)));
  }
  error.usage = plain_usage();
  return usage_failure(error);
}

ParserExit CommandParser::unexpected_word(std::string_view word) const {
  UsageError error;
  error.message.plain("unexpected argument ")
      .append(quoted(Style::Invalid, lossy_utf8(word)))
      .plain(" found");
  error.usage = plain_usage();
  return usage_failure(error);
}

ParserExit CommandParser::missing_value(const ArgumentDefinition& arg) const {
  UsageError error;
  error.message.plain("a value is required for ")
      .append(quoted(Style::Literal, display_form(arg)))
      .plain(" but none was supplied");
  // A choice argument also lists what it accepts.
  if (arg.check == ValueCheck::Choice) error.lines.push_back(possible_values_line(arg));
  return usage_failure(error);
}

ParserExit CommandParser::value_for_flag(const ArgumentDefinition& arg,
                                         std::string_view value) const {
  UsageError error;
  error.message.plain("unexpected value ")
      .append(quoted(Style::Invalid, lossy_utf8(value)))
      .plain(" for ")
      .append(quoted(Style::Literal, display_form(arg)))
      .plain(" found; no more were expected");
  // The flag itself is added to the usage line when it was not already named.
  std::vector<const ArgumentDefinition*> named = accepted_;
  if (!given(arg)) named.push_back(&arg);
  error.usage = usage_naming(named);
  return usage_failure(error);
}

ParserExit CommandParser::repeated(const ArgumentDefinition& arg) const {
  UsageError error;
  error.message.plain("the argument ")
      .append(quoted(Style::Literal, display_form(arg)))
      .plain(" cannot be used multiple times");
  error.usage = plain_usage();
  return usage_failure(error);
}

ParserExit CommandParser::invalid_utf8() const {
  UsageError error;
  error.message.plain("invalid UTF-8 was detected in one or more arguments");
  error.usage = plain_usage();
  return usage_failure(error);
}

ParserExit CommandParser::invalid_value(const ArgumentDefinition& arg,
                                        std::string_view value) const {
  std::string shown = lossy_utf8(value);
  UsageError error;
  error.message.plain("invalid value ")
      .append(quoted(Style::Invalid, shown))
      .plain(" for ")
      .append(quoted(Style::Literal, display_form(arg)));
  error.lines.push_back(possible_values_line(arg));
  std::vector<std::string> similar = similar_candidates(shown, arg.possible_values);
  if (!similar.empty())
    error.hints.push_back(
        StyledText("a similar value exists: ").append(quoted(Style::Valid, similar.back())));
  return usage_failure(error);
}

ParserExit CommandParser::check_failed(const ArgumentDefinition& arg, std::string_view value,
                                       const std::string& message) const {
  UsageError error;
  error.message.plain("invalid value ")
      .append(quoted(Style::Invalid, value))
      .plain(" for ")
      .append(quoted(Style::Literal, display_form(arg)))
      .plain(": " + message);
  return usage_failure(error);
}

ParserExit CommandParser::missing_arguments(
    const std::vector<const ArgumentDefinition*>& missing) const {
  UsageError error;
  error.message.plain("the following required arguments were not provided:");
  // Each missing argument gets its own line, indented two spaces.
  for (const ArgumentDefinition* arg : missing)
    error.lines.push_back(StyledText("  ").styled(Style::Valid, display_form(*arg)));
  error.usage = usage_naming(accepted_);
  return usage_failure(error);
}

// The name usage lines show: the last component of the first process argument, or the
// command name "vorkel" when it has none or is not UTF-8.
std::string program_name(std::string_view first_argument) {
  std::string_view last = file_name(first_argument);
  if (last.empty() || !is_valid_utf8(last)) return "vorkel";
  return std::string(last);
}

}  // namespace

std::optional<ParserExit> parse_arguments(const CommandDefinition& command,
                                          const std::vector<std::string>& args) {
  // With no arguments at all, the empty view makes the name fall back to "vorkel".
  std::string name = program_name(args.empty() ? std::string_view() : std::string_view(args[0]));
  // Called with nothing at all: the help, but as an error.
  if (args.size() <= 1) return ParserExit{StreamId::Err, render_help(command, name), 2};
  // Parsing starts at index 1, past the program path.
  return CommandParser(command, name, args, 1).parse();
}

}  // namespace vorkel
