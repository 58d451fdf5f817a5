// The "--replay" run over the labelled sample folders beside the program, its
// outcome statistics and its two report files, and the pieces it shares with
// the replay of new and listed samples.
//
// Threads: the main thread of a command-line start; nothing is kept between runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/replay_decision.h"
#include "capture/replay_tree.h"

namespace kv {

// One evaluated sample; a local-player row keeps every counter at 0.
struct ReplayRow : ReplayCounters {
  std::string name;
  std::string title;
  std::string process;
  std::string url;
  std::string reason;
  std::vector<std::string> trace;
  std::string label;
  std::int32_t cursor_x = 0;
  std::int32_t cursor_y = 0;
  double gate_score = 0;
  double video_score = 0;
  std::int32_t gate_level = 0;
  bool hit = false;
};

struct ReplayOutcome {
  std::string outcome;  // "hit" or "miss"
  std::string stage;
};

struct TimingStats {
  std::uint64_t min = 0;
  double median = 0;
  double mean = 0;
  std::uint64_t max = 0;
};

struct GateBucket {
  std::uint64_t samples = 0;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};

struct ReplayStatistics {
  std::uint64_t total = 0;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::map<std::string, std::uint64_t> label_samples;
  std::map<std::string, std::uint64_t> label_hits;
  std::map<std::string, std::uint64_t> hit_stages;  // ordered by the stage's bytes
  std::map<std::string, std::uint64_t> miss_stages;
  std::map<std::string, std::vector<std::uint64_t>> stage_visits;
  std::vector<std::uint64_t> hit_visits;
  std::vector<std::uint64_t> miss_visits;
  std::map<std::int64_t, GateBucket> gate_buckets;  // gate score x 10, rounded
  std::uint64_t noscore_sum = 0;
  std::uint64_t walk_samples = 0;
  std::uint64_t noscore_exits = 0;
};

// ---- the run ------------------------------------------------------------------------

void run_replay();

// Appends every "*.json" file below the folder, recursively, in listing order.
void collect_json_files(const std::string& folder, std::vector<std::string>& out);
// Sorts paths component by component, each compared by its UTF-8 bytes.
void sort_sample_paths(std::vector<std::string>& paths);

// Reads and parses one sample file; a failure prints its "[replay] read fail"
// or "parse fail" line in debug mode and gives none.
std::optional<ReplayTree> read_sample_file(const std::string& path);
// Whether a desktop player recorded the sample: a browser or a player that the
// document lists decides first, as in the live route; else a player word in
// the process name or in `path`, the sample's path below its case folder (so
// the program's own folder never decides).
bool is_local_player_sample(std::string_view path, std::string_view process);
// Judges one sample: the surface check for desktop players, else the web
// decision with the process lower-cased. The row's trace is the full one.
ReplayRow replay_row(const ReplayTree& tree, std::string_view local_path);
// The path below `folder` (components joined by "/"), or none when it is not below it.
std::optional<std::string> path_below(std::string_view path, std::string_view folder);
// The path below the program folder (or the whole path), backslashes as "/".
std::string sample_name(std::string_view path);

ReplayOutcome classify_replay_outcome(bool hit, std::string_view reason);
bool replay_result_order(const ReplayRow& a, const ReplayRow& b);
TimingStats timing_stats(const std::vector<std::uint64_t>& values);
std::uint64_t visits_total(const ReplayRow& row);
ReplayStatistics replay_statistics(const std::vector<ReplayRow>& rows);
// Gate score x 10 rounded half away from zero, saturated; not-a-number gives 0.
std::int64_t gate_bucket_key(double gate_score);

// ---- the report files -------------------------------------------------------------------

std::string replay_report_text(const std::vector<ReplayRow>& rows, const std::vector<const ReplayRow*>& sorted,
                               const ReplayStatistics& stats);
std::string replay_stats_text(const std::vector<ReplayRow>& rows);
// replay_report.md two folders above the program folder (".." kept as written).
std::string replay_report_path();
// replay_stats.csv beside the program.
std::string replay_stats_path();
void write_replay_report(const std::vector<ReplayRow>& rows, const std::vector<const ReplayRow*>& sorted,
                         const ReplayStatistics& stats);
void write_replay_stats(const std::vector<ReplayRow>& rows);

// Replaces the file with the text. A failure prints one clear line with its
// reason on standard error, in any mode; the run goes on and an older file
// there stays as it was.
void write_report_file(const std::string& path, std::string_view text);
// The first n Unicode scalar values of a UTF-8 text.
std::string first_scalars(std::string_view text, std::size_t n);
// part x 100 / whole with one decimal.
std::string rate_text(std::uint64_t part, std::uint64_t whole);
// A console line of the replay modes: standard output, debug mode only.
void replay_say(std::string_view line);

}  // namespace kv
