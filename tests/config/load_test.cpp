#include <gtest/gtest.h>

#include <filesystem>

#include "config/load.h"
#include "config/embedded_document.h"
#include "support/sandbox.h"

namespace kv {
namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string document_with_version(const std::string& version_json) {
  return R"({"$meta":{"AppVersion":)" + version_json + R"(},"Marker":"runtime"})";
}

class DocumentLoad : public test::Sandbox {
 protected:
  void write_config_json(std::string_view text) { test::write_text(path_in_exe_dir("config.json"), text); }
  void write_runtime_dat(std::string_view bytes) { test::write_text(path_in_app_data("runtime.dat"), bytes); }
  static bool is_runtime(const Result<Json>& doc) { return doc && doc->contains("Marker"); }
};

TEST_F(DocumentLoad, BuiltInCopyDeciphersAndCarriesAVersion) {
  EXPECT_EQ(document_app_version(builtin_document_bytes()), "5.31.0");
  auto doc = load_config_document(false, std::nullopt);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["$meta"]["AppVersion"], "5.31.0");
  // The key and IV are never stored as plain text in the program.
  const std::string key = unscramble_bytes({scrambled_document_key().data(), scrambled_document_key().size()});
  EXPECT_EQ(key.size(), 32u);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(scrambled_document_key().data()), 32), key);
}

TEST_F(DocumentLoad, ConfigJsonWinsUnlessSkipped) {
  write_config_json(R"({"Marker":"config.json"})");
  write_runtime_dat(test::encipher_document(document_with_version(R"("99.0")")));
  EXPECT_EQ((*load_config_document(false, std::nullopt))["Marker"], "config.json");
  EXPECT_TRUE(is_runtime(load_config_document(true, std::nullopt)));
}

TEST_F(DocumentLoad, ConfigJsonErrorsAreReportedEvenWhenOtherCopiesAreSound) {
  const struct {
    const char* name;
    std::string text;
    const char* prefix;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}", "config.json parse failed: "},
      {"trailing junk", "{} }", "config.json parse failed: "},
      {"128 levels", std::string(128, '[') + std::string(128, ']'), "config.json parse failed: "},
      {"not UTF-8", "{\"a\":\"\xFF\"}", "config.json read failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_config_json(c.text);
    const auto doc = load_config_document(false, std::nullopt);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().rfind(c.prefix, 0), 0u) << doc.error();
  }
}

TEST_F(DocumentLoad, AnyJsonValueLoads) {
  for (const char* text : {"[]", "null", "5"}) {
    SCOPED_TRACE(text);
    write_config_json(text);
    EXPECT_TRUE(load_config_document(false, std::nullopt));
  }
}

TEST_F(DocumentLoad, GivenFileHasNoFallback) {
  const std::string plain = path_in_exe_dir("plain.json");
  test::write_text(plain, "{}");
  EXPECT_EQ(load_config_document(true, plain).error(), "config decrypt failed");
  const std::string missing = path_in_exe_dir("missing.dat");
  EXPECT_EQ(load_config_document(true, missing).error().rfind("dat read failed (" + missing + "): ", 0), 0u);
  const std::string broken = path_in_exe_dir("broken.dat");
  test::write_text(broken, test::encipher_document("{\"a\":"));
  EXPECT_EQ(load_config_document(true, broken).error().rfind("dat parse failed: ", 0), 0u);
}

TEST_F(DocumentLoad, RuntimeDatIsUsedOnlyWhenItsVersionIsNewer) {
  const struct {
    std::string version_json;
    bool runtime;
  } cases[] = {
      {R"("5.31.1")", true},  {R"("6")", true}, {R"("5.31.0")", false}, {R"(" 5.31.0 ")", false},
      {R"("5.30.9")", false}, {"5.4", false},   {R"("")", false},       {"null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version_json);
    write_runtime_dat(test::encipher_document(document_with_version(c.version_json)));
    const auto doc = load_config_document(true, std::nullopt);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(is_runtime(doc), c.runtime);
  }
}

TEST_F(DocumentLoad, BrokenRuntimeDatFallsBackToTheBuiltInCopy) {
  const std::string sound = test::encipher_document(document_with_version(R"("99")"));
  const std::string key = unscramble_bytes({scrambled_document_key().data(), scrambled_document_key().size()});
  const std::string iv = unscramble_bytes({scrambled_document_iv().data(), scrambled_document_iv().size()});
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> plain;  // what the decipher gives; none when it refuses
  } cases[] = {
      {"empty", "", std::nullopt},
      {"17 bytes", std::string(17, 'x'), std::nullopt},
      {"truncated", sound.substr(0, sound.size() - 16), std::nullopt},
      {"last plain byte 0", test::encipher_raw(std::string(32, '\0')), std::nullopt},
      {"last plain byte 17", test::encipher_raw(std::string(31, 'a') + "\x11"), std::nullopt},
      {"padding bytes differ", test::encipher_raw(std::string(29, 'a') + "\x01\x03\x03"), std::nullopt},
      {"first padding byte differs", test::encipher_raw(std::string(28, 'a') + "\x03\x04\x04\x04"), std::nullopt},
      {"padding 1", test::encipher_raw(std::string(31, 'a') + "\x01"), std::string(31, 'a')},
      {"padding 16", test::encipher_raw(std::string(16, 'a') + std::string(16, '\x10')), std::string(16, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plain = decrypt_document_bytes(bytes(c.bytes), bytes(key), bytes(iv));
    EXPECT_EQ(plain ? std::optional<std::string>(std::string(plain->begin(), plain->end())) : std::nullopt, c.plain);
    write_runtime_dat(c.bytes);
    const auto doc = load_config_document(true, std::nullopt);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_FALSE(is_runtime(doc));
  }
}

TEST_F(DocumentLoad, InvalidUtf8InsideTheDocumentLoadsButGivesNoVersion) {
  const std::string cipher = test::encipher_document("{\"$meta\":{\"AppVersion\":\"9\"},\"Name\":\"a\xFF\"}");
  EXPECT_FALSE(document_app_version(bytes(cipher)));
  const auto doc = decrypt_and_parse_document(bytes(cipher));
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["Name"], "a\xEF\xBF\xBD");
}

// A document is parsed whole and kept: one past the size bound is refused
// with a clear error, from either source, and a stored one is not taken for
// a newer copy; one at the bound loads.
TEST_F(DocumentLoad, DocumentsPastTheSizeBoundAreRefused) {
  // The padding brings the document to the size asked.
  const auto document = [](std::size_t size) {
    std::string head = document_with_version(R"("99")");
    head.back() = ',';
    head += R"("Padding":")";
    return head + std::string(size - head.size() - 2, 'p') + "\"}";
  };
  const std::string too_large = " too large (" + std::to_string(kMaxDocumentBytes + 1) + " bytes, at most " +
                                std::to_string(kMaxDocumentBytes) + ")";
  for (const std::size_t size : {kMaxDocumentBytes, kMaxDocumentBytes + 1}) {
    SCOPED_TRACE(size);
    const bool kept = size <= kMaxDocumentBytes;
    const std::string text = document(size);
    ASSERT_EQ(text.size(), size);
    ASSERT_TRUE(parse_json(text)) << "the padding keeps it a document";
    write_config_json(text);
    const auto from_json = load_config_document(false, std::nullopt);
    EXPECT_EQ(from_json ? "" : from_json.error(), kept ? "" : "config.json" + too_large);
    const std::string cipher = test::encipher_document(text);
    const auto from_dat = decrypt_and_parse_document(bytes(cipher));
    EXPECT_EQ(from_dat ? "" : from_dat.error(), kept ? "" : "dat" + too_large);
    EXPECT_EQ(document_app_version(bytes(cipher)).has_value(), kept);
    std::filesystem::remove(path_in_exe_dir("config.json"));
    write_runtime_dat(cipher);
    EXPECT_EQ(is_runtime(load_config_document(false, std::nullopt)), kept);
  }
}

TEST_F(DocumentLoad, KeyAndIvOfTheWrongSizeFail) {
  const std::string cipher = test::encipher_document("{}");
  const std::uint8_t key[32] = {}, iv[16] = {};
  EXPECT_FALSE(decrypt_document_bytes(bytes(cipher), {key, 31}, {iv, 16}));
  EXPECT_FALSE(decrypt_document_bytes(bytes(cipher), {key, 32}, {iv, 15}));
}

TEST(AppVersion, NumericComparisonWithByteFallback) {
  const struct {
    const char* candidate;
    const char* built_in;
    bool newer;
  } cases[] = {
      {"1.2.10", "1.2.9", true}, {"1.2.0", "1.2", true},     {"01.2", "1.2", false}, {"1.2", "01.2", false},
      {"1.2.x", "1.2.3", false}, {"beta", "1.0", true},      {"1.0", "beta", false}, {"+2", "1", true},
      {"1.4", "1.3.9", true},    {"4294967296", "5", false},  // overflow drops the component: texts compared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + " vs " + c.built_in);
    EXPECT_EQ(app_version_is_newer(c.candidate, c.built_in), c.newer);
  }
}

}  // namespace
}  // namespace kv
