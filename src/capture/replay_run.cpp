// The "--replay" run: both labelled folders, one row per readable sample,
// statistics, the two report files and the console summary.
#include "capture/replay_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

#include "base/fsutil.h"
#include "base/text.h"
#include "capture/replay_decision.h"
#include "config/debug.h"
#include "config/state.h"
#include "detect/routing.h"
#include "platform/files.h"

namespace kv {

namespace {

struct SampleGroup {
  const char* label;
  const char* folder;
};
constexpr SampleGroup kGroups[] = {{"video", "video-cases"}, {"non-video", "non-video-cases"}};

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Following links. A pipe or a device would block the read or never end it.
bool regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> out;
  for (const auto& part : fs::path_from_utf8(path)) out.push_back(fs::path_to_utf8(part));
  return out;
}

std::string web_trace_gate_line(const ReplayRecord& record) {
  if (record.gate_level_id)
    return "gate: total=" + format_score_number(record.gate_score) + " token=" + record.gate_matched_token + " @P" +
           std::to_string(record.gate_level);
  return "gate: none (total=" + format_score_number(record.gate_score) + ")";
}

// Links are followed, but a folder reached twice (a link to "." or to a
// folder above) is listed once: its canonical path is remembered.
void collect_json_files_once(const std::filesystem::path& folder, std::set<std::filesystem::path>& visited,
                             std::vector<std::string>& out) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
  if (ec || !visited.insert(canonical).second) return;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (is_folder(path)) {
      collect_json_files_once(path, visited, out);
      continue;
    }
    const std::string name = fs::path_to_utf8(path.filename());
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "json" && regular_file(path))
      out.push_back(fs::path_to_utf8(path));
  }
}

std::vector<std::string> web_trace(const ReplayTree& tree, const ReplayResult& result) {
  const ReplayRecord& record = result.record;
  const ReplayNode& p0 = lookup_node(tree, tree.chain.empty() ? std::string_view() : tree.chain[0]);
  std::vector<std::string> trace;
  trace.push_back("p0: type=" + p0.control_type_name + " class=" + p0.class_name + " id=" + p0.automation_id +
                  " name=" + p0.name);
  trace.push_back("ancestors=" + std::to_string(tree.chain.size()) + " nodes=" + std::to_string(tree.nodes.size()));
  if (!tree.url.empty()) trace.push_back("url: " + tree.url);
  trace.push_back(web_trace_gate_line(record));
  trace.push_back("video_score_total=" + fixed_decimals(record.video_score, 2) +
                  " threshold=" + fixed_decimals(effective_hit_threshold(record), 2));
  if (record.matched_seek_slider) trace.push_back("matched_seek_slider key=" + *record.matched_seek_slider);
  if (record.detected_loose_seek_slider)
    trace.push_back("detected_loose_seek_slider key=" + *record.detected_loose_seek_slider);
  if (!record.score_lines.empty()) {
    trace.push_back("score_breakdown:");
    const std::size_t shown = std::min<std::size_t>(record.score_lines.size(), 12);
    for (std::size_t i = 0; i < shown; ++i) trace.push_back("  - " + record.score_lines[i]);
  }
  trace.push_back(result.reason);
  return trace;
}

void print_summary(const std::vector<ReplayRow>& rows, const ReplayStatistics& stats) {
  replay_say("[replay] HIT=" + std::to_string(stats.hits) + " MISS=" + std::to_string(stats.misses) +
             " total=" + std::to_string(stats.total));
  for (const SampleGroup& group : kGroups) {
    const auto samples = stats.label_samples.find(group.label);
    if (samples == stats.label_samples.end() || samples->second == 0) continue;
    const auto hits_it = stats.label_hits.find(group.label);
    const std::uint64_t hits = hits_it == stats.label_hits.end() ? 0 : hits_it->second;
    const std::string counts =
        std::to_string(hits) + "/" + std::to_string(samples->second) + " = " + rate_text(hits, samples->second) + "%";
    if (std::string_view(group.label) == "video")
      replay_say("[replay] [video] 召回率: HIT " + counts + " (目标≈100%)");
    else
      replay_say("[replay] [" + std::string(group.label) + "] 误命中率: HIT " + counts + " (目标≈0%)");
  }
  for (const ReplayRow& row : rows)
    replay_say(std::string("  [") + (row.hit ? "HIT " : "MISS") + "] " + first_scalars(row.title, 40) + " | " +
               row.process + " | " + row.reason);
}

}  // namespace

std::string first_scalars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) text::decode_utf8(text, pos);
  return std::string(text.substr(0, pos));
}

std::string rate_text(std::uint64_t part, std::uint64_t whole) {
  return fixed_decimals(static_cast<double>(part) * 100.0 / static_cast<double>(whole), 1);
}

void replay_say(std::string_view line) {
  if (!DEBUG_LOGGING) return;
  std::string text(line);
  text.push_back('\n');
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void write_report_file(const std::string& path, std::string_view text) {
  std::string reason;
  if (!platform::replace_file(path, text, &reason))
    std::fputs(("[replay] cannot write " + path + ": " + reason + "\n").c_str(), stderr);
}

void collect_json_files(const std::string& folder, std::vector<std::string>& out) {
  std::set<std::filesystem::path> visited;
  collect_json_files_once(fs::path_from_utf8(folder), visited, out);
}

void sort_sample_paths(std::vector<std::string>& paths) {
  std::vector<std::pair<std::vector<std::string>, std::string>> keyed;
  keyed.reserve(paths.size());
  for (std::string& path : paths) keyed.emplace_back(path_components(path), std::move(path));
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) paths[i] = std::move(keyed[i].second);
}

std::optional<ReplayTree> read_sample_file(const std::string& path) {
  // A missing file is left to the read, which names the system's reason.
  std::error_code ec;
  const auto status = std::filesystem::status(fs::path_from_utf8(path), ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    replay_say("[replay] read fail " + path + ": not a regular file");
    return std::nullopt;
  }
  Result<std::string> bytes = platform::read_file(path, SAMPLE_MAX_FILE_BYTES);
  if (!bytes) {
    replay_say("[replay] read fail " + path + ": " + bytes.error());
    return std::nullopt;
  }
  if (!text::is_valid_utf8(*bytes)) {
    replay_say("[replay] read fail " + path + ": the file is not UTF-8 text");
    return std::nullopt;
  }
  const Result<SampleDocument> sample = parse_sample_text(*bytes);
  if (!sample) {
    replay_say("[replay] parse fail " + path + ": " + sample.error());
    return std::nullopt;
  }
  if (sample->cut)
    replay_say("[replay] " + path + ": only its first " + std::to_string(SAMPLE_MAX_NODES) + " nodes are read");
  return read_ui_tree_sample(sample->document);
}

bool is_local_player_sample(std::string_view path, std::string_view process) {
  const std::string process_lower = text::unicode_lower(process);
  std::string route;
  {
    auto state = STATE.lock();
    route = process_route(*state, process_lower);
  }
  // A browser or a player the document knows routes the sample as it routes
  // the live window: a page about a player stays a page.
  if (route == "browser") return false;
  if (route == "localplayer") return true;
  for (std::string_view word : {"player", "potplayer", "vlc", "mpv", "mpc", "llplayer"})
    if (process_lower.find(word) != std::string::npos) return true;
  const std::string path_lower = text::unicode_lower(path);
  for (std::string_view word : {"player", "potplayer", "vlc", "mpv", "llplayer"})
    if (path_lower.find(word) != std::string::npos) return true;
  return false;
}

ReplayRow replay_row(const ReplayTree& tree, std::string_view local_path) {
  ReplayRow row;
  row.title = tree.title;
  row.process = tree.process;
  row.url = tree.url;
  row.cursor_x = tree.cursor_x;
  row.cursor_y = tree.cursor_y;
  if (is_local_player_sample(local_path, tree.process)) {
    LocalCheckResult local = replay_local_surface_check(tree);
    row.reason = "[local] " + local.reason;
    row.hit = local.hit;
    row.trace = std::move(local.trace);
    return row;
  }
  const ReplayResult result = evaluate_sample(tree, tree.title, text::unicode_lower(tree.process));
  const ReplayRecord& r = result.record;
  row.reason = result.reason;
  row.hit = result.hit;
  row.trace = web_trace(tree, result);
  static_cast<ReplayCounters&>(row) = r;
  row.gate_score = r.gate_score;
  row.video_score = r.video_score;
  row.gate_level = r.gate_level;
  return row;
}

std::optional<std::string> path_below(std::string_view path, std::string_view folder) {
  const std::vector<std::string> parts = path_components(path);
  std::vector<std::string> base = path_components(folder);
  // A trailing separator makes an empty last component.
  while (!base.empty() && base.back().empty()) base.pop_back();
  if (base.empty() || parts.size() < base.size() || !std::equal(base.begin(), base.end(), parts.begin()))
    return std::nullopt;
  std::string out;
  for (std::size_t i = base.size(); i < parts.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out += parts[i];
  }
  return out;
}

std::string sample_name(std::string_view path) {
  std::string name = path_below(path, exe_dir()).value_or(std::string(path));
  std::replace(name.begin(), name.end(), '\\', '/');
  return text::utf8_lossy(name);
}

ReplayOutcome classify_replay_outcome(bool hit, std::string_view reason) {
  struct Rule {
    std::string_view test;
    bool contains;
    const char* stage;
  };
  static constexpr Rule kHitRules[] = {{"self-probe", false, "self-probe"},
                                       {"video-score-gate:", false, "gate"},
                                       {"oneshot-direct:", false, "oneshot-findfirst"},
                                       {"oneshot-findall:", false, "oneshot-findall"},
                                       {"ancestor-walk: depth=", false, "ancestor-walk"}};
  static constexpr Rule kMissRules[] = {{"detect-block:", false, "detect-block(gate)"},
                                        {"one-shot detect-block:", false, "detect-block(oneshot)"},
                                        {"gate-rejected", false, "gate-rejected"},
                                        {"no-one-shot-root", false, "no-one-shot-root"},
                                        {"spatial denied", true, "slider-spatial-denied"},
                                        {"findall also under threshold", true, "oneshot-findall-under"}};
  auto applies = [&](const Rule& rule) {
    return rule.contains ? reason.find(rule.test) != std::string_view::npos : reason.starts_with(rule.test);
  };
  if (hit) {
    for (const Rule& rule : kHitRules)
      if (applies(rule)) return {"hit", rule.stage};
    return {"hit", "other"};
  }
  if (reason == "no-p0") return {"miss", "no-p0"};
  for (const Rule& rule : kMissRules)
    if (applies(rule)) return {"miss", rule.stage};
  const bool findall = reason.find("FindAll scored") != std::string_view::npos;
  if (findall && reason.find("ancestor-walk") != std::string_view::npos) return {"miss", "oneshot-findall-under"};
  if (reason.find("ancestor-walk: no threshold") != std::string_view::npos) return {"miss", "ancestor-walk-exhausted"};
  return {"miss", "other"};
}

bool replay_result_order(const ReplayRow& a, const ReplayRow& b) {
  auto correct = [](const ReplayRow& row) {
    if (row.label == "non-video") return !row.hit;
    if (row.label == "video") return row.hit;
    return true;
  };
  const bool ca = correct(a);
  const bool cb = correct(b);
  if (ca != cb) return !ca;
  if (a.label != b.label) return a.label < b.label;
  return !a.hit && b.hit;
}

TimingStats timing_stats(const std::vector<std::uint64_t>& values) {
  if (values.empty()) return {};
  std::vector<std::uint64_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  TimingStats stats;
  stats.min = sorted.front();
  stats.max = sorted.back();
  const std::size_t n = sorted.size();
  stats.median =
      n % 2 ? static_cast<double>(sorted[n / 2]) : static_cast<double>(sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  std::uint64_t sum = 0;
  for (std::uint64_t v : sorted) sum += v;
  stats.mean = static_cast<double>(sum) / static_cast<double>(n);
  return stats;
}

std::uint64_t visits_total(const ReplayRow& row) { return row.gate_chain + row.ff_scan + row.fa_visit + row.aw_iter; }

std::int64_t gate_bucket_key(double gate_score) {
  const double key = std::round(gate_score * 10.0);
  if (std::isnan(key)) return 0;
  if (key >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (key <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(key);
}

ReplayStatistics replay_statistics(const std::vector<ReplayRow>& rows) {
  ReplayStatistics stats;
  for (const ReplayRow& row : rows) {
    const ReplayOutcome outcome = classify_replay_outcome(row.hit, row.reason);
    const std::uint64_t visits = visits_total(row);
    ++stats.total;
    ++stats.label_samples[row.label];
    GateBucket& bucket = stats.gate_buckets[gate_bucket_key(row.gate_score)];
    ++bucket.samples;
    if (row.hit) {
      ++stats.hits;
      ++stats.label_hits[row.label];
      ++stats.hit_stages[outcome.stage];
      stats.hit_visits.push_back(visits);
      ++bucket.hits;
    } else {
      ++stats.misses;
      ++stats.miss_stages[outcome.stage];
      stats.miss_visits.push_back(visits);
      if (row.noscore_exit) ++stats.noscore_exits;
      ++bucket.misses;
    }
    stats.stage_visits[outcome.stage].push_back(visits);
    stats.noscore_sum += row.aw_noscore;
    if (row.aw_iter != 0) ++stats.walk_samples;
  }
  return stats;
}

void run_replay() {
  const std::string program_dir = exe_dir();
  std::vector<ReplayRow> rows;
  for (const SampleGroup& group : kGroups) {
    const std::string folder = fs::join(program_dir, group.folder);
    if (!is_folder(fs::path_from_utf8(folder))) {
      replay_say("[replay] no " + std::string(group.label) + " dir at " + folder);
      continue;
    }
    std::vector<std::string> files;
    collect_json_files(folder, files);
    sort_sample_paths(files);
    replay_say("[replay] " + std::string(group.label) + " samples (" + folder + "): " + std::to_string(files.size()));
    for (const std::string& file : files) {
      const std::optional<ReplayTree> tree = read_sample_file(file);
      if (!tree) continue;
      ReplayRow row = replay_row(*tree, path_below(file, folder).value_or(file));
      row.name = sample_name(file);
      row.label = group.label;
      rows.push_back(std::move(row));
    }
  }
  if (rows.empty()) {
    replay_say("[replay] no samples found in video-cases/ or non-video-cases/");
    return;
  }
  const ReplayStatistics stats = replay_statistics(rows);
  std::vector<const ReplayRow*> sorted;
  for (const ReplayRow& row : rows) sorted.push_back(&row);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ReplayRow* a, const ReplayRow* b) { return replay_result_order(*a, *b); });
  write_replay_report(rows, sorted, stats);
  write_replay_stats(rows);
  replay_say("[replay] stats written to " + replay_stats_path());
  print_summary(rows, stats);
}

}  // namespace kv
