#include "base/regex/regex.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/regex/syntax.h"
#include "base/regex/test_hooks.h"

namespace vorkel {
namespace {

std::string compile_error(std::string_view pattern) {
  Result<Regex> regex = compile_regex(pattern);
  return regex.ok() ? "compiled" : regex.error();
}

struct SearchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// \d, \s and \w are Unicode-aware, inside brackets and out, negated or not.
TEST(Regex, PerlClassesAreUnicodeAware) {
  const SearchCase cases[] = {
      {R"(^\d$)", "7", true},
      {R"(^\d$)", "\u0663", true},  // ARABIC-INDIC DIGIT THREE
      {R"(^\d$)", "\u00b2", false},  // superscript two is No, not Nd
      {R"(^\D$)", "\u0663", false},
      {R"(^\D$)", "x", true},
      {R"(^\s$)", "\u3000", true},
      {R"(^\s$)", "\u0085", true},
      {R"(^\s$)", "\u200b", false},
      {R"(^\S$)", "\u00a0", false},
      {R"(^\S$)", "\u200b", true},
      {R"(^\w+$)", "\u00e9t\u00e9_1", true},
      {R"(^\w+$)", "e\u0301", true},    // combining mark
      {R"(^\w$)", "\u203f", true},      // connector punctuation
      {R"(^\w$)", "\u0663", true},
      {R"(^\w$)", "-", false},
      {R"(^\W$)", "\u00e9", false},
      {R"(^\W$)", "-", true},
      {R"(^[\d]$)", "\u0663", true},
      {R"(^[^\d]$)", "\u0663", false},
      {R"(^[\D]$)", "\u0663", false},
      {R"(^[a\D]$)", "x", true},
      {R"(^[\s]$)", "\u2029", true},
      {R"(^[x\S]$)", "\u2029", false},
      {R"(^[x\S]$)", "\u00e9", true},
      {R"(^[^\S]$)", "\u3000", true},
      {R"(^[^\S]$)", "a", false},
      {R"(^[\w-]+$)", "\u00e9-x", true},
      {R"(^[\W]$)", "\u00e9", false},
      {R"(^[\W]$)", "!", true},
      {R"(^[\W]$)", "\U0001F600", true},
      {R"(^[^\W]$)", "\u00e9", true},
      {R"(^[^\W]$)", "!", false},
      {R"(^[a\W]$)", "a", true},
      {R"(^[^a\W]$)", "a", false},
      {R"(^[^a\W]$)", "b", true},
      // Escaped brackets are not rewritten.
      {R"(^\\d$)", "\\d", true},
      {R"(^\\d\[&&\]$)", "\\d[&&]", true},
      {R"(^[\]\\]+$)", "]\\", true},
      {R"(^[]a]+$)", "]a", true},
      {R"(^[\[\]]$)", "[", true},
      {R"(^[[:alpha:]]+$)", "abc", true},
      {R"(^\p{Greek}\pL\x{41}\x41$)", "\u03b1bAA", true},
  };
  for (const SearchCase& c : cases) {
    Result<Regex> regex = compile_regex(c.pattern);
    ASSERT_TRUE(regex.ok()) << c.pattern << "\n" << regex.error();
    EXPECT_EQ(regex_search(**regex, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST(Regex, DefaultSettings) {
  const SearchCase cases[] = {
      // Unanchored search; anchors apply to the whole text only.
      {"get", "xx_get_yy", true},
      {"^get", "xx\nget", false},
      {"a$", "a\n", false},
      {"a.b", "a\nb", false},
      {"A", "a", false},
      {"(?i)A", "a", true},
      {"(?m)^b", "a\nb", true},
      {"^.$", "\u00e9", true},
      {"(?<word>ab)c", "abc", true},
      {"(?P<word>ab)c", "abc", true},
  };
  for (const SearchCase& c : cases) {
    Result<Regex> regex = compile_regex(c.pattern);
    ASSERT_TRUE(regex.ok()) << c.pattern << "\n" << regex.error();
    EXPECT_EQ(regex_search(**regex, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

// \b and \B put the boundary where the Unicode-aware \w changes, not where ASCII's does.
TEST(Regex, WordBoundariesFollowTheUnicodeWordCharacters) {
  const SearchCase cases[] = {
      {"^.\\b", "\u00e9", true},
      {"^.\\b", "\u0663", true},   // ARABIC-INDIC DIGIT THREE
      {"^.\\b", "-", false},
      {"^.\\b", "\u00b2", false},  // superscript two: no decimal digit
      {"\\b\u00e9", "\u00e9", true},
      {"\\b\u00e9", " \u00e9", true},
      {"\\b\u00e9", "x\u00e9", false},
      {"\u00e9\\b", "\u00e9a", false},
      {"\u00e9\\b", "\u00e9!", true},
      {"\u00e9\\B", "\u00e9a", true},
      {"a\\Bb", "ab", true},
      {"e\\b", "e\u0301", false},         // a combining mark is part of the word
      {"\\b\u203f", "a\u203f", false},   // so is connector punctuation
      {"\\b\U0001F600", "\U0001F600", false},
      {"x\\b\U0001F600", "x\U0001F600", true},
      {"^\\w+\\b$", "\u65e5\u672c\u8a9e", true},
      {"\\bget_\\w+\\b", "x = get_\u00e9t\u00e9(1)", true},
      {"\\bget\\b", "forget", false},
      {"(?i)\\b\u00c9T\u00c9\\b", "\u00e9t\u00e9", true},
      {"(?m)^\\bfoo$", "bar\nfoo\nbaz", true},
      {"^\\bfoo", "bar\nfoo", false},
      {"(?:\\b){3}x", "x", true},
      {"(?:\\b|-)+x", "-x", true},
      {"\\B", "", true},
      {"\\b", "", false},
      {"\\b", "\u00e9", true},
      // Characters the marked text reserves for itself stay ordinary in the subject.
      {"^.\\b", "\x17", false},
      {".\\bx", "\x17" "x", true},
      {"\\x17\\b", "\x17" "x", true},
      {"\\x{1}\\x{E}\\b", "\x01\x0e" "x", true},
      {"^[\\x00-\\x1f]+\\b", "\x01\x17\x1f" "a", true},
      {"^\\PL{2}\\b", "\x0e\x1f" "a", true},
      {"^[^a]\\b", "\x17" "a", true},
      {"\\b\\x17", "\x01\x17", false},
      {"\\b[\\x{0}-\\x{10FFFF}]{3}\\b", "a\x01" "b", true},
      {"^[\\x{18}]\\b", "\x17", false},
  };
  for (const SearchCase& c : cases) {
    Result<Regex> regex = compile_regex(c.pattern);
    ASSERT_TRUE(regex.ok()) << c.pattern << "\n" << regex.error();
    EXPECT_EQ(regex_search(**regex, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

// Random patterns around word boundaries, from a fixed seed: the given atoms, anchors and
// boundaries, alternations, groups, flags and repetitions, nested up to two deep.
std::vector<std::string> random_boundary_patterns(const std::vector<std::string>& atoms,
                                                  size_t count, unsigned seed) {
  const char* const assertions[] = {R"(\b)", R"(\B)", "^", "$", R"(\A)", R"(\z)", "(?m:^)", "(?m:$)"};
  const char* const repeats[] = {"*", "+", "?", "{2}", "{0,2}", "*?", "{1,}"};
  const char* const flags[] = {"(?m)", "(?i)", "(?s)", "(?U)"};
  std::mt19937 random(seed);
  auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
  std::function<std::string(int)> piece = [&](int depth) -> std::string {
    std::string out;
    switch (random() % 7) {
      case 0: case 1: out = pick(atoms); break;
      case 2: case 3: out = pick(assertions); break;
      case 4: out = depth < 2 ? "(?:" + piece(depth + 1) + "|" + piece(depth + 1) + ")" : pick(atoms); break;
      case 5: out = depth < 2 ? "(" + piece(depth + 1) + piece(depth + 1) + ")" : pick(assertions); break;
      default: out = depth < 2 ? pick(flags) + piece(depth + 1) : pick(atoms); break;
    }
    if (random() % 4 == 0) out = "(?:" + out + ")" + pick(repeats);
    return out;
  };
  std::vector<std::string> patterns = {R"(\b)", R"(\B)", R"(\b\w+\b)", R"(^\b$)", R"((?m)^\B$)",
                                       R"(\b(?:.|\B)*\b)"};
  while (patterns.size() < count) {
    std::string pattern;
    for (int n = 1 + random() % 4; n > 0; --n) pattern += piece(0);
    patterns.push_back(pattern + (random() % 2 ? R"(\b)" : R"(\B)"));
  }
  return patterns;
}

// Every text of up to four characters of a small ASCII alphabet, and a few that hold the
// characters the marked text reserves for itself.
std::vector<std::string> ascii_subjects() {
  std::vector<std::string> subjects = {""};
  const std::string alphabet = std::string("a1_ \n\x17");
  for (size_t begin = 0, length = 1; length <= 4; ++length) {
    size_t end = subjects.size();
    for (size_t k = begin; k < end; ++k)
      for (char c : alphabet) subjects.push_back(subjects[k] + c);
    begin = end;
  }
  for (std::string_view extra : {"\x01", "a\x01" "b", "\x01\x17_", "\x0e\x1f"})
    subjects.emplace_back(extra);
  return subjects;
}

// RE2 on its own, with its ASCII word boundaries and no rewrite of any kind.
RE2::Options plain_engine_options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// Over ASCII text the Unicode and the ASCII word characters agree, so the marked search must
// find exactly what RE2's own \b finds.
void expect_engine_agrees_on_ascii_text(const std::vector<std::string>& patterns) {
  std::vector<std::string> subjects = ascii_subjects();
  for (const std::string& pattern : patterns) {
    Result<Regex> regex = compile_regex(pattern);
    ASSERT_TRUE(regex.ok()) << pattern << "\n" << regex.error();
    ASSERT_NE((*regex)->marker_copies, 0u) << pattern;
    RE2 engine(translate_regex(pattern).pattern, plain_engine_options());
    ASSERT_TRUE(engine.ok()) << pattern;
    for (const std::string& subject : subjects) {
      ASSERT_EQ(regex_search(**regex, subject), RE2::PartialMatch(subject, engine))
          << "pattern " << pattern << " on \"" << subject << "\"";
    }
  }
}

// Over other text, the marked search must find what RE2 finds in the same text with every
// character replaced by an ASCII stand-in of its kind, for patterns of atoms that cannot tell
// a character from its stand-in.
void expect_engine_agrees_with_ascii_stand_ins(const std::vector<std::string>& patterns,
                                               unsigned seed) {
  const std::pair<std::string_view, char> characters[] = {
      {"\u00e9", 'a'}, {"\u0663", '1'},      // a letter, a decimal digit
      {"\u0301", '_'}, {"\u203f", '_'},      // a mark, connector punctuation: word, no letter
      {"\U0001F600", '-'}, {"\u3000", ' '},  // no word character, white space
      {"a", 'a'}, {"-", '-'}, {"\n", '\n'},
  };
  std::mt19937 random(seed);
  for (const std::string& pattern : patterns) {
    Result<Regex> regex = compile_regex(pattern);
    ASSERT_TRUE(regex.ok()) << pattern << "\n" << regex.error();
    RE2 engine(translate_regex(pattern).pattern, plain_engine_options());
    ASSERT_TRUE(engine.ok()) << pattern;
    for (int k = 0; k < 200; ++k) {
      std::string subject, stand_in;
      for (int n = random() % 7; n > 0; --n) {
        const auto& [text, ascii] = characters[random() % std::size(characters)];
        subject += text;
        stand_in += ascii;
      }
      ASSERT_EQ(regex_search(**regex, subject), RE2::PartialMatch(stand_in, engine))
          << "pattern " << pattern << " on \"" << subject << "\"";
    }
  }
}

// For every shape a pattern can take around its assertions.
TEST(Regex, WordBoundariesAgreeWithTheEngineOnAsciiText) {
  expect_engine_agrees_on_ascii_text(random_boundary_patterns(
      {"a", "1", "_", " ", R"(\n)", ".", R"(\w)", R"(\W)", R"(\d)", R"(\s)", "[a1]", "[^a]",
       "[^a-]", "[]a]", "[^]a]", R"(\x17)", R"([\x00-\x1f])", R"(\pL)", R"(\PL)", R"(\p{Cc})",
       "[[:^alpha:]]", "(?i:A)", "(?s:.)", R"(\x{1})", R"(a\.)"},
      160, 20240601));
}

TEST(Regex, WordBoundariesInOtherScriptsAgreeWithAsciiStandIns) {
  expect_engine_agrees_with_ascii_stand_ins(
      random_boundary_patterns({".", R"(\w)", R"(\W)", R"(\d)", R"(\D)", R"(\s)", R"(\S)",
                                R"(\pL)", R"(\PL)", R"([^\w])", R"(\p{Nd})"},
                               120, 7),
      11);
}

// Assertions with nothing consumed between them are searched as the one assertion they
// amount to: that must mean what the assertions mean one by one, as RE2 reads them.
TEST(Regex, RunsOfAssertionsKeepTheirMeaning) {
  const std::vector<std::string> runs = {
      R"(\b\b)", R"(\b\B)", R"(\B\b)", R"(\b{2})", R"(\B{3,})", R"(\b{0})", R"(\b{0,3})",
      R"(\b*)", R"(\b+?)", R"((?:\b|\B))", R"((?:\b\B|\b))", R"((?:\b\B)?)", R"((?:\b\B)+)",
      R"((?:\b|^)+)", R"((?:^\b|$\B){2})", R"((?m:^|\b))", R"((?m)(?:^|\b)$)", R"(\b(?m)$)",
      R"((\b)(?P<n>\B|\A))", R"((?:)\b(?:))", R"(\b(?i)\b)", R"(\B(?:(?:\b)|(?:\B$)))",
      R"(\z\b)", R"(\A\B)", R"((?:\b(?:\B|\b{2}))*\b)",
  };
  std::vector<std::string> patterns;
  for (const std::string& run : runs) {
    for (const char* shape :
         {"%s", R"(\pL%s)", R"(%s\pL)", R"(\w%s\W)", R"((?:\pL|%s)\d)", R"(\pL(?:%s|\d))"}) {
      std::string pattern = shape;
      pattern.replace(pattern.find("%s"), 2, run);
      patterns.push_back(pattern);
    }
  }
  expect_engine_agrees_on_ascii_text(patterns);
  expect_engine_agrees_with_ascii_stand_ins(patterns, 3);
}

// A run of repeated assertions costs no more than one: the marked text carries few copies and
// the program is that of the single assertion.
TEST(Regex, RepeatedAssertionsCostWhatOneDoes) {
  std::string ten_runs;
  for (int k = 0; k < 10; ++k) ten_runs += R"((?:\b{1000}))";
  const std::pair<std::string, std::string> cases[] = {
      {R"(\b{1000}x)", R"(\bx)"},
      {ten_runs, R"(\b)"},
      {ten_runs + "x", R"(\bx)"},
  };
  for (const auto& [pattern, single] : cases) {
    Result<Regex> regex = compile_regex(pattern);
    Result<Regex> one = compile_regex(single);
    ASSERT_TRUE(regex.ok() && one.ok()) << pattern;
    EXPECT_EQ((*regex)->marker_copies, (*one)->marker_copies) << pattern;
    EXPECT_LE((*regex)->marker_copies, 2u) << pattern;
    EXPECT_EQ((*regex)->program.ProgramSize(), (*one)->program.ProgramSize()) << pattern;
    for (std::string_view text : {"x", "ax", "-x", "\u00e9x", "", "a"})
      EXPECT_EQ(regex_search(**regex, text), regex_search(**one, text)) << pattern << " on " << text;
  }
}

// A pattern with word boundaries is searched over marked text or refused as too large,
// never searched with RE2's ASCII boundaries, whose meaning differs: its rewrite too
// large for RE2, or one whose marked text would need too many copies per gap.
TEST(Regex, PatternsTooLargeToMarkAreRefused) {
  const std::string too_large = "Compiled regex exceeds size limit of 10485760 bytes.";
  std::string word(400000, 'a');
  // A path through the empty x? meets 16 boundaries in one gap, then 17 (and one more copy
  // starts the match): 16 copies are the most.
  std::string most_copies = R"(\b(?:x?\b){14})";
  std::string too_many_copies = R"(\b(?:x?\b){15})";
  EXPECT_EQ(compile_error(too_many_copies),
            "regex parse error:\n    " + too_many_copies + "\n    " +
                std::string(too_many_copies.size(), '^') +
                "\nerror: a match could test more than 16 word assertions between two characters");
  EXPECT_EQ(compile_error(R"(\b)" + word + R"(\b)"), too_large);
  for (const std::string& pattern : {R"(\b)" + word + R"(\b)", too_many_copies}) {
    // RE2 takes it with its own boundaries.
    RE2 engine(translate_regex(pattern).pattern, regex_engine_options());
    EXPECT_TRUE(engine.ok()) << pattern.substr(0, 20);
  }
  Result<Regex> most = compile_regex(most_copies);
  ASSERT_TRUE(most.ok()) << most.error();
  EXPECT_EQ((*most)->marker_copies, 16u);
}

struct ErrorCase {
  std::string pattern;
  std::string error;
};

const std::string kLookAround = "look-around, including look-ahead and look-behind, is not supported";

TEST(Regex, SyntaxErrorsPointAtTheFault) {
  const ErrorCase cases[] = {
      {"(", "regex parse error:\n    (\n    ^\nerror: missing )"},
      {"ab(cd(e)", "regex parse error:\n    ab(cd(e)\n      ^\nerror: missing )"},
      {"a)b", "regex parse error:\n    a)b\n     ^\nerror: unexpected )"},
      {R"(x\qy)", "regex parse error:\n    x\\qy\n     ^^\nerror: invalid escape sequence"},
      // The first \q is escaped text; the error is the second one.
      {R"(\\q\q)", "regex parse error:\n    \\\\q\\q\n       ^^\nerror: invalid escape sequence"},
      // Rewritten constructs before the fault do not shift the carets.
      {R"(\d\w\q)", "regex parse error:\n    \\d\\w\\q\n        ^^\nerror: invalid escape sequence"},
      // Columns count characters, not bytes.
      {"\u00e9\u00e9)", "regex parse error:\n    \u00e9\u00e9)\n      ^\nerror: unexpected )"},
      {"*a", "regex parse error:\n    *a\n    ^\nerror: no argument for repetition operator"},
      {"[a", "regex parse error:\n    [a\n    ^^\nerror: missing ]"},
      {"[z-a]", "regex parse error:\n    [z-a]\n     ^^^\nerror: invalid character class range"},
      // An earlier valid copy of the faulty fragment is passed over.
      {"z-a[z-a]", "regex parse error:\n    z-a[z-a]\n        ^^^\nerror: invalid character class range"},
      {"a{2,1}", "regex parse error:\n    a{2,1}\n     ^^^^^\nerror: invalid repetition size"},
      {"ab\\", "regex parse error:\n    ab\\\n      ^\nerror: trailing \\"},
      {R"(\p{Nope})", "regex parse error:\n    \\p{Nope}\n    ^^^^^^^^\nerror: Unicode property not found"},
      // Look-around and backreferences are refused.
      {"(?=a)", "regex parse error:\n    (?=a)\n    ^^^\nerror: " + kLookAround},
      {"(?!a)", "regex parse error:\n    (?!a)\n    ^^^\nerror: " + kLookAround},
      {"x(?<=a)", "regex parse error:\n    x(?<=a)\n     ^^^^\nerror: " + kLookAround},
      {"(?<!a)", "regex parse error:\n    (?<!a)\n    ^^^^\nerror: " + kLookAround},
      {R"((a)\1)", "regex parse error:\n    (a)\\1\n       ^^\nerror: backreferences are not supported"},
      // RE2 alone would read these as octal characters.
      {R"((a)\12)", "regex parse error:\n    (a)\\12\n       ^^\nerror: backreferences are not supported"},
      {R"([\12])", "regex parse error:\n    [\\12]\n     ^^\nerror: backreferences are not supported"},
      {R"(a\0)", "regex parse error:\n    a\\0\n     ^^\nerror: octal escapes are not supported"},
      {"(?P=n)", "regex parse error:\n    (?P=n)\n    ^^^^\nerror: backreferences are not supported"},
      // A rewritten group name is reported in the user's spelling.
      {"(?<>a)(?<>b)", "regex parse error:\n    (?<>a)(?<>b)\n    ^^^^\nerror: invalid named capture group"},
      {"(?<a", "regex parse error:\n    (?<a\n    ^^^^\nerror: invalid named capture group"},
      {"(?<n>a)(?P<n>b)",
       "regex parse error:\n    (?<n>a)(?P<n>b)\n           ^^^^^^\nerror: duplicate capture group name"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(compile_error(c.pattern), c.error) << c.pattern;
}

TEST(Regex, ClassCharactersThatAreNoSetOperation) {
  for (std::string_view pattern : {"[&]", "[a-]", "[-a]", "[~a&b]", R"([a\&\&b])", R"([a\-\-b])",
                                   "a&&b--c~~d", "[[:digit:]-]", R"(\[\[a&&b\]\])"}) {
    EXPECT_EQ(compile_error(pattern), "compiled") << pattern;
  }
}

std::string nested_groups(size_t depth) {
  return std::string(depth, '(') + "a" + std::string(depth, ')');
}

TEST(Regex, NestingLimit) {
  EXPECT_EQ(compile_error(nested_groups(kRegexNestLimit)), "compiled");
  std::string pattern = nested_groups(kRegexNestLimit + 1);
  std::string error = compile_error(pattern);
  EXPECT_EQ(error, "regex parse error:\n    " + pattern + "\n    " +
                       std::string(kRegexNestLimit, ' ') +
                       "^\nerror: exceeds the nesting limit of 250");
  // Siblings do not add up.
  std::string siblings;
  for (size_t i = 0; i < 2 * kRegexNestLimit; ++i) siblings += "(a)";
  EXPECT_EQ(compile_error(siblings), "compiled");
}

TEST(Regex, SizeLimit) {
  EXPECT_EQ(compile_error(R"(\pL{1000})"), "Compiled regex exceeds size limit of 10485760 bytes.");
  // Larger than the engine's own default budget, within the limit.
  EXPECT_EQ(compile_error(R"(\pL{600})"), "compiled");
}

// RE2 joins a run of literal characters into one node of its parse tree, so a long literal
// text is judged by the size of its program alone, as RE2 judges it.
TEST(Regex, LongLiteralTextsAreTakenAsTheEngineTakesThem) {
  std::string word(1000000, 'a');
  RE2 engine(word, regex_engine_options());
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(compile_error(word), "compiled");
}

// RE2 writes a line to standard error for every node it leaves unwalked in a pattern past
// its walking budget. Such patterns are judged before RE2 walks them, with the messages RE2
// would end with: too large, or the syntax error of one that does not parse.
TEST(Regex, PatternsPastTheEnginesWalkingBudgetWriteNothing) {
  std::string dots(999983, '.');
  const std::string too_large = "Compiled regex exceeds size limit of 10485760 bytes.";
  const std::pair<std::string, std::string> cases[] = {
      {dots + ".", too_large},
      // RE2 gives up on this while parsing, where it would say "invalid repetition size".
      {"(?:" + dots + "){2}", too_large},
      {"a{2,1}" + dots,
       "regex parse error:\n    a{2,1}" + dots + "\n     ^^^^^\nerror: invalid repetition size"},
  };
  for (const auto& [pattern, error] : cases) {
    ::testing::internal::CaptureStderr();
    std::string result = compile_error(pattern);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "") << pattern.substr(0, 20);
    EXPECT_EQ(result, error) << pattern.substr(0, 20);
  }
}

TEST(Regex, EscapedTextMatchesItself) {
  for (std::string text : {std::string("a.b*c"), std::string("[x&&y]--\\d\\1"),
                           std::string("(?<n>)"), std::string("\u00e9 $^|"), std::string("a\0b", 3)}) {
    Result<Regex> regex = compile_regex("^" + escape_regex(text) + "$");
    ASSERT_TRUE(regex.ok()) << text << "\n" << regex.error();
    EXPECT_TRUE(regex_search(**regex, text)) << text;
  }
}

TEST(Regex, ParseErrorLayout) {
  EXPECT_EQ(regex_parse_error("abc", 3, 3, "oops"), "regex parse error:\n    abc\n       ^\nerror: oops");
  EXPECT_EQ(regex_parse_error("", 0, 0, "oops"), "regex parse error:\n    \n    ^\nerror: oops");
}

}  // namespace
}  // namespace vorkel
