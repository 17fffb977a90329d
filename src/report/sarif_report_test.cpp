/*
 * Tests the SARIF report through write_report. Whole runs are compared byte for byte as printed,
 * and single fields are checked by parsing the printed text back as JSON. Helpers build findings
 * with fixed unprinted fields, print them against a chosen PATH root and pick out the one result
 * or its artifact address. Cases cover an empty run, find and check runs, rule ordering and
 * indexing, the artifact base chosen from the root, address encoding, fingerprints, levels, region
 * width and encoding failure. Several cases build files, directories and links in a temporary
 * directory or change the working directory, because the artifact base depends on what the root
 * names on disk.
 */
#include "report/sarif_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "base/content_hash.h"
#include "base/json_text.h"
#include "finding_testing.h"
#include "report/report.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::ScopedChdir;
using test_files::TempDir;

// The byte range and captures are never written.
const finding_testing::Unprinted kUnprinted = {40, 57, {{"x", "y"}}};

// Same argument order as findings take elsewhere: path, line, column, text, then optional rule id,
// message and severity.
template <typename... Args>
Finding make(Args&&... args) {
  return finding_testing::make_finding(kUnprinted, std::forward<Args>(args)...);
}

// The report as the driver prints it.
std::string sarif(const std::vector<Finding>& findings, const std::string& root) {
  std::ostringstream out;
  // The version appears only as the driver's version; root decides the base that artifact
  // addresses are made relative to.
  Status status = write_report(out, OutputFormat::Sarif, findings, root, "0.3.0");
  EXPECT_TRUE(status.ok()) << status.error();
  return out.str();
}

// The log as the driver prints it, read back.
JsonValue sarif_log(const std::vector<Finding>& findings, const std::string& root) {
  // Parsing the printed text rather than building the document directly also checks that the
  // output is valid JSON.
  return JsonValue::parse(sarif(findings, root));
}

// The one result of a log of one finding.
JsonValue only_result(const Finding& finding, const std::string& root) {
  // Index 0 of both arrays: the log always holds exactly one run, and one finding gives one
  // result.
  return sarif_log({finding}, root)["runs"][0]["results"][0];
}

// The address of a finding at `path` in a log against `root`.
std::string artifact_uri(const std::string& path, const std::string& root) {
  JsonValue result = only_result(make(path, 1, 1, "x"), root);
  return result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
}

// Fingerprints below were computed independently of the system's own hash code, over the
// rule key, address, line and text joined by NULs.

TEST(SarifReport, EmptyRun) {
  // With no findings the run still has empty results and rules arrays. Keys come out in byte
  // order, so "$schema" leads and "version" is last at both levels.
  EXPECT_EQ(sarif({}, "."), R"json({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "results": [],
      "tool": {
        "driver": {
          "name": "vorkel",
          "rules": [],
          "version": "0.3.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)json");
}

// `find` findings from PATH "." (as discovered: "./" in front). The first two sit on one
// line with the same text and differ only in column, so they share a fingerprint; the third
// has six characters in nine bytes.
TEST(SarifReport, FindRun) {
  // PATH "." exists as a directory and is therefore its own base, so the leading "./" is stripped.
  // The 17-character text gives end columns 5+17=22 and 30+17=47; the third text's six characters
  // give 9+6=15.
  std::vector<Finding> findings = {
      make("./pkg/mod.py", 3, 5, "requests.get(url)"),
      make("./pkg/mod.py", 3, 30, "requests.get(url)"),
      make("./main.py", 12, 9, "g\xc3\xa9t(\xe2\x82\xac)"),
  };
  // None of these findings has a rule id, so all three share the one "vorkel/find" descriptor at
  // ruleIndex 0, with the default message and level warning.
  EXPECT_EQ(sarif(findings, "."), R"json({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "results": [
        {
          "level": "warning",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "pkg/mod.py"
                },
                "region": {
                  "endColumn": 22,
                  "endLine": 3,
                  "snippet": {
                    "text": "requests.get(url)"
                  },
                  "startColumn": 5,
                  "startLine": 3
                }
              }
            }
          ],
          "message": {
            "text": "Structural query matched"
          },
          "partialFingerprints": {
            "vorkel/v1": "52577cc0e9bbf2e183c4c43b6a4de294"
          },
          "ruleId": "vorkel/find",
          "ruleIndex": 0
        },
        {
          "level": "warning",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "pkg/mod.py"
                },
                "region": {
                  "endColumn": 47,
                  "endLine": 3,
                  "snippet": {
                    "text": "requests.get(url)"
                  },
                  "startColumn": 30,
                  "startLine": 3
                }
              }
            }
          ],
          "message": {
            "text": "Structural query matched"
          },
          "partialFingerprints": {
            "vorkel/v1": "52577cc0e9bbf2e183c4c43b6a4de294"
          },
          "ruleId": "vorkel/find",
          "ruleIndex": 0
        },
        {
          "level": "warning",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "main.py"
                },
                "region": {
                  "endColumn": 15,
                  "endLine": 12,
                  "snippet": {
                    "text": "gét(€)"
                  },
                  "startColumn": 9,
                  "startLine": 12
                }
              }
            }
          ],
          "message": {
            "text": "Structural query matched"
          },
          "partialFingerprints": {
            "vorkel/v1": "dfc391e1e4901f9d830b1ac69caeabdc"
          },
          "ruleId": "vorkel/find",
          "ruleIndex": 0
        }
      ],
      "tool": {
        "driver": {
          "name": "vorkel",
          "rules": [
            {
              "defaultConfiguration": {
                "level": "warning"
              },
              "id": "vorkel/find",
              "shortDescription": {
                "text": "Structural query matched"
              }
            }
          ],
          "version": "0.3.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)json");
}

// Three rules with the three configured severities. Rules are listed in byte order of their
// ids ("Z-legacy" before the lower-case ones) and indexed by that order, so the rule whose
// only finding comes last has index 0.
TEST(SarifReport, CheckRunLevelsAndRuleOrder) {
  // A real directory as root is its own base, so each finding path loses the root and its slash.
  TempDir dir;
  const std::string root = dir.path();
  // no-print appears twice but yields one descriptor. Severity info maps to level note, and
  // warning stays warning. End columns follow the text lengths: "os.path.join(a, b)" has 18
  // characters, so 5+18=23; "import imp" has 10, so 1+10=11.
  std::vector<Finding> findings = {
      make(root + "/a.py", 2, 1, "print(x)", "no-print", "avoid print", "info"),
      make(root + "/a.py", 5, 5, "os.path.join(a, b)", "use-pathlib", "use pathlib", "warning"),
      make(root + "/b.py", 3, 1, "print(y)", "no-print", "avoid print", "info"),
      make(root + "/c.py", 1, 1, "import imp", "Z-legacy", "legacy module", "error"),
  };
  // Results stay in finding order even though the rules array is sorted; each result points into
  // that sorted array through its ruleIndex.
  EXPECT_EQ(sarif(findings, root), R"json({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "results": [
        {
          "level": "note",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "a.py"
                },
                "region": {
                  "endColumn": 9,
                  "endLine": 2,
                  "snippet": {
                    "text": "print(x)"
                  },
                  "startColumn": 1,
                  "startLine": 2
                }
              }
            }
          ],
          "message": {
            "text": "avoid print"
          },
          "partialFingerprints": {
            "vorkel/v1": "795c9b56949afae09a4f9ea0412d06f5"
          },
          "ruleId": "no-print",
          "ruleIndex": 1
        },
        {
          "level": "warning",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "a.py"
                },
                "region": {
                  "endColumn": 23,
                  "endLine": 5,
                  "snippet": {
                    "text": "os.path.join(a, b)"
                  },
                  "startColumn": 5,
                  "startLine": 5
                }
              }
            }
          ],
          "message": {
            "text": "use pathlib"
          },
          "partialFingerprints": {
            "vorkel/v1": "174d5be571146a37c6ec1ff07e29a0b8"
          },
          "ruleId": "use-pathlib",
          "ruleIndex": 2
        },
        {
          "level": "note",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "b.py"
                },
                "region": {
                  "endColumn": 9,
                  "endLine": 3,
                  "snippet": {
                    "text": "print(y)"
                  },
                  "startColumn": 1,
                  "startLine": 3
                }
              }
            }
          ],
          "message": {
            "text": "avoid print"
          },
          "partialFingerprints": {
            "vorkel/v1": "29e79152f0aa0d699262d4a907c741dc"
          },
          "ruleId": "no-print",
          "ruleIndex": 1
        },
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "c.py"
                },
                "region": {
                  "endColumn": 11,
                  "endLine": 1,
                  "snippet": {
                    "text": "import imp"
                  },
                  "startColumn": 1,
                  "startLine": 1
                }
              }
            }
          ],
          "message": {
            "text": "legacy module"
          },
          "partialFingerprints": {
            "vorkel/v1": "47ff35741ec90ce34391c309cb58f2aa"
          },
          "ruleId": "Z-legacy",
          "ruleIndex": 0
        }
      ],
      "tool": {
        "driver": {
          "name": "vorkel",
          "rules": [
            {
              "defaultConfiguration": {
                "level": "error"
              },
              "id": "Z-legacy",
              "shortDescription": {
                "text": "legacy module"
              }
            },
            {
              "defaultConfiguration": {
                "level": "note"
              },
              "id": "no-print",
              "shortDescription": {
                "text": "avoid print"
              }
            },
            {
              "defaultConfiguration": {
                "level": "warning"
              },
              "id": "use-pathlib",
              "shortDescription": {
                "text": "use pathlib"
              }
            }
          ],
          "version": "0.3.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)json");
}

// PATH names a file whose name needs encoding: the address is that bare name, encoded, and
// the fingerprint is taken over the encoded form.
TEST(SarifReport, FileRootGivesBareEncodedName) {
  // The root names a regular file, so its parent "my proj" becomes the base and only the file name
  // is left. The blank in that directory name never reaches the address.
  TempDir dir;
  const std::string root = dir / "my proj/caf\xc3\xa9 #1.py";
  // The file must exist before the report runs. A missing root would be taken as its own base, and
  // the address would come out empty.
  dir.write("my proj/caf\xc3\xa9 #1.py");
  // The blank becomes %20, the hash sign %23, and each byte of the multi-byte character its own
  // upper-case %XX pair.
  EXPECT_EQ(sarif({make(root, 4, 1, "eval(data)")}, root), R"json({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "results": [
        {
          "level": "warning",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "caf%C3%A9%20%231.py"
                },
                "region": {
                  "endColumn": 11,
                  "endLine": 4,
                  "snippet": {
                    "text": "eval(data)"
                  },
                  "startColumn": 1,
                  "startLine": 4
                }
              }
            }
          ],
          "message": {
            "text": "Structural query matched"
          },
          "partialFingerprints": {
            "vorkel/v1": "63e477befd075f02e6ef77b1de7d34c3"
          },
          "ruleId": "vorkel/find",
          "ruleIndex": 0
        }
      ],
      "tool": {
        "driver": {
          "name": "vorkel",
          "rules": [
            {
              "defaultConfiguration": {
                "level": "warning"
              },
              "id": "vorkel/find",
              "shortDescription": {
                "text": "Structural query matched"
              }
            }
          ],
          "version": "0.3.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)json");
}

// PATH names a directory (with a blank in its own name, which never shows): a file below it
// gets its encoded relative path; a path the root is no prefix of stays whole.
TEST(SarifReport, DirectoryRootGivesEncodedRelativePaths) {
  TempDir dir;
  // Creating the subdirectory also creates the root, so the root exists as a directory and is its
  // own base.
  dir.mkdir("my proj/sub dir");
  const std::string root = dir / "my proj";
  // The second path does not begin with the root, so it is encoded but not shortened. Both
  // findings share rule no-eval and its one descriptor.
  std::vector<Finding> findings = {
      make(root + "/sub dir/na\xc3\xafve.py", 2, 5, "eval(s)", "no-eval", "no eval", "error"),
      make("elsewhere/x.py", 8, 1, "eval(t)", "no-eval", "no eval", "error"),
  };
  // Region end columns: 5+7=12 for "eval(s)" and 1+7=8 for "eval(t)".
  EXPECT_EQ(sarif(findings, root), R"json({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "results": [
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "sub%20dir/na%C3%AFve.py"
                },
                "region": {
                  "endColumn": 12,
                  "endLine": 2,
                  "snippet": {
                    "text": "eval(s)"
                  },
                  "startColumn": 5,
                  "startLine": 2
                }
              }
            }
          ],
          "message": {
            "text": "no eval"
          },
          "partialFingerprints": {
            "vorkel/v1": "ae5960b11d7bb5de152359416900d579"
          },
          "ruleId": "no-eval",
          "ruleIndex": 0
        },
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "elsewhere/x.py"
                },
                "region": {
                  "endColumn": 8,
                  "endLine": 8,
                  "snippet": {
                    "text": "eval(t)"
                  },
                  "startColumn": 1,
                  "startLine": 8
                }
              }
            }
          ],
          "message": {
            "text": "no eval"
          },
          "partialFingerprints": {
            "vorkel/v1": "12c69fe7d184d4e470ddcf214d0448d9"
          },
          "ruleId": "no-eval",
          "ruleIndex": 0
        }
      ],
      "tool": {
        "driver": {
          "name": "vorkel",
          "rules": [
            {
              "defaultConfiguration": {
                "level": "error"
              },
              "id": "no-eval",
              "shortDescription": {
                "text": "no eval"
              }
            }
          ],
          "version": "0.3.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)json");
}

TEST(SarifReport, FingerprintText) {
  // Rule key, address, decimal line and text, one NUL between each two.
  static constexpr char kMaterial[] = "no-print\0pkg/a%20b.py\0" "12\0print(x)";
  // sizeof counts the literal's closing NUL, hence the minus one. Building from pointer and length
  // keeps the embedded NULs. The literal is split before "12" so the NUL escape is not read
  // together with the digit as a longer octal escape.
  const std::string material(kMaterial, sizeof kMaterial - 1);
  // Root "" leaves the relative path whole apart from encoding. Column 3 takes no part in the
  // material.
  JsonValue result = only_result(make("pkg/a b.py", 12, 3, "print(x)", "no-print"), "");
  ASSERT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "pkg/a%20b.py");
  const JsonValue& fingerprint = result["partialFingerprints"]["vorkel/v1"];
  // The first check ties the fingerprint to content_hash over this exact material; the second pins
  // the hash value itself, so a change to either one fails.
  EXPECT_EQ(fingerprint, content_hash(material));
  EXPECT_EQ(fingerprint, "d0cd19b5cc4d6e571f680801df1b32dc");
  // The address enters in its encoded form; the unencoded one would give this print.
  EXPECT_NE(fingerprint, "306ca2194194ddeea52d7c1e0a02fdcd");
}

TEST(SarifReport, DescriptorComesFromFirstFindingOfRule) {
  // The first finding of rule r has neither message nor severity, so the descriptor takes the
  // default message and warning although the later finding names both.
  std::vector<Finding> findings = {
      make("a.py", 1, 1, "f()", "r", std::nullopt, std::nullopt),
      make("a.py", 2, 1, "g()", "r", "later message", "error"),
  };
  // A root that does not exist is taken as its own base; it is no prefix of "a.py", so the paths
  // stay whole.
  JsonValue document = sarif_log(findings, "a-directory-that-is-not-there");
  const JsonValue& run = document["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["rules"], JsonValue::parse(R"([{
    "defaultConfiguration": {"level": "warning"},
    "id": "r",
    "shortDescription": {"text": "Structural query matched"}
  }])"));
  // Each result still speaks for its own finding.
  EXPECT_EQ(run["results"][1]["level"], "error");
  EXPECT_EQ(run["results"][1]["message"]["text"], "later message");
}

TEST(SarifReport, Levels) {
  struct Case {
    std::optional<std::string> severity;
    std::string level;
  };
  // Matching is exact: other letter case, a trailing blank, the SARIF word note itself and the
  // empty string all fall back to warning.
  const Case cases[] = {
      {"error", "error"},     {"info", "note"},        {"warning", "warning"},
      {std::nullopt, "warning"}, {"Error", "warning"},  {"INFO", "warning"},
      {"note", "warning"},    {"", "warning"},         {"error ", "warning"},
  };
  for (const Case& c : cases) {
    // The single finding is its rule's first, so the descriptor's default level must equal the
    // result's level in every case.
    JsonValue log = sarif_log({make("a.py", 1, 1, "f()", "r", std::nullopt, c.severity)}, ".");
    const JsonValue& run = log["runs"][0];
    EXPECT_EQ(run["results"][0]["level"], c.level) << c.severity.value_or("<none>");
    EXPECT_EQ(run["tool"]["driver"]["rules"][0]["defaultConfiguration"]["level"], c.level)
        << c.severity.value_or("<none>");
  }
}

TEST(SarifReport, ArtifactUri) {
  struct Case {
    std::string path;
    std::string base;
    std::string uri;
  };
  // A trailing slash on the base still strips cleanly, and base "." strips a leading "./".
  const Case cases[] = {
      {"src/pkg/a.py", "src", "pkg/a.py"},
      {"src/pkg/a.py", "src/", "pkg/a.py"},
      {"./pkg/a.py", ".", "pkg/a.py"},
      {"/abs/root/x.py", "/abs/root", "x.py"},
      {"a.py", "", "a.py"},
      // A base that only begins a component is no prefix: the whole path stays.
      {"src2/a.py", "src", "src2/a.py"},
      {"src-old/a.py", "src", "src-old/a.py"},
      {"lib/sub/a.py", "src", "lib/sub/a.py"},
      {"/abs/x.py", "src", "/abs/x.py"},
      // Encoding: unreserved bytes stay, everything else is %XX with upper-case hex.
      {"src/a~b_c-d.e.py", "src", "a~b_c-d.e.py"},
      {"src/my file.py", "src", "my%20file.py"},
      {"src/100%:#?.py", "src", "100%25%3A%23%3F.py"},
      {"src/a+b=c&d.py", "src", "a%2Bb%3Dc%26d.py"},
      {"src/A\tB.py", "src", "A%09B.py"},
      {"src/caf\xc3\xa9.py", "src", "caf%C3%A9.py"},
      {"src/\xef\xbf\xbd.py", "src", "%EF%BF%BD.py"},
      // A backslash inside a name becomes a slash, inside or outside the root.
      {"src/dir\\name.py", "src", "dir/name.py"},
      {"lib\\a b.py", "src", "lib/a%20b.py"},
  };
  // Each base as the root, which names no regular file here and so is its own directory.
  TempDir empty;
  // Relative bases such as "src" and "." are tested inside an empty directory, so nothing on disk
  // can make a base name a regular file whose parent would be used.
  ScopedChdir inside(empty.path());
  for (const Case& c : cases)
    EXPECT_EQ(artifact_uri(c.path, c.base), c.uri) << c.path << " against " << c.base;
}

// Addresses are relative to the root's directory: the parent of a root that names a regular
// file, else the root itself.
TEST(SarifReport, ArtifactBase) {
  TempDir dir;
  // The tree holds a regular file, a link to it, a link to a path never created and a link to a
  // directory.
  dir.write("pkg/mod.py");
  dir.symlink(dir / "pkg/mod.py", "link.py");
  dir.symlink(dir / "gone.py", "dangling.py");
  dir.symlink(dir / "pkg", "pkg-link");

  struct Case {
    std::string root;
    std::string path;  // of the finding
    std::string uri;
  };
  // A root naming a regular file (directly or through a link) gives its parent as base, so the
  // path shrinks to its name. A missing or dangling root is taken as a directory, leaving nothing
  // of an equal path.
  const Case cases[] = {
      {dir / "pkg/mod.py", dir / "pkg/mod.py", "mod.py"},
      {dir / "pkg", dir / "pkg/mod.py", "mod.py"},
      {dir / "pkg/", dir / "pkg/mod.py", "mod.py"},
      // The root itself, with nothing left of the path.
      {dir / "missing.py", dir / "missing.py", ""},
      // Links are followed for the test, but the parent is the link's own.
      {dir / "link.py", dir / "link.py", "link.py"},
      {dir / "dangling.py", dir / "dangling.py", ""},
      {dir / "pkg-link", dir / "pkg-link/mod.py", "mod.py"},
  };
  for (const Case& c : cases) EXPECT_EQ(artifact_uri(c.path, c.root), c.uri) << c.root;

  // Relative roots follow the same rules: a bare file name has an empty parent, so its path stays
  // whole, while a file inside a subdirectory reduces to its name.
  ScopedChdir inside(dir.path());
  EXPECT_EQ(artifact_uri("link.py", "link.py"), "link.py");
  EXPECT_EQ(artifact_uri("pkg/mod.py", "pkg/mod.py"), "mod.py");
  EXPECT_EQ(artifact_uri("./pkg/mod.py", "."), "pkg/mod.py");
}

TEST(SarifReport, RegionEndColumnCountsCharacters) {
  struct Case {
    std::string text;
    uint64_t end_column;
  };
  // The end column is start column 4 plus the number of scalar values, or plus 1 for empty text:
  // 4+1=5 and 4+3=7. The tab and quote count as two characters before any JSON escaping, giving 6.
  const Case cases[] = {
      {"", 5},                                     // empty still spans one column
      {"abc", 7},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", 7},  // three characters in nine bytes
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 7},              // three characters in six bytes
      {"\t\"", 6},
  };
  for (const Case& c : cases) {
    JsonValue result = only_result(make("a.py", 9, 4, c.text), "");
    const JsonValue& region = result["locations"][0]["physicalLocation"]["region"];
    EXPECT_EQ(region["startColumn"], 4u);
    EXPECT_EQ(region["endColumn"], c.end_column) << c.text;
    EXPECT_EQ(region["endLine"], 9u);
    // The snippet must return exactly the original text after escaping and parsing back, including
    // the tab and quote.
    EXPECT_EQ(region["snippet"]["text"], c.text);
  }
}

TEST(SarifReport, EncodingFailurePrintsNothing) {
  // The bad byte is in the second finding, yet nothing is printed: the whole document is encoded
  // before its single write. The reported index 3 counts within the offending string.
  std::vector<Finding> findings = {make("a.py", 1, 1, "ok()"), make("a.py", 2, 1, "bad\xff")};
  std::ostringstream out;
  Status status = write_report(out, OutputFormat::Sarif, findings, ".", "0.3.0");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not encode SARIF: invalid UTF-8 byte at index 3: 0xFF");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vorkel
