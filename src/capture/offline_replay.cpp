// "--replay-files" and "--replay-new": replay chosen samples into a short report.
#include "capture/offline_replay.h"

#include <filesystem>

#include "base/fsutil.h"
#include "base/text.h"
#include "capture/replay_run.h"
#include "config/debug.h"

namespace kv {

namespace {

using FileTime = std::filesystem::file_time_type;

std::optional<FileTime> last_write(const std::string& path) {
  std::error_code ec;
  const FileTime time = std::filesystem::last_write_time(fs::path_from_utf8(path), ec);
  if (ec) return std::nullopt;
  return time;
}

struct ListedRow {
  std::string file_name;
  std::string title;
  std::string process;
  std::string reason;
  bool hit = false;
  std::vector<std::string> trace;
};

// Listed samples are judged like the labelled ones; only the path below the
// program folder may name a player, as the program's own folder never decides.
ListedRow listed_row(const std::string& path, const ReplayTree& tree) {
  const std::string below = path_below(path, exe_dir()).value_or(path);
  ReplayRow row = replay_row(tree, below);
  const bool local = row.reason.starts_with("[local] ");
  ListedRow out;
  out.file_name = text::utf8_lossy(fs::path_to_utf8(fs::path_from_utf8(path).filename()));
  out.title = tree.title;
  out.process = tree.process;
  out.hit = row.hit;
  out.trace = local ? std::move(row.trace) : std::vector<std::string>{row.reason};
  out.reason = std::move(row.reason);
  return out;
}

std::string listed_report_text(const std::vector<ListedRow>& rows, std::size_t hits) {
  std::string text = "# 指定样本回放报告\n\n样本数: " + std::to_string(rows.size()) +
                     " | HIT: " + std::to_string(hits) + " | MISS: " + std::to_string(rows.size() - hits) + "\n\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ListedRow& row = rows[i];
    text += "### " + std::to_string(i + 1) + " — " + row.title + "\n\n";
    text += "文件: `" + row.file_name + "`\n";
    text += std::string("结论: **") + (row.hit ? "HIT" : "MISS") + "**\n";
    for (const std::string& line : row.trace) text += "- " + line + "\n";
    text += "\n";
  }
  return text;
}

}  // namespace

std::vector<std::string> replay_files_args(const std::vector<std::string>& args, std::size_t first) {
  std::vector<std::string> paths;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (args[i].starts_with("--")) break;
    std::string arg = text::trim(args[i]);
    if (arg.empty()) continue;
    std::filesystem::path path = fs::path_from_utf8(arg);
    if (!path.is_absolute()) path = fs::path_from_utf8(exe_dir()) / path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    paths.push_back(fs::path_to_utf8(path));
  }
  return paths;
}

void run_replay_files(const std::vector<std::string>& paths) {
  std::vector<ListedRow> rows;
  for (const std::string& path : paths) {
    const std::optional<ReplayTree> tree = read_sample_file(path);
    if (tree) rows.push_back(listed_row(path, *tree));
  }
  if (rows.empty()) {
    replay_say("[replay-files] no valid samples to test");
    return;
  }
  std::size_t hits = 0;
  for (const ListedRow& row : rows) hits += row.hit;
  replay_say("[replay-files] " + std::to_string(rows.size()) + " sample(s): HIT=" + std::to_string(hits) +
             " MISS=" + std::to_string(rows.size() - hits));
  for (const ListedRow& row : rows) {
    replay_say(std::string("  [") + (row.hit ? "HIT " : "MISS") + "] " + first_scalars(row.title, 40) + " | " +
               row.process + " | " + row.reason);
    for (const std::string& line : row.trace) replay_say("      - " + line);
  }
  const std::string report = fs::join(exe_dir(), "replay_files_report.md");
  write_report_file(report, listed_report_text(rows, hits));
  replay_say("[replay-files] report written to " + report);
}

void run_replay_new() {
  const std::string baseline_path = replay_report_path();
  const std::optional<FileTime> baseline = last_write(baseline_path);
  std::vector<std::string> samples;
  collect_json_files(fs::join(exe_dir(), "sites"), samples);
  collect_json_files(fs::join(exe_dir(), "local-player"), samples);
  if (baseline) {
    std::erase_if(samples, [&](const std::string& path) {
      const std::optional<FileTime> written = last_write(path);
      return !written || *written <= *baseline;
    });
  }
  if (samples.empty()) {
    replay_say("[replay-new] no samples newer than " + baseline_path +
               " — run `--replay` once to set the baseline, or all samples already tested");
    return;
  }
  replay_say("[replay-new] " + std::to_string(samples.size()) + " new/modified sample(s) since last report");
  run_replay_files(samples);
}

}  // namespace kv
