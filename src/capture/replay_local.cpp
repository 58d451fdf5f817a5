// The video-surface check of desktop players on a recorded chain of levels.
#include <algorithm>

#include "base/text.h"
#include "config/config.h"
#include "capture/replay_decision.h"
#include "rules/match.h"

namespace kv {

namespace {

struct LocalLists {
  std::int64_t depth_limit = 10;
  std::vector<std::string> settings_title;
  std::vector<std::string> reject_types;
  std::vector<std::string> reject_full;
  std::vector<std::string> reject_client_name;
  std::vector<std::string> reject_client_no_class;
  std::vector<std::string> video_class_hints;
  std::vector<std::string> accept_types;
};

LocalLists read_local_lists() {
  auto state = STATE.lock();
  LocalLists lists;
  lists.depth_limit = std::max<std::int64_t>(config_get_int(*state, {"Depth", "LocalVideoSurface"}, 10), 1);
  lists.settings_title = keyword_list_terms_locked(*state, "LocalSettingsTitle");
  lists.reject_types = keyword_list_terms_locked(*state, "LocalRejectTypes");
  lists.reject_full = keyword_list_terms_locked(*state, "LocalRejectFull");
  lists.reject_client_name = keyword_list_terms_locked(*state, "LocalRejectClientName");
  lists.reject_client_no_class = keyword_list_terms_locked(*state, "LocalRejectClientNoClass");
  lists.video_class_hints = keyword_list_terms_locked(*state, "LocalVideoClassHints");
  lists.accept_types = keyword_list_terms_locked(*state, "LocalAcceptTypes");
  return lists;
}

// The first term that occurs in the text, both sides lower-cased.
const std::string* first_term_in(const std::vector<std::string>& terms, std::string_view text) {
  const std::string lowered = text::unicode_lower(text);
  for (const std::string& term : terms)
    if (lowered.find(text::unicode_lower(term)) != std::string::npos) return &term;
  return nullptr;
}

// A "process::class" rule: active when it names a class and its process part
// occurs in the process name; then some examined level must carry the class.
struct ClientRule {
  const std::string* text;
  std::string class_part;
  bool satisfied;
};

std::vector<ClientRule> client_rules(const std::vector<std::string>& rules, std::string_view process) {
  const std::string process_lower = text::unicode_lower(process);
  std::vector<ClientRule> out;
  for (const std::string& rule : rules) {
    const std::size_t cut = rule.find("::");
    const std::string process_part = rule.substr(0, cut);
    std::string class_part;
    if (cut != std::string::npos) {
      const std::size_t start = cut + 2;
      class_part = rule.substr(start, rule.find("::", start) - start);
    }
    const bool active =
        !class_part.empty() && process_lower.find(text::unicode_lower(process_part)) != std::string::npos;
    out.push_back({&rule, text::unicode_lower(class_part), !active});
  }
  return out;
}

}  // namespace

LocalCheckResult replay_local_surface_check(const ReplayTree& tree) {
  const LocalLists lists = read_local_lists();
  LocalCheckResult result;
  auto reject = [&](std::string line) {
    result.trace.push_back(std::move(line));
    result.reason = "local-reject";
    return result;
  };

  const ReplayNode& p0 = lookup_node(tree, tree.chain.empty() ? std::string_view() : tree.chain[0]);
  result.trace.push_back("p0: type=" + p0.control_type_name + " class=" + p0.class_name + " id=" + p0.automation_id +
                         " name=" + p0.name);
  result.trace.push_back("ancestors=" + std::to_string(tree.chain.size()) +
                         " depth_limit=" + std::to_string(lists.depth_limit));

  if (first_term_in(lists.settings_title, tree.title))
    return reject("local-reject (settings-title): title=" + tree.title);

  std::vector<ClientRule> rules = client_rules(lists.reject_client_no_class, tree.process);
  bool video_hint = false;
  bool accepted = false;
  for (std::size_t i = 0; i < tree.chain.size(); ++i) {
    const std::string level = std::to_string(i);
    if (static_cast<std::int64_t>(i) >= lists.depth_limit) {
      result.trace.push_back("depth limit " + std::to_string(lists.depth_limit) + " reached at P" + level);
      break;
    }
    const ReplayNode& node = lookup_node(tree, tree.chain[i]);
    const std::string full = element_full_text(node.class_name, node.automation_id, node.name, node.control_type_name);
    if (first_term_in(lists.reject_types, node.control_type_name) || first_term_in(lists.reject_full, full))
      return reject("local-reject at P" + level + ": type=" + node.control_type_name + " full=" + full);
    if (first_term_in(lists.reject_client_name, node.name))
      return reject("local-reject (client-name): name=" + node.name);
    const std::string class_lower = text::unicode_lower(node.class_name);
    for (ClientRule& rule : rules)
      if (!rule.satisfied && class_lower.find(rule.class_part) != std::string::npos) rule.satisfied = true;
    if (const std::string* hint = first_term_in(lists.video_class_hints, full)) {
      result.trace.push_back("local-video-hint at P" + level + ": " + *hint);
      video_hint = true;
    }
    if (first_term_in(lists.accept_types, node.control_type_name)) accepted = true;
  }

  for (const ClientRule& rule : rules)
    if (!rule.satisfied) return reject("local-reject (client-no-class): rule=" + *rule.text);

  if (!video_hint && !accepted) {
    result.trace.push_back("local-no-accept (none of LocalAcceptTypes matched on climb)");
    result.reason = "local-no-accept";
    return result;
  }
  result.reason = video_hint && accepted ? "local-surface-hit (video-hint+accept)"
                  : video_hint           ? "local-surface-hit (video-hint only)"
                                         : "local-surface-hit (accept-type)";
  result.trace.push_back(result.reason);
  result.hit = true;
  return result;
}

}  // namespace kv
