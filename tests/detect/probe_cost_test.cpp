// What one cold web probe costs on a large page under the built-in rules: the
// stages read each element's cached texts once, in one call, so the backend
// calls stay a small multiple of the elements the probe looks at, not of the
// properties it reads.
#include "detect/webprobe_fixture.h"
#include "support/news_page.h"

namespace kv::test {
namespace {

class ProbeCostTest : public WebProbeTest {};

TEST_F(ProbeCostTest, ColdProbeOnALargePageStaysWithinItsCallBudget) {
  KV_NEEDS_REGEX();
  start(news_page());
  apply_built_in_rules();
  // Made once for the process, not per probe.
  full_cache_request();
  walk_cache_request();
  raw_view_walker();
  desktop_->reset_counters();
  DetectContext ctx = context_at(640, 400);  // the picture
  EXPECT_TRUE(probe(ctx).hit);
  EXPECT_LE(desktop_->uia_calls(), 100u) << desktop_->uia_calls("read_cached") << " cached reads";
}

}  // namespace
}  // namespace kv::test
