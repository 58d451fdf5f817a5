// A document compiled apart and adopted gives the live state the same tables as
// applying it in place, and leaves the runtime fields alone.
#include <gtest/gtest.h>

#include "config/apply.h"
#include "support/sandbox.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class AdoptCompiledDocument : public test::Sandbox {};

TEST_F(AdoptCompiledDocument, TablesOfTheNewDocumentRuntimeFieldsKept) {
  const std::string folder = std::string(KV_FIXTURES_DIR) + "/rules/";
  for (const char* name : {"site_overrides.json", "keywords_and_tokens.json", "not_object.json"}) {
    SCOPED_TRACE(name);
    const Json next = Json::parse(test::read_text(folder + name));
    AppState live;
    live.config = Json::parse(test::load_rules_json());
    apply_config(live);
    live.enabled = false;
    live.window_type_cache[7] = {"web", 1};
    live.video.active = true;
    live.seek_profile_cache["rule"] = Json::object();

    AppState compiled;
    compiled.config = next;
    apply_config(compiled);
    adopt_compiled_document(live, std::move(compiled));

    AppState in_place;
    in_place.config = next;
    apply_config(in_place);
    EXPECT_EQ(test::dump_compiled_tables(live), test::dump_compiled_tables(in_place));
    EXPECT_EQ(live.config, in_place.config);
    EXPECT_TRUE(live.seek_profile_cache.empty());
    EXPECT_FALSE(live.enabled);
    EXPECT_EQ(live.window_type_cache.count(7), 1u);
    EXPECT_TRUE(live.video.active);
  }
}

}  // namespace
}  // namespace kv
