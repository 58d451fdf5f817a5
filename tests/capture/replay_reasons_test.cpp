// One small sample per decision reason, judged as the "--replay" run judges it.
#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

class ReplayReasons : public ReplayTest {};

TEST_F(ReplayReasons, EachSampleGivesItsReason) {
  KV_NEEDS_REGEX();  // keyword lists match through their compiled patterns
  struct Row {
    const char* file;
    const char* reason;
    bool hit;
  };
  const Row rows[] = {
      {"non-video-cases/no-p0.json", "no-p0", false},
      {"video-cases/self-probe.json", "self-probe seek slider", true},
      {"non-video-cases/detect-block.json", "detect-block:DetectBlock | name contains advertisement", false},
      {"non-video-cases/gate-rejected-token.json", "gate-rejected", false},
      {"non-video-cases/gate-rejected.json", "gate-rejected (no positive gate token in chain P0..Pn)", false},
      {"video-cases/video-score-gate.json", "video-score-gate: gate chain alone reached threshold | score=12.00", true},
      // The advert's region lies within the gate's levels above the play button the gate passed on;
      // the rule that blocks is named as the gate names its own.
      {"non-video-cases/oneshot-detect-block.json", "detect-block:DetectBlock | name contains advertisement", false},
      {"non-video-cases/no-one-shot-root.json", "no-one-shot-root (gate chain didn't reach an allowed root type)",
       false},
      {"non-video-cases/spatial-denied.json", "one-shot detect-block:slider-spatial-denied", false},
      // No seek slider: the player around the hit holds the pointer, one pixel allowed below it.
      {"video-cases/container-edge.json", "oneshot-findall: 4 nodes scored 10 >= 10 (root=P0)", true},
      {"non-video-cases/container-spatial-denied.json", "one-shot detect-block:container-spatial-denied", false},
      {"video-cases/oneshot-direct.json", "oneshot-direct: found seek slider seek bar | class=progress-bar | score=14",
       true},
      {"video-cases/oneshot-findall-slider.json", "oneshot-findall: 4 nodes scored 10 >= 10", true},
      {"video-cases/oneshot-findall-root.json", "oneshot-findall: 4 nodes scored 10 >= 10 (root=P0)", true},
      {"video-cases/ancestor-walk.json", "ancestor-walk: depth=1 score=16.00 >= 10.00", true},
      {"non-video-cases/findall-under-slider.json",
       "oneshot-direct slider-score-under 4.0<10.0; findall also under threshold; ancestor-walk: no threshold reached "
       "after 3 levels | total=4",
       false},
      {"non-video-cases/findall-under-root.json",
       "no seek slider by FindFirst; FindAll scored 7.0 < 10.0; ancestor-walk: no threshold reached after 2 levels",
       false},
      {"non-video-cases/walk-skipped.json",
       "no seek slider by FindFirst; FindAll scored 0.0 < 10.0; ancestor-walk-skipped (gate not positive)", false},
      {"video-cases/local-hint-accept.json", "[local] local-surface-hit (video-hint+accept)", true},
      {"video-cases/local-hint-only.json", "[local] local-surface-hit (video-hint only)", true},
      {"video-cases/local-accept.json", "[local] local-surface-hit (accept-type)", true},
      {"non-video-cases/local-reject-type.json", "[local] local-reject", false},
      {"non-video-cases/local-settings.json", "[local] local-reject", false},
      {"non-video-cases/local-client-name.json", "[local] local-reject", false},
      {"non-video-cases/local-no-class.json", "[local] local-reject", false},
      {"non-video-cases/local-no-accept.json", "[local] local-no-accept", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const ReplayRow r = replay_row(sample("cases/" + std::string(row.file)), row.file);
    EXPECT_EQ(r.reason, row.reason);
    EXPECT_EQ(r.hit, row.hit);
    if (!r.reason.starts_with("[local] ")) {
      EXPECT_EQ(r.trace.back(), r.reason);
    }
  }
}

}  // namespace
}  // namespace kv::test
