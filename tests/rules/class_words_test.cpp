// The class words of the built-in rules document match as words: a library's
// prefix or the head of a compound class name is the name's namespace, not a
// player word, and a word inside another word is none.
#include <gtest/gtest.h>

#include "config/config.h"
#include "support/needs_regex.h"
#include "support/sandbox.h"

namespace kv::test {
namespace {

TEST(BuiltInClassWords, MatchAsWordsOutsideTheHeadOfACompound) {
  KV_NEEDS_REGEX();
  const Json document = parse_json(load_rules_json()).value();
  struct Row {
    const char* pattern;  // a Regex entry of the document
    const char* class_text;
    bool matches;
  };
  const Row rows[] = {
      {"VideoSurfaceClass", "player", true},
      {"VideoSurfaceClass", "video-player", true},
      {"VideoSurfaceClass", "art-video-player art-subtitle-show", true},
      {"VideoSurfaceClass", "op-player__video", true},
      {"VideoSurfaceClass", "xgplayer xgplayer-pc", false},  // a word inside another word
      {"VideoSurfaceClass", "dplayer nplayer aplayer", false},
      {"VideoSurfaceClass", "media-control", false},  // the head of a compound: its namespace
      {"VideoSurfaceClass", "video-js", false},
      {"PictureLayerClass", "vjs-poster", true},
      {"PictureLayerClass", "plyr__poster", true},
      {"PictureLayerClass", "poster-icon", false},
      {"ControlBarClass", "vjs-control-bar", true},
      {"ControlBarClass", "plyr__controls", true},
      {"ControlBarClass", "controls-autohide", false},
      {"PlayClassWord", "xgplayer-play", true},
      {"PlayClassWord", "play-wrapper", false},
      {"PlayClassWord", "display", false},
      {"FullscreenClass", "vjs-fullscreen-control", true},
      {"FullscreenClass", "xgplayer-cssfullscreen", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " on " + row.class_text);
    const std::optional<Regex> pattern = compile_document_regex(document["Regex"][row.pattern].get<std::string>());
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->is_match(row.class_text), row.matches);
  }
}

}  // namespace
}  // namespace kv::test
