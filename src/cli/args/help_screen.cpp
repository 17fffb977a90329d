/*
 * Lays out help screens: the about text, a usage line, then the Commands, Arguments and Options
 * sections, each left out when it has no entries. Every entry is built as a styled left part plus
 * that part's plain width, because StyledText exposes no length. write_section pads each entry to
 * the widest left part of its section and wraps the help text into the columns left of 100.
 * help_with_notes adds the default and the possible values to an argument's help text before it is
 * wrapped.
 */
#include "cli/args/help_screen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorkel {
namespace {

// Help texts are wrapped to lines of this many columns.
constexpr size_t kLineWidth = 100;

// One line of a section: the styled left part, its width, and the help text.
struct Entry {
  StyledText left;
  // The plain width of left; padding is computed from it, so it must match what left renders to
  // without colour.
  size_t width = 0;
  std::string help;
};

// Example: help "Output format", default "text" and possible values text and json give "Output
// format [default: text] [possible values: text, json]".
std::string help_with_notes(const ArgumentDefinition& arg) {
  std::string text = arg.help;
  auto note = [&text](const std::string& n) {
    // With empty help there is no leading blank, so the notes start the text.
    if (!text.empty()) text += ' ';
    text += n;
  };
  // A flag's default is not shown, because a flag takes no value.
  if (arg.default_value && arg.kind != ArgKind::Flag) note("[default: " + *arg.default_value + "]");
  if (!arg.possible_values.empty()) {
    std::string values;
    for (const std::string& name : arg.possible_values) {
      if (!values.empty()) values += ", ";
      values += name;
    }
    note("[possible values: " + values + "]");
  }
  return text;
}

// Greedy breaking at blanks: a word goes on the current line while the line stays within
// `width` columns.
std::vector<std::string> wrap_words(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  // Words are cut at single blanks; a word wider than width is never split and takes a line of its
  // own. Example with width 10: "aaaa bbbb cc" gives "aaaa bbbb" and "cc", since 9 + 1 + 2 > 10.
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // Steps past the blank; at the last word this reaches size() + 1 and ends the loop.
    start = end + 1;
  }
  // Empty text yields no lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void write_section(StyledText& out, std::string_view heading, const std::vector<Entry>& entries) {
  out.styled(Style::Header, heading).plain("\n");
  size_t widest = 0;
  for (const Entry& entry : entries) widest = std::max(widest, entry.width);
  // Two blanks of indent, the widest left part and two blanks of gap give the help column: with "
  // --ab" as the widest (8) it is 12, which leaves 88 columns for help.
  const size_t column = 2 + widest + 2;
  for (const Entry& entry : entries) {
    out.plain("  ").append(entry.left);
    if (!entry.help.empty()) {
      std::vector<std::string> lines = wrap_words(entry.help, kLineWidth - column);
      // Pads this entry out to the help column; an entry with empty help gets no padding, so its
      // line has no trailing blanks.
      out.plain(std::string(column - 2 - entry.width, ' '));
      for (size_t i = 0; i < lines.size(); ++i) {
        // Continuation lines start at the help column.
        if (i > 0) out.plain("\n").plain(std::string(column, ' '));
        out.plain(lines[i]);
      }
    }
    out.plain("\n");
  }
}

Entry option_entry(const ArgumentDefinition& arg) {
  Entry entry;
  // The short form with ", " or four blanks fills 4 columns either way, so the long names line up.
  if (arg.short_name != 0)
    entry.left.styled(Style::Literal, std::string("-") + arg.short_name).plain(", ");
  else
    entry.left.plain("    ");
  entry.left.styled(Style::Literal, "--" + arg.long_name);
  if (arg.takes_value()) entry.left.plain(" <" + arg.value_name + ">");
  // display_form matches the left part minus its first 4 columns, e.g. 4 + 27 = 31 for "-n,
  // --num-workers <NUM_WORKERS>".
  entry.width = 4 + display_form(arg).size();
  entry.help = help_with_notes(arg);
  return entry;
}

}  // namespace

// Example: a command with a Record option, a <PATH> positional and subcommands, called as "tool",
// gives "tool [OPTIONS] <PATH> <COMMAND>".
StyledText usage_string(const CommandDefinition& command, std::string_view name) {
  StyledText out;
  out.styled(Style::Literal, name);
  if (command.has_own_options()) out.plain(" [OPTIONS]");
  for (const ArgumentDefinition* arg : command.positionals()) out.plain(" " + display_form(*arg));
  if (!command.subcommands.empty()) out.plain(" <COMMAND>");
  return out;
}

StyledText render_help(const CommandDefinition& command, std::string_view name) {
  StyledText out;
  out.plain(command.about).plain("\n\n");
  // name passes unchanged to usage_string, so a subcommand's help shows the full name it is called
  // by.
  out.styled(Style::Header, "Usage:").plain(" ").append(usage_string(command, name));
  out.plain("\n");

  if (!command.subcommands.empty()) {
    std::vector<Entry> entries;
    for (const CommandDefinition& sub : command.subcommands) {
      Entry entry;
      entry.left.styled(Style::Literal, sub.name);
      entry.width = sub.name.size();
      entry.help = sub.about;
      entries.push_back(std::move(entry));
    }
    // Each section is preceded by a blank line.
    out.plain("\n");
    write_section(out, "Commands:", entries);
  }
  if (auto positionals = command.positionals(); !positionals.empty()) {
    std::vector<Entry> entries;
    for (const ArgumentDefinition* arg : positionals) {
      Entry entry;
      entry.left.plain(display_form(*arg));
      entry.width = display_form(*arg).size();
      entry.help = help_with_notes(*arg);
      entries.push_back(std::move(entry));
    }
    out.plain("\n");
    write_section(out, "Arguments:", entries);
  }
  if (auto options = command.options(); !options.empty()) {
    std::vector<Entry> entries;
    for (const ArgumentDefinition* arg : options) entries.push_back(option_entry(*arg));
    out.plain("\n");
    write_section(out, "Options:", entries);
  }
  return out;
}

StyledText version_line(const CommandDefinition& command) {
  return StyledText(command.name + " " + command.version + "\n");
}

}  // namespace vorkel
