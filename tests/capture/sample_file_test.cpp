// File names made from window titles, and the folder where no sample is
// ever overwritten.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/fsutil.h"
#include "base/text.h"
#include "capture/sample_file.h"
#include "platform/files.h"
#include "support/sandbox.h"

namespace kv {
namespace {

TEST(SampleFileName, SanitiseDropsInvisibleCharactersAndReplacesRefusedOnes) {
  struct Row {
    std::string title;
    std::string name;
  };
  const Row rows[] = {
      {"a/b:c?", "a_b_c_"},
      {"Report. . ", "Report"},
      {"  . lead", "  . lead"},
      {"\"q\" *x* <y> |z| \\w", "_q_ _x_ _y_ _z_ _w"},
      {"tab\there\x01\x1f\x7f\u0085\u009fend", "tabhereend"},
      {"zero\u200Bwidth\u200F\u2028\u2029\u202A\u202E\u2060\uFEFF\uFE00\uFE0Fgone", "zerowidthgone"},
      {"keep\u200A\u2030\u2061\uFE10", "keep\u200A\u2030\u2061\uFE10"},  // neighbours of the dropped ranges stay
      {"bad\xFFutf8", "badutf8"},
      {"", "untitled"},
      {"   ", "untitled"},
      {"\u200B...", "untitled"},
      {"Caf\u00e9 \U0001F3AC", "Caf\u00e9 \U0001F3AC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(sanitize_file_name(row.title), row.name);
  }
}

TEST(SampleFileName, StemIsSafeAsAWindowsFileName) {
  const std::string long_title = std::string(119, 'x') + "\u00e9\u00e9";  // 121 characters
  std::string dots_then_text;
  for (int i = 0; i < 65; ++i) dots_then_text += ". ";
  dots_then_text += "x";
  struct Row {
    std::string title;
    std::string process;
    std::string stem;
  };
  const Row rows[] = {
      {"Lecture", "chrome.exe", "Lecture"},
      {"", "chrome.exe", "chrome.exe_1765500000"},
      {"   ", "chrome.exe", "chrome.exe_1765500000"},
      {"untitled", "chrome.exe", "chrome.exe_1765500000"},
      {"", "", "untitled"},
      {"", "a:b", "a_b_1765500000"},
      // Device names open the device instead of a file, also with an extension.
      {"CON", "", "_CON"},
      {"nul.txt", "", "_nul.txt"},
      {"Aux .x", "", "_Aux .x"},
      {"com1", "", "_com1"},
      {"LPT9.tar.gz", "", "_LPT9.tar.gz"},
      {"COM0", "", "_COM0"},
      {"lpt0.txt", "", "_lpt0.txt"},
      {"COM\u00B9", "", "_COM\u00B9"},
      {"lpt\u00B3.x", "", "_lpt\u00B3.x"},
      {"CONIN$", "", "_CONIN$"},
      {"conout$.log", "", "_conout$.log"},
      {"COM\u2074", "", "COM\u2074"},
      {"COM10", "", "COM10"},
      {"CONIN", "", "CONIN"},
      {"console", "", "console"},
      {"CONTROL.x", "", "CONTROL.x"},
      {long_title, "", std::string(119, 'x') + "\u00e9"},
      {std::string(119, 'x') + ". tail", "", std::string(119, 'x')},  // the cut ends on a dot
      // Dots and spaces up to the cut leave nothing of the title.
      {dots_then_text, "chrome.exe", "chrome.exe_1765500000"},
      {dots_then_text, "", "window"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title + " | " + row.process);
    const std::string stem = sample_file_stem(row.title, row.process, 1765500000);
    EXPECT_EQ(stem, row.stem);
    EXPECT_LE(text::count_scalars(stem), SAMPLE_STEM_MAX_CHARS + 1);
  }
}

// Names are capped by bytes where the file system counts them: 120 characters
// of three bytes each would pass 255 bytes.
TEST(SampleFileName, StemFitsTheFileSystemsNameLimit) {
  std::string wide_title;
  for (int i = 0; i < 130; ++i) wide_title += "\u4E2D";
  const std::string stem = sample_file_stem(wide_title, "", 0);
  if (platform::file_names_count_bytes()) {
    EXPECT_EQ(stem.size(), 243u);  // the last whole character within 245 bytes
    EXPECT_LE(stem.size() + std::string_view("_9999.json").size(), 255u);
  } else {
    EXPECT_EQ(text::count_scalars(stem), SAMPLE_STEM_MAX_CHARS);
  }
}

class SampleFolder : public test::Sandbox {};

TEST_F(SampleFolder, EarlierSamplesAreNeverOverwritten) {
  const std::string folder = exe_dir();
  const auto write = [&](std::string_view bytes) {
    const Result<std::string> path = write_new_sample(folder, "Lecture", bytes);
    return path ? *path : path.error();
  };
  EXPECT_EQ(write("one"), fs::join(folder, "Lecture.json"));
  EXPECT_EQ(write("two"), fs::join(folder, "Lecture_2.json"));
  EXPECT_EQ(write("three"), fs::join(folder, "Lecture_3.json"));
  EXPECT_EQ(test::read_text(fs::join(folder, "Lecture.json")), "one");
  EXPECT_EQ(test::read_text(fs::join(folder, "Lecture_2.json")), "two");
  // A failed write says so, with the system's reason.
  const Result<std::string> failed = write_new_sample(fs::join(folder, "missing"), "Lecture", "x");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(
      failed.error().starts_with("cannot write " + fs::join(fs::join(folder, "missing"), "Lecture.json") + ": "))
      << failed.error();
}

// Reading stops at a bound: a file longer than it is refused, not read whole.
TEST_F(SampleFolder, ReadingStopsAtTheBound) {
  const std::string path = fs::join(exe_dir(), "ten.json");
  test::write_text(path, "0123456789");
  struct Row {
    std::uint64_t max;
    bool read;
  } rows[] = {{10, true}, {9, false}, {0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.max);
    const Result<std::string> bytes = platform::read_file(path, row.max);
    EXPECT_EQ(bytes.ok(), row.read);
    if (!bytes) {
      EXPECT_EQ(bytes.error(), "larger than " + std::to_string(row.max) + " bytes");
    }
  }
}

TEST_F(SampleFolder, LongTitlesOfWideCharactersAreWritten) {
  std::string wide_title;
  for (int i = 0; i < 120; ++i) wide_title += "\u4E2D";
  const Result<std::string> path = write_new_sample(exe_dir(), sample_file_stem(wide_title, "", 0), "{}");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(test::read_text(*path), "{}");
}

}  // namespace
}  // namespace kv
