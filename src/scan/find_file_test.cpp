/*
 * Checks that find_in_file reports a failed parser creation ahead of any read error, even when the
 * file is missing, then reports read failures with the OS message or the UTF-8 check, and finally
 * matches a good file without a cache.
 */
#include "scan/find_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/content_hash.h"
#include "match_testing.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using match_testing::query_of;

TEST(FindInFile, FileErrors) {
  test_files::TempDir temp;
  temp.write("bad.py", "x = '\xff'\n");
  temp.write("good.py", "print(1)\n");
  Query query = query_of("call:print");
  RuleInfo info;
  // With a null cache and a null results key, the cache branch is never taken, so every file is
  // matched.
  FindContext context{nullptr, nullptr, &query, &info};
  struct Case {
    std::string name;
    bool parser_made;
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"parser creation failed", false, "good.py", "failed to load Python grammar: broken"},
      {"parser creation failed, file missing", false, "missing.py",
       "failed to load Python grammar: broken"},
      {"missing file", true, "missing.py",
       "could not read " + (temp / "missing.py") + ": No such file or directory (os error 2)"},
      {"not UTF-8", true, "bad.py",
       "could not read " + (temp / "bad.py") + ": stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    // A parser Result built with fail() makes the first two cases end with that error before the
    // file is opened.
    Result<PythonParser> parser =
        c.parser_made ? new_python_parser() : Result<PythonParser>(fail("failed to load Python grammar: broken"));
    Result<FindFileResult> result = find_in_file(context, parser, temp / c.file);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  Result<PythonParser> parser = new_python_parser();
  Result<FindFileResult> result = find_in_file(context, parser, temp / "good.py");
  ASSERT_TRUE(result.ok()) << result.error();
  // Without a loaded cache the file key stays empty.
  EXPECT_EQ(result->file_key, "");  // no cache loaded
  // The hash is taken over the exact bytes that were written.
  EXPECT_EQ(result->hash, content_hash("print(1)\n"));
  // "call:print" finds the single print call.
  EXPECT_EQ(result->findings.size(), 1u);
}

}  // namespace
}  // namespace vorkel
