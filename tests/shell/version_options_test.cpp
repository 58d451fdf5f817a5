#include <gtest/gtest.h>

#include "shell/main.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class VersionOptions : public test::Sandbox {
 protected:
  std::optional<int> run(Args args, ConsoleText& console) {
    args.insert(args.begin(), "Kelvorant.exe");
    return run_version_options(args, console);
  }
};

TEST_F(VersionOptions, EmbeddedVersionWinsOverEverythingElse) {
  ConsoleText console;
  EXPECT_EQ(run({"--replay", "--dat-version", "x.dat", "--embedded-version"}, console), 0);
  EXPECT_EQ(console.out, "5.31.0\n");
  EXPECT_EQ(console.err, "");
}

TEST_F(VersionOptions, DatVersionPrintsTheStoredTextOrOneErrorLine) {
  const std::string good = path_in_exe_dir("good.dat");
  test::write_text(good, test::encipher_document(R"({"$meta":{"AppVersion":" 7.1 "}})"));
  const std::string versionless = path_in_exe_dir("versionless.dat");
  test::write_text(versionless, test::encipher_document(R"({"$meta":{"AppVersion":7}})"));
  const std::string plain = path_in_exe_dir("plain.dat");
  test::write_text(plain, "{}");
  const struct {
    Args args;
    int code;
    std::string out, err;
  } cases[] = {
      {{"--dat-version", good}, 0, " 7.1 \n", ""},
      {{"--dat-version"}, 1, "", "ERROR: --dat-version requires a path argument\n"},
      {{"--dat-version", versionless}, 1, "", "ERROR: " + versionless + " missing $meta.AppVersion\n"},
      {{"--dat-version", plain}, 1, "", "ERROR: failed to load " + plain + ": config decrypt failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    ConsoleText console;
    EXPECT_EQ(run(c.args, console), c.code);
    EXPECT_EQ(console.out, c.out);
    EXPECT_EQ(console.err, c.err);
  }
}

TEST_F(VersionOptions, OptionsAreWholeAndCaseSensitive) {
  ConsoleText console;
  EXPECT_FALSE(run({"--Embedded-Version", "--dat-version=x"}, console));
  EXPECT_FALSE(run({}, console));
}

}  // namespace
}  // namespace kv
