// Player-session affinity: whether two top-level windows show one player's
// video, as the control rule behind the current video configures it in its
// seek profile's SessionRootAffinity.
//
// Threads: the detect thread and the seeking thread; STATE is taken for short
// copies, so the caller must not hold it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "platform/uia_types.h"

namespace kv {

bool is_same_player_session(WindowHandle a, WindowHandle b);

// The name, trimmed and lower-cased, equals one of the items (non-texts count
// as empty). An empty name is in no list.
bool process_in_list(std::string_view name, const Json& items);

// The element under the pointer, or one of its ancestors (depth elements in
// all; a negative depth sets no bound), has a class name in the list.
bool probe_ancestor_classes(const Json& classes, std::int64_t depth);

// Some pair's two fragments are found in the two titles, in either order.
bool window_titles_match_pair(std::string_view title_a, std::string_view title_b, const Json& pairs);

}  // namespace kv
