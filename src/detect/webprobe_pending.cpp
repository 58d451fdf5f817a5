// Stand-in until the web probe is built: every probe misses.
#include "detect/webprobe.h"

namespace kv {

WebCheckResult run_web_probe(const UiaElement&, DetectContext&) { return {}; }

}  // namespace kv
