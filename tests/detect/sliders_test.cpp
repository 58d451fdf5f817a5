// Telling volume from seek sliders and collecting the seek controls below a node.
#include "detect/sliders.h"
#include "detect/webprobe_fixture.h"

namespace kv::test {
namespace {

class SlidersTest : public WebProbeTest {
 protected:
  SlidersTest() { start_player_page(); }
  void set_list(const char* name, Json items) {
    set_config("Keywords", name, std::move(items));
    apply_config(*STATE.lock());
  }
};

TEST_F(SlidersTest, ClassifySliderByKeywordLists) {
  // 14: "Seek slider", class progress; 15: "Volume".
  struct Row {
    const char* what;
    const char* list;
    Json items;
    const char* element;
    const char* expected;
  };
  // The strict lists would decide the AND-group rows; they are emptied there.
  const Row rows[] = {
      {"seek keyword", "VideoControlSeek", Json::array({"seek"}), "seek", "seek"},
      {"volume wins over seek", "VideoControlVolume", Json::array({"seek"}), "seek", "volume"},
      {"volume by class", "VideoControlVolumeClass", Json::array({"progress"}), "seek", "volume"},
      {"strict class", "VideoControlSeek", Json::array(), "seek", "seek"},
      {"nothing known", "VideoControlSeekStrictClass", Json::array(), "vol", "volume"},
      {"AND-group needs every member", "VideoControlSeek", Json::array({Json::array({"seek", "bar"})}), "seek",
       "unknown"},
      {"AND-group with every member", "VideoControlSeek", Json::array({Json::array({"seek", "slider"})}), "seek",
       "seek"},
      {"an empty item matches every slider", "VideoControlVolume", Json::array({""}), "seek", "volume"},
      {"an empty AND-group matches none", "VideoControlVolume", Json::array({Json::array()}), "seek", "seek"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_probe_rules();
    if (std::string(row.what).starts_with("AND"))
      for (const char* strict : {"VideoControlSeekStrictClass", "VideoControlSeekStrict"})
        set_config("Keywords", strict, Json::array());
    set_list(row.list, row.items);
    EXPECT_EQ(classify_slider(find(row.element)), row.expected);
  }
}

TEST_F(SlidersTest, RecordChildProbeControlFillsEachSlotOnce) {
  KV_NEEDS_REGEX();
  DetectContext ctx;
  for (const char* rid : {"caption", "vol", "seek", "fwd", "back", "play"}) record_child_probe_control(ctx, find(rid));
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(ctx.seek_slider_reason, "strict-direct");
  EXPECT_FALSE(ctx.loose_slider);
  EXPECT_EQ(key_of(ctx.forward_action), "16");
  EXPECT_EQ(key_of(ctx.backward_action), "17");
  // A second forward button leaves the first in place.
  const UiaElement first = ctx.forward_action;
  set_config(
      "MatchTokens", "SeekForwardTokens",
      Json::parse(R"({"name": "SeekForwardTokens", "match": {"field": "type", "op": "equals", "value": "button"}})"));
  apply_config(*STATE.lock());
  record_child_probe_control(ctx, find("play"));
  EXPECT_EQ(ctx.forward_action, first);
}

TEST_F(SlidersTest, LooseSliderThroughTheKeywordClassification) {
  KV_NEEDS_REGEX();
  set_config("MatchTokens", "StrictSeekSliderTokens", Json::object());
  set_list("VideoControlSeekStrictClass", Json::array());
  DetectContext ctx;
  record_child_probe_control(ctx, find("vol"));  // a volume slider is nothing
  record_child_probe_control(ctx, find("seek"));
  EXPECT_FALSE(ctx.seek_slider);
  EXPECT_EQ(key_of(ctx.loose_slider), "14");
  EXPECT_EQ(ctx.loose_slider_kind, "child-probe");
  EXPECT_EQ(ctx.loose_slider_source, "keywords:VideoControlSeek");
}

TEST_F(SlidersTest, CollectSeekButtonsBreadthFirstWithinBudgets) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    const char* root;
    std::int32_t depth;
    std::int32_t nodes;
    const char* seek;
    const char* forward;
    const char* backward;
  };
  // Below the region: player (1), controls and surface (2), the five controls (3).
  const Row rows[] = {
      {"depth 1 sees only the children", "player", 1, 50, "<none>", "<none>", "<none>"},
      {"depth 1 below the controls", "controls", 1, 50, "14", "<none>", "<none>"},
      {"ends at the strict slider", "player", 3, 50, "14", "<none>", "<none>"},
      {"five nodes breadth-first", "region", 9, 5, "<none>", "<none>", "<none>"},
      {"nothing at depth 0", "controls", 0, 50, "<none>", "<none>", "<none>"},
      {"nothing with no nodes", "controls", 5, 0, "<none>", "<none>", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DetectContext ctx;
    desktop_->reset_counters();
    collect_seek_buttons(ctx, find(row.root), row.depth, row.nodes, "video-hit-desc");
    EXPECT_EQ(key_of(ctx.seek_slider), row.seek);
    EXPECT_EQ(key_of(ctx.forward_action), row.forward);
    EXPECT_EQ(key_of(ctx.backward_action), row.backward);
  }
  // Without a strict slider the search goes on to both buttons.
  set_list("VideoControlSeekStrictClass", Json::array());
  set_config("MatchTokens", "StrictSeekSliderTokens", Json::object());
  apply_config(*STATE.lock());
  DetectContext ctx;
  collect_seek_buttons(ctx, find("player"), 3, 50, "video-hit-desc");
  EXPECT_EQ(key_of(ctx.loose_slider), "14");
  EXPECT_EQ(ctx.loose_slider_kind, "video-hit-desc");
  EXPECT_EQ(key_of(ctx.forward_action), "16");
  EXPECT_EQ(key_of(ctx.backward_action), "17");

  // Only sliders are slider candidates, whatever their texts say.
  start(Json{{"tree",
              {{"type", "pane"},
               {"rid", "1"},
               {"hwnd", 1},
               {"children", Json::array({{{"type", "group"}, {"rid", "2"}, {"name", "seek progress"}}})}}}});
  apply_probe_rules();
  DetectContext other;
  collect_seek_buttons(other, find("1"), 2, 10, "video-hit-desc");
  EXPECT_FALSE(other.loose_slider || other.seek_slider);
}

TEST_F(SlidersTest, ActionableNode) {
  EXPECT_EQ(key_of(actionable_node(find("play"))), "12");
  EXPECT_EQ(key_of(actionable_node(find("seek"))), "12");
  EXPECT_EQ(key_of(actionable_node(find("player"))), "11");
  start(Json{{"tree", {{"type", "button"}, {"rid", "1"}, {"hwnd", 1}}}});
  EXPECT_EQ(key_of(actionable_node(find("1"))), "1");  // a button without a parent
}

}  // namespace
}  // namespace kv::test
