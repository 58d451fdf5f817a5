// The gate walk: one algorithm over two kinds of levels. The replay form walks
// the recorded levels of a sample; the live form walks an element's parents
// and leaves more diagnostics. Both differ only in the level source and the
// hooks of their Ops class below.
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include "config/config.h"
#include "config/state.h"
#include "config/debug.h"
#include "platform/thread.h"
#include "rules/score.h"
#include "base/text.h"
#include "uia/uia.h"

namespace kv {
namespace {

// The texts a level offers to the walk.
struct LevelTexts {
  std::string class_name;
  std::string id;
  std::string name;
  std::string type;
  std::string value;
  std::string localized;
};

struct GateTables {
  std::unordered_set<std::string> allowed_types;
  // Types passed over like admitted ones where the level is picture-sized: a
  // focusable layer over a player's picture (a link, a text field).
  std::unordered_set<std::string> layer_types;
  SharedMatchProgram rules;  // the block rule and the direct-pass tokens
  std::vector<std::string> document_keywords;
};

std::int64_t saturating_trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::string or_empty_word(const std::string& s) { return s.empty() ? std::string("empty") : s; }
std::string or_none(std::string s) { return s.empty() ? std::string("None") : s; }
const char* flag_text(bool b) { return b ? "true" : "false"; }

NodeTexts texts_of(const LevelTexts& l, bool with_value, std::string_view title, std::string_view process) {
  return make_node_texts(l.class_name, l.id, l.name, l.type, with_value ? l.value : std::string_view(), title, process,
                         l.localized);
}

bool group_passes(const Json& group, const NodeTexts& texts) {
  return eval_condition_group(group, texts, nullptr, "").passed;
}

bool blank_after_trim(std::string_view a, std::string_view b, std::string_view c) {
  return text::trim_view(a).empty() && text::trim_view(b).empty() && text::trim_view(c).empty();
}

struct TokenHitInfo {
  std::string name;
  double score = 0;
  std::string detail;
};

// ---- the replay form --------------------------------------------------------------

class ReplayOps {
 public:
  ReplayOps(ReplayScoringRecord& record, const std::vector<LevelSnapshot>& levels, std::string_view title,
            std::string_view process)
      : record_(record), levels_(levels), title_(title), process_(process) {}

  ReplayScoringRecord& record() { return record_; }
  const std::string& title() const { return title_; }
  const std::string& process() const { return process_; }
  static constexpr bool kLive = false;

  bool has_p0() const { return !levels_.empty(); }
  NodeTexts p0_for_depth() const { return texts_of(texts(0), true, "", ""); }
  NodeTexts p0_eight() const { return texts_of(texts(0), true, title_, process_); }
  // Whether level i exists; its texts are read apart, once it passed the depth test.
  bool step_to(std::int64_t i) const { return i >= 0 && static_cast<std::size_t>(i) < levels_.size(); }
  LevelTexts level_texts(std::int64_t i) const { return texts(static_cast<std::size_t>(i)); }
  void perf_enter() {}
  void perf_level_top(std::int64_t, std::size_t) {}
  void perf_level_text(const std::string&) {}

  void clear_levels() { record_.gate_levels.clear(); }
  void push_level(std::int64_t i) {
    const LevelSnapshot& l = levels_[static_cast<std::size_t>(i)];
    record_.gate_levels.push_back({l.class_name, l.automation_id, l.name, l.control_type});
  }
  bool levels_blank() const {
    for (const auto& l : record_.gate_levels)
      if (!blank_after_trim(l[0], l[1], l[2])) return false;
    return true;
  }
  std::vector<NodeTexts> recorded_level_texts() const {
    std::vector<NodeTexts> out;
    for (const auto& l : record_.gate_levels)
      out.push_back(texts_of({l[0], l[1], l[2], l[3], "", ""}, false, title_, process_));
    return out;
  }
  void on_direct_pass(std::int64_t) {}
  bool picture_sized_level(std::int64_t i) const {
    const std::optional<ElementRect>& rect = levels_[static_cast<std::size_t>(i)].rect;
    return rect && picture_sized(*rect, read_layout_settings());
  }
  bool already_counted(std::int64_t i) {
    const std::string key = recorded_score_key(levels_[static_cast<std::size_t>(i)]);
    if (key.empty()) return false;
    const auto it = record_.counted_elements.find(key);
    return it != record_.counted_elements.end() && it->second && replay_gate_passed(record_);
  }
  std::optional<TokenHitInfo> score_bucket(std::int64_t i) {
    const LevelSnapshot& l = levels_[static_cast<std::size_t>(i)];
    const TokenBucket bucket = bucket_for(l.control_type.empty() ? std::string("group") : l.control_type);
    BucketHit hit = score_bucket_on_level(record_, bucket, l.runtime_key, l, 0, title_, process_);
    if (!hit.token) return std::nullopt;
    return TokenHitInfo{hit.token->name, hit.token->score, std::move(hit.hit.detail)};
  }
  void on_token_hit(std::int64_t) {}
  void on_accepted_hit(std::int64_t) {}
  void on_end() {}

  static TokenBucket bucket_for(const std::string& type) {
    auto state = STATE.lock();
    const auto it = state->gate_token_buckets.find(type);
    return it == state->gate_token_buckets.end() ? TokenBucket() : it->second;
  }

  static std::string blocked_segment(const std::string& lt, std::int64_t) { return lt + " | blocked"; }
  static std::string deny_segment(const std::string& lt, std::int64_t, const std::string& key) {
    return lt + " | deny-type=" + key;
  }
  static std::string blank_pass_segment(const std::string& lt, std::int64_t, std::int64_t n) {
    return lt + " | doc-blank-pass(+" + std::to_string(n) + ")";
  }
  static std::string direct_segment(const std::string& lt, const std::string& name) {
    return lt + " | direct-pass=" + name;
  }
  static const char* skip_arrow() { return "->"; }

 private:
  LevelTexts texts(std::size_t i) const {
    const LevelSnapshot& l = levels_[i];
    return {l.class_name, l.automation_id, l.name, l.control_type, l.value, l.localized};
  }
  ReplayScoringRecord& record_;
  const std::vector<LevelSnapshot>& levels_;
  std::string title_;
  std::string process_;
};

// ---- the live form ------------------------------------------------------------------

class LiveOps {
 public:
  // P0 is read on first use: a disabled gate reads nothing.
  LiveOps(DetectContext& context, const UiaElement& element, std::string_view title, std::string_view process)
      : context_(context), element_(element), title_(title), process_(process) {}

  DetectContext& record() { return context_; }
  const std::string& title() const { return title_; }
  const std::string& process() const { return process_; }
  static constexpr bool kLive = true;

  bool has_p0() const { return static_cast<bool>(element_); }
  NodeTexts p0_for_depth() { return p0_eight(); }
  NodeTexts p0_eight() {
    const NodeProperties& p0 = p0_properties();
    return texts_of({p0.class_name, p0.automation_id, p0.name, p0.control_type_name, p0.value, p0.localized_type}, true,
                    title_, process_);
  }
  // Moves to the parent for every level after P0; whether there is an element.
  bool step_to(std::int64_t i) {
    if (i > 0) {
      if (perf_enabled()) perf_log("gate.ck", 0, "step=parent_walk");
      element_ = parent(element_);
    }
    return static_cast<bool>(element_);
  }
  LevelTexts level_texts(std::int64_t i) {
    props_ = i == 0 ? p0_properties() : node_properties(element_);
    return LevelTexts{text::trim(props_.class_name),
                      text::trim(props_.automation_id),
                      text::trim(props_.name),
                      props_.control_type_name,
                      props_.value,
                      props_.localized_type};
  }
  void perf_enter() {
    if (perf_enabled()) perf_log("gate.ck", 0, "enter|tid=" + std::to_string(platform::current_thread_id()));
  }
  void perf_level_top(std::int64_t i, std::size_t types) {
    if (perf_enabled()) perf_log("gate.ck", 0, "level=" + std::to_string(i) + "|types=" + std::to_string(types));
  }
  void perf_level_text(const std::string& lt) {
    if (perf_enabled()) perf_log("gate.ck", 0, lt);
  }

  void clear_levels() { context_.gate_levels.clear(); }
  void push_level(std::int64_t) { context_.gate_levels.push_back(props_); }
  bool levels_blank() const {
    for (const NodeProperties& p : context_.gate_levels)
      if (!blank_after_trim(p.class_name, p.automation_id, p.name)) return false;
    return true;
  }
  std::vector<NodeTexts> recorded_level_texts() const {
    std::vector<NodeTexts> out;
    for (const NodeProperties& p : context_.gate_levels)
      out.push_back(
          texts_of({p.class_name, p.automation_id, p.name, p.control_type_name, "", ""}, false, title_, process_));
    return out;
  }
  void on_direct_pass(std::int64_t) {
    context_.gate_leaf = {"None", "None", "None"};
    context_.gate_hit_element = element_;
  }
  bool picture_sized_level(std::int64_t) const {
    return picture_sized(cached_element_rect(element_), read_layout_settings());
  }
  bool already_counted(std::int64_t) {
    const bool excluded = element_score_excluded(context_, element_);
    const bool hpg = gate_passed(context_);
    if (DEBUG_LOGGING)
      debug_log("kelvorant_gate_inherit.log", "GATE-INHERIT|class=" + log_field(props_.class_name) +
                                                  "|type=" + log_field(props_.control_type_name) +
                                                  "|excluded=" + flag_text(excluded) + "|hpg=" + flag_text(hpg) +
                                                  "|gmt=" + log_field(context_.gate_matched_token) +
                                                  "|msize=" + std::to_string(context_.counted_elements.size()));
    return excluded && hpg;
  }
  std::optional<TokenHitInfo> score_bucket(std::int64_t) {
    const TokenBucket bucket =
        ReplayOps::bucket_for(props_.control_type_name.empty() ? std::string("group") : props_.control_type_name);
    TokenTried log_gate_tokens;
    if (DEBUG_LOGGING) {
      log_gate_tokens = [this](const CompiledToken& token, const TokenHit& hit) {
        if (token.name != "DirectGatePassToken" && token.name != "GatePassOnlyToken") return;
        debug_log("kelvorant_gate_token.log",
                  "GATE-TOKEN|token=" + token.name + "|hit=" + flag_text(hit.hit) +
                      "|class=" + log_field(props_.class_name) + "|type=" + log_field(props_.control_type_name) +
                      "|id=" + log_field(props_.automation_id) + "|name=" + log_field(props_.name) +
                      "|detail=" + log_field(hit.detail));
      };
    }
    BucketHit hit =
        score_bucket_on_properties(context_, bucket, element_, props_, 0, title_, process_, log_gate_tokens);
    if (!hit.token) return std::nullopt;
    return TokenHitInfo{hit.token->name, hit.token->score, std::move(hit.hit.detail)};
  }
  void on_token_hit(std::int64_t) { context_.gate_hit_element = element_; }
  void on_accepted_hit(std::int64_t i) { context_.gate_hit_marker = "P" + std::to_string(i) + ":hit=1"; }
  void on_end() { context_.gate_hit_marker.clear(); }

  static std::string blocked_segment(const std::string& lt, std::int64_t) { return lt + " | \U0001F6AB blocked"; }
  static std::string deny_segment(const std::string&, std::int64_t i, const std::string& key) {
    return "P" + std::to_string(i) + " | \U0001F6AB deny-type=" + key;
  }
  static std::string blank_pass_segment(const std::string&, std::int64_t i, std::int64_t n) {
    return "P" + std::to_string(i) + " | \u23ED\uFE0F doc-blank-pass(+" + std::to_string(n) + ")";
  }
  static std::string direct_segment(const std::string& lt, const std::string& name) {
    return lt + " | \u2705 direct-pass=" + name;
  }
  static const char* skip_arrow() { return "\u2192"; }

 private:
  // P0 is read before the walk leaves it (for the site-override depth or its level texts).
  const NodeProperties& p0_properties() {
    if (!p0_) p0_ = node_properties(element_);
    return *p0_;
  }

  DetectContext& context_;
  UiaElement element_;
  std::string title_;
  std::string process_;
  std::optional<NodeProperties> p0_;
  NodeProperties props_;
};

template <class Ops>
GateResult gate_walk(Ops& ops) {
  auto& r = ops.record();
  {
    auto state = acquire_gate_lock();
    if (!config_get_bool(*state, {"GateScore", "Enabled"}, true)) return {};
  }
  std::int64_t fallback = 1;
  SharedSiteRules sites;
  {
    auto state = STATE.lock();
    fallback = std::max<std::int64_t>(
        0, saturating_trunc(config_get_number(*state, {"GateScore", "FallbackParentLevels"}, 1)));
    sites = state->site_rules;
  }
  if (ops.has_p0() && sites) {
    const NodeTexts p0 = ops.p0_for_depth();
    for (const SiteRule& site : *sites)
      if (site.fallbackParentLevels && *site.fallbackParentLevels > 0 && *site.fallbackParentLevels > fallback &&
          group_passes(site.match, p0))
        fallback = *site.fallbackParentLevels;
  }
  GateTables tables;
  {
    auto state = acquire_gate_lock();
    tables.allowed_types = state->gate_allowed_types;
    for (const std::string& type : config_get_string_list(*state, {"GateScore", "LayerTypes"}))
      tables.layer_types.insert(text::unicode_lower(text::trim(type)));
    tables.rules = state->match_program;
    tables.document_keywords = state->scoreable_document_id_keywords;
  }
  ops.perf_enter();
  const bool tracing = DEBUG_LOGGING || perf_enabled();
  std::string trace;
  auto append = [&](const std::string& segment) {
    if (!tracing) return;
    if (!trace.empty()) trace += " || ";
    trace += segment;
  };
  ops.clear_levels();
  bool pass_seen = false;
  std::int64_t pass_level = 0;
  auto result = [&](bool passed, std::int64_t level) {
    return GateResult{trace, passed, static_cast<std::int32_t>(level)};
  };

  // The one extra level for blank levels, granted once per record.
  const auto grant_extra_level = [&](std::int64_t i) {
    if (i <= fallback || r.gate_extra_level || !ops.levels_blank()) return;
    fallback += 1;
    r.gate_extra_level = true;
  };
  for (std::int64_t i = 0;; ++i) {
    const bool present = ops.step_to(i);
    // The live walk grants it as it moves on, so also when no parent follows;
    // the replay at the top of a recorded level.
    if (present || Ops::kLive) grant_extra_level(i);
    if (!present) break;
    ops.perf_level_top(i, tables.allowed_types.size());
    // A level past the limit is not read.
    if (i > fallback) break;
    const LevelTexts lvl = ops.level_texts(i);
    std::string level_text;
    if (tracing) {
      level_text = "P" + std::to_string(i) + " | type=" + log_field(or_empty_word(lvl.type)) +
                   " | class=" + log_field(or_empty_word(lvl.class_name)) +
                   " | id=" + log_field(or_empty_word(lvl.id)) + " | name=" + log_field(or_empty_word(lvl.name));
      ops.perf_level_text(level_text);
    }
    const std::string type_key = lvl.type.empty() ? std::string("group") : text::unicode_lower(lvl.type);

    bool scoreable = false;
    bool blank_shell = false;
    if (type_key == "document") {
      const std::string id_lower = text::unicode_lower(lvl.id);
      for (const std::string& keyword : tables.document_keywords)
        if (!keyword.empty() && id_lower.find(keyword) != std::string::npos) scoreable = true;
      blank_shell = lvl.class_name.empty() && (id_lower == "rootwebarea" || (lvl.id.empty() && lvl.value.empty()));
      if (id_lower == "rootwebarea" && DEBUG_LOGGING)
        debug_log("kelvorant_ckflow.log", "ckflow|rootwebarea_observe|level=P" + std::to_string(i) +
                                              "|value=" + log_field(lvl.value) + "|name=" + log_field(lvl.name) +
                                              "|class=" + log_field(lvl.class_name) +
                                              "|blank_shell=" + flag_text(blank_shell));
    }

    if (!blank_shell && !pass_seen && tables.rules->detect_block_rule) {
      const NodeTexts texts = texts_of(lvl, false, ops.title(), ops.process());
      MatchInput input(texts);
      const std::optional<std::string> block =
          match_rule_hit({tables.rules, &tables.rules->detect_block_rule->rule}, input, nullptr, "");
      if (block) {
        if (DEBUG_LOGGING)
          debug_log("kelvorant_ckflow.log", "ckflow|detect_block_hit|level=P" + std::to_string(i) +
                                                "|type=" + log_field(lvl.type) + "|class=" + log_field(lvl.class_name) +
                                                "|id=" + log_field(lvl.id) + "|name=" + log_field(lvl.name) +
                                                "|value=" + log_field(lvl.value) + "|detail=" + log_field(*block));
        r.blocked = true;
        r.block_rule = "DetectBlock";
        r.block_level = static_cast<std::int32_t>(i);
        r.block_detail = *block;
        append(Ops::blocked_segment(level_text, i));
        return result(false, i);
      }
    }

    std::optional<std::string> direct;
    if (!scoreable) {
      const NodeTexts all = texts_of(lvl, true, ops.title(), ops.process());
      MatchInput input(all);
      for (const MatchProgram::DirectPass& token : tables.rules->direct_pass_tokens) {
        std::optional<std::string> detail = match_rule_hit({tables.rules, token.match}, input, nullptr, "");
        if (!detail) continue;
        r.gate_level = static_cast<std::int32_t>(i);
        r.gate_score = 0;
        r.gate_bucket = "0";
        r.gate_detail = std::move(*detail);
        r.gate_matched_token = token.name;
        r.gate_hit = true;
        ops.on_direct_pass(i);
        direct = token.name;
        break;
      }
    }

    if (!tables.allowed_types.empty() && !tables.allowed_types.count(type_key) && !direct && !scoreable &&
        !(tables.layer_types.count(type_key) && ops.picture_sized_level(i))) {
      const std::int64_t n = blank_shell ? blank_shell_pass_levels() : 0;
      if (n <= 0) {
        append(Ops::deny_segment(level_text, i, type_key));
        break;
      }
      fallback += n;
      append(Ops::blank_pass_segment(level_text, i, n));
    }

    if (direct) {
      append(Ops::direct_segment(level_text, *direct));
      pass_seen = true;
      pass_level = i;
    }

    ops.push_level(i);

    if (!ops.already_counted(i)) {
      std::optional<TokenHitInfo> hit = ops.score_bucket(i);
      if (!hit) {
        if (!pass_seen) append(level_text + " | hit=none");
        continue;
      }
      r.gate_level = static_cast<std::int32_t>(i);
      r.gate_score = hit->score;
      r.gate_bucket = format_score_number(hit->score);
      r.gate_detail = hit->detail;
      r.gate_matched_token = hit->name;
      const GateLeafRef leaf = parse_gate_leaf_hit(hit->detail);
      r.gate_leaf = {or_none(leaf.field), or_none(leaf.key), or_none(leaf.term)};
      r.gate_hit = true;
      ops.on_token_hit(i);
    }

    // Gate hit: a matching site override may ask for a deeper level.
    std::int64_t d = 0;
    if (sites) {
      std::optional<NodeTexts> p0;
      std::optional<std::vector<NodeTexts>> recorded;
      for (const SiteRule& site : *sites) {
        if (!site.gateMinLevel || *site.gateMinLevel <= 0 || *site.gateMinLevel <= d) continue;
        if (!p0) p0 = ops.p0_eight();
        bool holds = group_passes(site.match, *p0);
        if (!holds) {
          if (!recorded) recorded = ops.recorded_level_texts();
          for (const NodeTexts& t : *recorded)
            if (group_passes(site.match, t)) {
              holds = true;
              break;
            }
        }
        if (holds) d = *site.gateMinLevel;
      }
    }
    const std::string score_text = format_score_number(r.gate_score);
    if (d != 0 && i < d) {
      fallback = std::max(fallback, d);
      append(level_text + " | hit=score-" + score_text + " | gateMinLevel=" + std::to_string(d) + ">P" +
             std::to_string(i) + Ops::skip_arrow() + "skip");
      continue;
    }
    ops.on_accepted_hit(i);
    append(level_text + " | hit=score-" + score_text +
           " | token=" + (r.gate_matched_token.empty() ? std::string("?") : r.gate_matched_token));
    if (token_is_pass_only(r.gate_matched_token)) {
      pass_seen = true;
      pass_level = i;
      continue;
    }
    return result(true, i);
  }
  ops.on_end();
  return result(pass_seen, pass_level);
}

}  // namespace

bool gate_passed(const DetectContext& context) {
  bool enabled = true;
  double threshold = 1;
  {
    auto state = STATE.lock();
    enabled = config_get_bool(*state, {"GateScore", "Enabled"}, true);
    threshold = config_get_number(*state, {"GateScore", "AllowThreshold"}, 1);
  }
  if (!enabled) return true;
  if (context.gate_score >= threshold) return true;
  return !context.gate_matched_token.empty() && token_is_pass_only(context.gate_matched_token);
}

bool replay_gate_passed(const ReplayScoringRecord& record) {
  auto state = STATE.lock();
  if (!config_get_bool(*state, {"GateScore", "Enabled"}, true)) return true;
  return record.gate_score >= config_get_number(*state, {"GateScore", "AllowThreshold"}, 1);
}

std::int64_t blank_shell_pass_levels() {
  double v = 0;
  {
    auto state = STATE.lock();
    v = config_get_number(*state, {"GateScore", "BlankShellPassLevels"}, 0);
  }
  const std::int64_t n = saturating_trunc(v);
  return n < 1 ? 0 : std::min<std::int64_t>(n, 8);
}

GateResult gate_check_levels(ReplayScoringRecord& record, const std::vector<LevelSnapshot>& levels,
                             std::string_view title, std::string_view process) {
  ReplayOps ops(record, levels, title, process);
  return gate_walk(ops);
}

GateResult gate_check(DetectContext& context, const UiaElement& element, std::string_view title,
                      std::string_view process) {
  if (!element) return {};
  LiveOps ops(context, element, title, process);
  return gate_walk(ops);
}

}  // namespace kv
