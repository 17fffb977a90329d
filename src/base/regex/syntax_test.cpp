// The common regex syntax, one table per part of it: each case a pattern and a text that it
// must match or not, or the error the pattern must give.

#include "base/regex/syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/regex/regex.h"

namespace vorkel {
namespace {

// One row of a table: the pattern is compiled once per case, and the text is searched only when
// compiling succeeds, so error rows leave the text empty.
struct Case {
  std::string pattern;
  // Searched, not matched whole: rows add ^ and $ where the entire text must match.
  std::string text;
  // "match", "no match", or the description of the error after "error: ".
  std::string outcome;
};

const std::string kMatch = "match";
const std::string kNoMatch = "no match";
// The whole error description for a pattern over the size limit, compared like any other
// description, so it must agree word for word with what compile_regex reports.
const std::string kTooLarge = "Compiled regex exceeds size limit of 10485760 bytes.";

// Checks every row without stopping at the first mismatch, since EXPECT_EQ does not end the test;
// each failure names the row's pattern and text.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Result<Regex> regex = compile_regex(c.pattern);
    std::string outcome;
    if (!regex.ok()) {
      // A failed compile gives a multi-line text; only what follows its last "\nerror: " is
      // compared, so the caret layout above it does not affect the rows. Without such a line the
      // whole text is compared.
      size_t at = regex.error().rfind("\nerror: ");
      // 8 is the length of "\nerror: ", so the substring starts right after the space.
      outcome = at == std::string::npos ? regex.error() : regex.error().substr(at + 8);
    } else {
      // Rows rely on a match anywhere in the text, as \<a on "-a" shows.
      outcome = regex_search(**regex, c.text) ? kMatch : kNoMatch;
    }
    EXPECT_EQ(outcome, c.outcome) << "pattern " << c.pattern << " on \"" << c.text << "\"";
  }
}

// Builds long inputs for the count rows: times("ab", 3) is "ababab", and a count of 0 gives an
// empty string.
std::string times(std::string_view text, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) out += text;
  return out;
}

// Word characters are Alphabetic, Mark, Decimal_Number, Connector_Punctuation and
// Join_Control, for \w and for the boundaries alike.
TEST(RegexSyntax, WordCharacters) {
  // The negated forms \W, [\W] and [^\w] are tried on characters \w takes, so the complement must
  // come from the same set inside and outside brackets.
  expect_cases({
      {R"(^\w$)", "\u2160", kMatch},      // ROMAN NUMERAL ONE, a letter number
      {R"(^\w$)", "\u3007", kMatch},      // IDEOGRAPHIC NUMBER ZERO
      {R"(^\w$)", "\u16ee", kMatch},      // RUNIC ARLAUG SYMBOL
      {R"(^\w$)", "\u24b6", kMatch},      // CIRCLED LATIN CAPITAL LETTER A
      {R"(^\w$)", "\u200c", kMatch},      // ZERO WIDTH NON-JOINER
      {R"(^\w$)", "\u200d", kMatch},      // ZERO WIDTH JOINER
      {R"(^\w$)", "\u00bd", kNoMatch},    // VULGAR FRACTION ONE HALF, no letter
      {R"(^\W$)", "\u2160", kNoMatch},
      {R"(^[\W]$)", "\u200d", kNoMatch},
      {R"(^[^\w]$)", "\u24b6", kNoMatch},
      {R"(^\W$)", "\U0001F468", kMatch},
      {R"(x\b)", "x\u2160", kNoMatch},
      {R"(x\B)", "x\u24b6", kMatch},
      // A joiner between letters is inside the word; between emoji, which are no word
      // characters, it is a word of its own.
      {R"(a\Bb)", "a\u200db", kNoMatch},
      {R"(^a.\Bb$)", "a\u200db", kMatch},
      {R"(^\W\b.\b\W$)", "\U0001F468\u200d\U0001F469", kMatch},
  });
}

// U+0378 has no character assigned, yet \pC, its long name Other and Cn all take it while \PC
// refuses it; a control such as U+0007 is Other too, a letter is not.
TEST(RegexSyntax, OtherIncludesUnassigned) {
  expect_cases({
      {R"(^\pC$)", "\u0378", kMatch},
      {R"(^\p{C}$)", "\u0378", kMatch},
      {R"(^\p{Other}$)", "\u0378", kMatch},
      {R"(^\p{Cn}$)", "\u0378", kMatch},
      {R"(^\PC$)", "\u0378", kNoMatch},
      {R"(^\pC$)", "\u0007", kMatch},
      {R"(^\pC$)", "a", kNoMatch},
  });
}

// Spaces around the numbers of a count are skipped even outside verbose mode, and any White_Space
// counts. {2, } still means at least two. A space between two numbers, a missing }, a missing
// minimum or a count with nothing before it each give the error shown.
TEST(RegexSyntax, SpacesInsideCountedRepetitions) {
  expect_cases({
      {"^a{ 2}$", "aa", kMatch},
      {"^a{2, 3}$", "aaa", kMatch},
      {"^a{2 ,3}$", "aa", kMatch},
      {"^a{ 2 , 3 }$", "aaaa", kNoMatch},
      {"^a{2, }$", "aaaa", kMatch},
      {"^a{\u30002}$", "aa", kMatch},  // any White_Space
      {"a{2 3}", "", "unclosed counted repetition"},
      {"a{2", "", "unclosed counted repetition"},
      {"a{,3}", "", "invalid repetition size"},
      {"a{x}", "", "invalid repetition size"},
      {"{2}", "", "no argument for repetition operator"},
  });
}

// Names match regardless of case, spaces and underscores, and a bare name can be a category, a
// script, a binary property or an Is-prefixed script. A bare \p{sc} resolves to the category
// Currency_Symbol. Script (sc) and Script_Extensions (scx) differ on inherited marks, as the
// U+0342 rows show. An unknown property name and an unknown value give different errors.
TEST(RegexSyntax, UnicodePropertyNames) {
  expect_cases({
      {R"(^\p{L}$)", "\u00e9", kMatch},
      {R"(^\p{Letter}$)", "\u00e9", kMatch},
      {R"(^\p{Uppercase_Letter}$)", "A", kMatch},
      {R"(^\p{Uppercase_Letter}$)", "a", kNoMatch},
      {R"(^\p{uppercase letter}$)", "A", kMatch},
      {R"(^\p{Lu}$)", "\u00c9", kMatch},
      {R"(^\p{Greek}$)", "\u03b1", kMatch},
      {R"(^\p{greek}$)", "\u03b1", kMatch},
      {R"(^\p{Grek}$)", "\u03b1", kMatch},
      {R"(^\p{IsGreek}$)", "\u03b1", kMatch},
      {R"(^\p{Latn}$)", "a", kMatch},
      {R"(^\p{Latn}$)", "\u03b1", kNoMatch},
      {R"(^\p{gc=L}$)", "a", kMatch},
      {R"(^\p{general_category=Lu}$)", "a", kNoMatch},
      {R"(^\p{sc=Greek}$)", "\u03b1", kMatch},
      {R"(^\p{script:Grek}$)", "\u03b1", kMatch},
      // U+0342 COMBINING GREEK PERISPOMENI: Inherited script, Greek among its extensions.
      {R"(^\p{sc=Grek}$)", "\u0342", kNoMatch},
      {R"(^\p{scx=Grek}$)", "\u0342", kMatch},
      {R"(^\p{sc!=Grek}$)", "a", kMatch},
      {R"(^\p{Alphabetic}$)", "\u2160", kMatch},
      {R"(^\p{White_Space}$)", "\u3000", kMatch},
      {R"(^\p{Emoji}$)", "\U0001F600", kMatch},
      {R"(^\p{Any}$)", "\u0378", kMatch},
      {R"(^\p{ASCII}$)", "\u007f", kMatch},
      {R"(^\p{ASCII}$)", "\u0080", kNoMatch},
      {R"(^\p{Assigned}$)", "\u0378", kNoMatch},
      {R"(^\p{Assigned}$)", "a", kMatch},
      {R"(^\P{Assigned}$)", "\u0378", kMatch},
      {R"(^\pN$)", "\u2160", kMatch},
      {R"(^\p{sc}$)", "$", kMatch},  // Currency_Symbol, not the Script property
      {R"(^\p{Age=V1_1}$)", "a", kMatch},
      {R"(^\p{Age=6.0}$)", "\U0001F600", kNoMatch},
      {R"(^\p{wb=ALetter}$)", "a", kMatch},
      {R"(\p{Greekish})", "", "Unicode property not found"},
      {R"(\p{Latf})", "", "Unicode property not found"},  // a script code without characters
      {R"(\p{alnum})", "", "Unicode property not found"},
      {R"(\p{sc=Nope})", "", "Unicode property value not found"},
      {R"(\p{Nope=Grek})", "", "Unicode property not found"},
      {R"(\p{Greek)", "", "missing closing } of a Unicode property"},
  });
}

TEST(RegexSyntax, UnicodeEscapes) {
  expect_cases({
      {R"(^\u0041$)", "A", kMatch},
      {R"(^\U0001F600$)", "\U0001F600", kMatch},
      {R"(^\u{1F600}$)", "\U0001F600", kMatch},
      {R"(^\U{1F600}$)", "\U0001F600", kMatch},
      {R"(^\x{0000041}$)", "A", kMatch},
      {R"(^[\u0041-\u{43}]+$)", "ABC", kMatch},
      {R"(\u004)", "", "invalid escape sequence"},
      {R"(\u004g)", "", "invalid escape sequence"},
      {R"(\u{})", "", "invalid escape sequence"},
      {R"(\u{110000})", "", "invalid escape sequence"},
      {R"(\u{D800})", "", "invalid escape sequence"},
      {R"(\x{41)", "", "invalid escape sequence"},
  });
}

// Under (?x), white space is dropped and # starts a comment up to the line feed, even between the
// digits of a count: { 1 0 } reads as ten. An escaped space or #, and \x20, stay literal. On a
// group the flag holds only inside it, so the space of "c d" after the group must match.
TEST(RegexSyntax, VerboseMode) {
  expect_cases({
      {"(?x)a b", "ab", kMatch},
      {"(?x)a b", "a b", kNoMatch},
      {"(?x)a # a comment\nb", "ab", kMatch},
      {"(?x)a\\ b", "a b", kMatch},
      {"(?x)a\\#b", "a#b", kMatch},
      {"(?x)a [b c]", "a ", kNoMatch},  // white space is ignored inside classes too
      {"(?x)^a{ 1 0 }$", "aaaaaaaaaa", kMatch},
      {"(?x: a b )c d", "abc d", kMatch},
      {"(?x)a *", "aaa", kMatch},
      {"(?x)a\\x20b", "a b", kMatch},
  });
}

// Without u, \w, \d, \s and \b are ASCII only and (?i) folds ASCII only, so k never reaches
// U+212A; a literal é still matches its own bytes. Anything that could match a byte outside UTF-8,
// such as ., negated classes, \xFF, \W, [[:^alpha:]] and \B, is refused, and \pL needs Unicode
// mode outright.
TEST(RegexSyntax, UnicodeModeOff) {
  expect_cases({
      {R"((?-u:\b)x)", "\u00e9x", kMatch},  // ASCII: \u00e9 is no word character
      {R"(\bx)", "\u00e9x", kNoMatch},
      {R"(^(?-u:\w)$)", "\u00e9", kNoMatch},
      {R"(^(?-u:\d)$)", "\u0663", kNoMatch},
      {R"(^(?-u:\s)$)", "\u3000", kNoMatch},
      {R"(^(?-u:\s)$)", "\u000b", kMatch},
      {R"(^(?-u:[[:alpha:]])$)", "a", kMatch},
      {R"(^(?-u:[^\W])$)", "a", kMatch},
      {R"(^(?i-u:k)$)", "\u212a", kNoMatch},  // ASCII case folding only
      {R"(^(?i-u:k)$)", "K", kMatch},
      {R"(^(?i)k$)", "\u212a", kMatch},
      {R"(^(?-u)\u00e9$)", "\u00e9", kMatch},
      {"^(?i-u)\u00e9$", "\u00c9", kNoMatch},
      {"^(?i-u)\u00e9$", "\u00e9", kMatch},
      {R"(^(?-u)\x{e9}$)", "\u00e9", kMatch},
      {R"(^(?-u)(?u)\w$)", "\u00e9", kMatch},
      {R"((?-u).)", "", "pattern can match invalid UTF-8"},
      {R"((?-u)[^a])", "", "pattern can match invalid UTF-8"},
      {R"((?-u)\xFF)", "", "pattern can match invalid UTF-8"},
      {R"((?-u)\W)", "", "pattern can match invalid UTF-8"},
      {R"((?-u)[[:^alpha:]])", "", "pattern can match invalid UTF-8"},
      {R"((?-u:\B))", "", "pattern can match invalid UTF-8"},
      {R"((?-u)\pL)", "", "Unicode not allowed here"},
      {R"(\C)", "", "invalid escape sequence"},
  });
}

// Each repetition applies to everything before it: a{2}{3} needs exactly six a, and a?{2} at most
// two. A ? after a repetition makes it lazy, so (?:ab)+?+ is a lazy + repeated by +. A repetition
// right after a flag group or an empty alternative has no argument.
TEST(RegexSyntax, StackedRepetitions) {
  expect_cases({
      {"^a**$", "aaa", kMatch},
      {"^a+*$", "", kMatch},
      {"^a{2}{3}$", times("a", 6), kMatch},
      {"^a{2}{3}$", times("a", 5), kNoMatch},
      {"^(?:ab)+?+$", "abab", kMatch},
      {"^a??$", "a", kMatch},
      {"^a?{2}$", "aa", kMatch},
      {"^a?{2}$", "aaa", kNoMatch},
      {"(?i)*", "", "no argument for repetition operator"},
      {"a|*", "", "no argument for repetition operator"},
  });
}

// Counts above RE2's limit of 1000 are split into pieces with the same matches: a{1001} takes
// exactly 1001 letters, nested counts multiply (100 × 11 = 1100), and (?:a{2,50}){1,30} spans 2 to
// 1500 letters. Word boundaries inside a split repetition still hold. A count of two million, or a
// product of a billion, fails on size; a count too large to read is an invalid size.
TEST(RegexSyntax, CountsAboveTheEnginesLimit) {
  expect_cases({
      {"^a{1001}$", times("a", 1001), kMatch},
      {"^a{1001}$", times("a", 1000), kNoMatch},
      {"^(a{100}){11}$", times("a", 1100), kMatch},
      {"^(a{100}){11}$", times("a", 1099), kNoMatch},
      {"^(?:a{2,50}){1,30}$", times("a", 1500), kMatch},
      {"^(?:a{2,50}){1,30}$", times("a", 1501), kNoMatch},
      {"^(?:a{2,50}){1,30}$", "a", kNoMatch},
      {"^a{1001,}$", times("a", 1500), kMatch},
      {"^a{1001,}$", times("a", 1000), kNoMatch},
      {"^a{0,2500}$", times("a", 2500), kMatch},
      {"^a{0,2500}$", times("a", 2501), kNoMatch},
      {"^(?:ab){1001}$", times("ab", 1001), kMatch},
      {R"(^\b{5000}a)", "a", kMatch},
      {R"(^(?:\bx\b-){0,1500}$)", "x-x-", kMatch},
      {R"(^(?:\bx\b-){0,1500}$)", "x-xx-", kNoMatch},
      {"a{2000000}", "", kTooLarge},
      {"(?:a{1000}){1000}{1000}", "", kTooLarge},
      {"a{4294967296}", "", "invalid repetition size"},
  });
}

// && intersects, -- subtracts and ~~ keeps what is in exactly one side, and classes nest.
// [a-g~~b-h] leaves {a, h}, so "ah" matches and c does not; [a-c&&b-d--c] is {b, c} minus c,
// leaving b. [[:foo:]] names no POSIX set and so reads as a nested class. A Perl class cannot
// bound a range.
TEST(RegexSyntax, ClassSetOperationsAndNestedClasses) {
  expect_cases({
      {"^[a-z&&[^aeiou]]$", "b", kMatch},
      {"^[a-z&&[^aeiou]]$", "a", kNoMatch},
      {"^[a-z--c]$", "c", kNoMatch},
      {"^[a-z--c]$", "d", kMatch},
      {R"(^[\w~~\d]$)", "a", kMatch},
      {R"(^[\w~~\d]$)", "1", kNoMatch},
      {"^[a-g~~b-h]+$", "ah", kMatch},
      {"^[a-g~~b-h]$", "c", kNoMatch},
      {"^[a[bc]]$", "c", kMatch},
      {"^[[:alpha:][0-9]]$", "5", kMatch},
      {"^[[:foo:]]$", ":", kMatch},  // the nested class of ':', 'f' and 'o'
      {"^[[:foo:]]$", "f", kMatch},
      {"^[[:foo:]]$", "x", kNoMatch},
      {"^[^[a]]$", "a", kNoMatch},
      {"^[a&&b]", "a", kNoMatch},
      // Operations apply from left to right, after unions; negation applies last.
      {R"(^[\pL--\p{Greek}&&\p{Lu}]$)", "A", kMatch},
      {R"(^[\pL--\p{Greek}&&\p{Lu}]$)", "\u0391", kNoMatch},
      {"^[^a-z&&b]$", "c", kMatch},
      {"^[^a-z&&b]$", "b", kNoMatch},
      // Each operand is closed under case folding before the operation and the negation.
      {"(?i)^[a-z--c]$", "c", kNoMatch},
      {"(?i)^[a-z--c]$", "C", kNoMatch},
      {"(?i)^[a-z--c]$", "D", kMatch},
      {"(?i)^[^a]$", "A", kNoMatch},
      {R"((?i)^\P{Lu}$)", "a", kNoMatch},
      {"^[a-c&&b-d--c]$", "b", kMatch},
      {"[a-z&&", "", "missing ]"},
      {"[[a]", "", "missing ]"},
      {R"([\d-z])", "", "invalid character class range"},
      {"(?=a)", "", "look-around, including look-ahead and look-behind, is not supported"},
      {"(?<!a)b", "", "look-around, including look-ahead and look-behind, is not supported"},
      {R"((a)\1)", "", "backreferences are not supported"},
  });
}

// What agreed with the reference before: case folding, anchors at the ends, `.` without a
// line feed.
TEST(RegexSyntax, CaseFoldingAndAnchors) {
  expect_cases({
      {"(?i)^\u00df$", "\u1e9e", kMatch},
      {"(?i)^s$", "\u017f", kMatch},
      {"(?i)^k$", "\u212a", kMatch},
      {"(?i)^\u03c3$", "\u03c2", kMatch},
      {"(?i)^\u03c3$", "\u03a3", kMatch},
      {"(?i)^i$", "\u0130", kNoMatch},
      {"(?i)^\u0131$", "I", kNoMatch},
      {"(?i)^[k]$", "\u212a", kMatch},
      {R"((?i)^\p{Ll}$)", "A", kMatch},
      {"^a$", "a\n", kNoMatch},
      {"(?m)^a$", "b\na\n", kMatch},
      {"^.$", "\n", kNoMatch},
      {"(?s)^.$", "\n", kMatch},
      {"(?R)^.$", "\r", kNoMatch},
      {"(?mR)^a", "", "line anchors in CRLF mode are not supported"},
  });
}

// \< and \> are a word's start and end, like \b{start} and \b{end}. The half forms check one side:
// start-half needs no word character before it and end-half none after it, so after - the latter
// fails before x. \b{2} repeats \b twice rather than naming a boundary.
TEST(RegexSyntax, WordStartAndEnd) {
  expect_cases({
      {R"(\<a)", "ba", kNoMatch},
      {R"(\<a)", "-a", kMatch},
      {R"(a\>)", "ab", kNoMatch},
      {R"(a\>)", "a", kMatch},
      {R"(\b{start}\u00e9)", "x\u00e9", kNoMatch},
      {R"(\b{end}-)", "x-", kMatch},
      {R"(^-\b{start-half})", "--", kMatch},
      {R"(^-\b{end-half})", "-x", kNoMatch},
      {R"((?-u:\<)x)", "\u00e9x", kMatch},
      {R"(^\b{2}a)", "a", kMatch},  // braces around a count repeat \b
      {R"(\b{middle})", "", "unrecognized word boundary"},
  });
}

// Group names may hold dots and brackets after the first character, and non-ASCII letters, but may
// not start with a digit. Flags of (?i:...) end with the group, while (?-i) turns i off for the
// rest. A repeated flag, a - with no flag after it, empty flags, an unknown flag and a missing )
// each have their own error.
TEST(RegexSyntax, GroupsAndFlags) {
  expect_cases({
      {"^(?<name.1[x]>a)$", "a", kMatch},
      {"^(?P<\u00e9t\u00e9>a)$", "a", kMatch},
      {"^(?i:A)b$", "aB", kNoMatch},
      {"^(?i)a(?-i)b$", "Ab", kMatch},
      {"(?<1a>x)", "", "invalid named capture group"},
      {"(?ii)", "", "duplicate flag"},
      {"(?i-)", "", "flag negation without any flags"},
      {"(?)", "", "missing flags"},
      {"(?z)", "", "unrecognized flag"},
      {"(?i", "", "missing )"},
  });
}

}  // namespace
}  // namespace vorkel
