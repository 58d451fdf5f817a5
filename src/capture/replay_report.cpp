// replay_report.md and replay_stats.csv of the "--replay" run.
#include <filesystem>
#include <set>

#include "base/fsutil.h"
#include "capture/replay_decision.h"
#include "capture/replay_run.h"
#include "config/debug.h"

namespace kv {

namespace {

constexpr const char* kTag = "Kelvorant";

// A table cell: a "|" inside would end the cell.
std::string cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|')
      out += "&#124;";
    else
      out.push_back(c);
  }
  return out;
}

std::string title_cell(const ReplayRow& row) { return cell(first_scalars(row.title, 48)); }
const char* result_text(const ReplayRow& row) { return row.hit ? "HIT" : "MISS"; }

bool is_mismatch(const ReplayRow& row) {
  return (row.label == "video" && !row.hit) || (row.label == "non-video" && row.hit);
}

std::string result_cell(const ReplayRow& row, bool red) {
  const std::string bold = std::string("**") + result_text(row) + "**";
  return red ? "<span style=\"color:red\">" + bold + "</span>" : bold;
}

class Lines {
 public:
  Lines& operator<<(std::string_view line) {
    text_.append(line).push_back('\n');
    return *this;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

const char* const kSummaryHeader[] = {"| # | 站点(标题) | 进程 | 光标 | 结果 | 一句话原因 |",
                                      "|---|---|---|---|---|---|"};

std::string summary_row(std::size_t position, const ReplayRow& row, bool red) {
  return "| " + std::to_string(position) + " | " + title_cell(row) + " | " + cell(row.process) + " | (" +
         std::to_string(row.cursor_x) + "," + std::to_string(row.cursor_y) + ") | " + result_cell(row, red) + " | " +
         cell(row.reason) + " |";
}

std::uint64_t count_in(const std::map<std::string, std::uint64_t>& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

std::string stage_mean(const ReplayStatistics& stats, const std::string& stage) {
  const auto it = stats.stage_visits.find(stage);
  return fixed_decimals(it == stats.stage_visits.end() ? 0.0 : timing_stats(it->second).mean, 1);
}

std::string miss_explanation(std::string_view stage) {
  static const std::pair<std::string_view, const char*> kTexts[] = {
      {"gate-rejected", "gate 链上无正向 token，未进入打分"},
      {"detect-block(gate)", "gate 阶段 DetectBlock 规则中止"},
      {"no-one-shot-root", "gate 通过但链上无可用的 one-shot root 类型"},
      {"detect-block(oneshot)", "one-shot 阶段 DetectBlock（含 slider-spatial-denied）"},
      {"oneshot-findall-under", "FindFirst 未中/不足阈值，FindAll 汇总后仍低于阈值"},
      {"ancestor-walk-exhausted", "祖先链走完仍未达阈值（含 noscore-exit 提前终止）"}};
  for (const auto& [name, text] : kTexts)
    if (name == stage) return text;
  return {};
}

std::string timing_row(const char* name, const std::vector<std::uint64_t>& visits) {
  const TimingStats t = timing_stats(visits);
  return std::string("| ") + name + " | " + std::to_string(t.min) + " | " + fixed_decimals(t.median, 1) + " | " +
         fixed_decimals(t.mean, 1) + " | " + std::to_string(t.max) + " |";
}

struct GroupText {
  const char* label;
  const char* basis;
  const char* error_kind;
};
constexpr GroupText kGroupTexts[] = {
    {"video", "召回率（HIT 越高越好，目标≈100%）", "漏检（应为 HIT，实际 MISS）"},
    {"non-video", "误命中率（HIT 越低越好，目标≈0%）", "误命中（应为 MISS，实际 HIT）"}};

void group_table(Lines& out, const ReplayStatistics& stats) {
  out << "## 分组命中率（video-cases / non-video-cases）"
      << "";
  out << "| 分组 | 样本数 | HIT | MISS | 命中率 | 口径 / 目标 |"
      << "|---|---|---|---|---|---|";
  for (const GroupText& group : kGroupTexts) {
    const std::uint64_t samples = count_in(stats.label_samples, group.label);
    if (samples == 0) continue;
    const std::uint64_t hits = count_in(stats.label_hits, group.label);
    out << "| " + std::string(group.label) + " | " + std::to_string(samples) + " | " + std::to_string(hits) + " | " +
               std::to_string(samples - hits) + " | " + rate_text(hits, samples) + "% | " + group.basis + " |";
  }
  out << "";
}

void error_section(Lines& out, const std::vector<const ReplayRow*>& sorted) {
  std::size_t mismatches = 0;
  for (const ReplayRow* row : sorted) mismatches += is_mismatch(*row);
  out << "## 错误项明细（video 漏检 + non-video 误命中）"
      << "";
  out << "以下样本为判定错误项：**video-cases 中应为 HIT 却 MISS（漏检）** 与 **non-video-cases 中应为 MISS 却 "
         "HIT（误命中）**，共 " +
             std::to_string(mismatches) + " 条，按组归类如下。"
      << "";
  for (const GroupText& group : kGroupTexts) {
    std::vector<const ReplayRow*> wrong;
    for (const ReplayRow* row : sorted)
      if (row->label == group.label && is_mismatch(*row)) wrong.push_back(row);
    if (wrong.empty()) continue;
    out << "### " + std::string(group.label) + " 组 " + group.error_kind + " —— " + std::to_string(wrong.size()) + " 条"
        << "";
    out << kSummaryHeader[0] << kSummaryHeader[1];
    for (std::size_t i = 0; i < wrong.size(); ++i) out << summary_row(i + 1, *wrong[i], true);
    out << "";
  }
}

void statistics_section(Lines& out, const ReplayStatistics& stats) {
  out << "" << std::string("## 统计分析（") + kTag + " 管线埋点）"
      << "";
  out << "> 口径说明：离线回放**不发生任何真实 UIA COM "
         "调用**（全部为内存树查询），因此\"从开始到命中/未命中的耗时\"没有意义——它只反映 "
         "CPU 计算，不代表真实 UIA 延迟。本报告以**遍历节点数**作为工作量代理指标：gate 链检查数 + FindFirst "
         "扫描子树大小 + "
         "FindAll 采集节点数(上限200) + 祖先链访问节点数。"
      << "";

  out << "### 6.1 HIT 侧：命中环节分布（共 " + std::to_string(stats.hits) + " 个 HIT）"
      << "";
  out << "| 命中环节 | 样本数 | 占HIT比 | 平均遍历节点数 |"
      << "|---|---|---|---|";
  if (stats.hits == 0) out << "| （无） | 0 | - | - |";
  for (const auto& [stage, count] : stats.hit_stages)
    out << "| " + stage + " | " + std::to_string(count) + " | " + rate_text(count, stats.hits) + "% | " +
               stage_mean(stats, stage) + " |";

  out << ""
      << "### 6.2 MISS 侧：止步环节分布（共 " + std::to_string(stats.misses) + " 个 MISS）"
      << "";
  out << "| 止步环节 | 样本数 | 占MISS比 | 平均遍历节点数 | 说明 |"
      << "|---|---|---|---|---|";
  if (stats.misses == 0) out << "| （无） | 0 | - | - | |";
  for (const auto& [stage, count] : stats.miss_stages)
    out << "| " + stage + " | " + std::to_string(count) + " | " +
               rate_text(count, std::max<std::uint64_t>(stats.misses, 1)) + "% | " + stage_mean(stats, stage) + " | " +
               miss_explanation(stage) + " |";

  out << ""
      << "### 6.3 遍历节点数统计（gate+FindFirst扫描+FindAll采集+祖先链）"
      << "";
  out << "| 组 | 最小 | 中位 | 平均 | 最大 |"
      << "|---|---|---|---|---|";
  out << timing_row("HIT 全体", stats.hit_visits) << timing_row("MISS 全体", stats.miss_visits);

  out << ""
      << "### 6.4 gate 链分值分布（全部样本）"
      << "";
  out << "| gate 分值 | 样本数 | HIT | MISS |"
      << "|---|---|---|---|";
  for (const auto& [key, bucket] : stats.gate_buckets)
    out << "| " + fixed_decimals(static_cast<double>(key) / 10.0, 1) + " | " + std::to_string(bucket.samples) + " | " +
               std::to_string(bucket.hits) + " | " + std::to_string(bucket.misses) + " |";

  out << ""
      << "### 6.5 noscore 机制使用情况"
      << "";
  const std::string average =
      stats.walk_samples == 0
          ? std::string("0.00")
          : fixed_decimals(static_cast<double>(stats.noscore_sum) / static_cast<double>(stats.walk_samples), 2);
  out << "- 连续无加分计数器累计递增：**" + std::to_string(stats.noscore_sum) + " 次**（进入祖先链的 " +
             std::to_string(stats.walk_samples) + " 个样本，平均 " + average + " 次/样本）";
  out << "- 因 noscore-exit（CheckWebVideoAncestorNoScoreExitDepth）提前终止祖先链：**" +
             std::to_string(stats.noscore_exits) + " 个样本**（占全部 " +
             rate_text(stats.noscore_exits, std::max<std::uint64_t>(stats.total, 1)) + "%，均在 MISS 内）";

  out << ""
      << "### 6.6 各环节样本数一览"
      << "";
  out << "| 环节 | HIT | MISS | 合计 |"
      << "|---|---|---|---|";
  std::set<std::string> stages;
  for (const auto& entry : stats.hit_stages) stages.insert(entry.first);
  for (const auto& entry : stats.miss_stages) stages.insert(entry.first);
  for (const std::string& stage : stages) {
    const std::uint64_t hits = count_in(stats.hit_stages, stage);
    const std::uint64_t misses = count_in(stats.miss_stages, stage);
    out << "| " + stage + " | " + std::to_string(hits) + " | " + std::to_string(misses) + " | " +
               std::to_string(hits + misses) + " |";
  }
  out << "| **合计** | **" + std::to_string(stats.hits) + "** | **" + std::to_string(stats.misses) + "** | **" +
             std::to_string(stats.total) + "** |";
}

std::string csv_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string replay_report_text(const std::vector<ReplayRow>& rows, const std::vector<const ReplayRow*>& sorted,
                               const ReplayStatistics& stats) {
  Lines out;
  out << std::string("# ") + kTag + " 离线回放视频识别测试报告"
      << "";
  out << "样本数: " + std::to_string(stats.total) + "  |  命中(HIT): " + std::to_string(stats.hits) +
             "  |  未命中(MISS): " + std::to_string(stats.misses)
      << "";
  group_table(out, stats);

  out << "## 汇总表"
      << "" << kSummaryHeader[0] << kSummaryHeader[1];
  for (std::size_t i = 0; i < sorted.size(); ++i) out << summary_row(i + 1, *sorted[i], is_mismatch(*sorted[i]));
  out << "";

  error_section(out, sorted);
  statistics_section(out, stats);

  out << ""
      << "## 明细"
      << "";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReplayRow& row = rows[i];
    out << "### " + std::to_string(i + 1) + "  — " + title_cell(row) << "";
    out << "文件: `" + row.name + "`"
        << "";
    out << std::string("结论: **") + result_text(row) + "**"
        << "";
    for (const std::string& line : row.trace) out << "- " + line;
    out << "";
  }
  return out.take();
}

std::string replay_stats_text(const std::vector<ReplayRow>& rows) {
  Lines out;
  out << "file,hit,stage,gate_score,gate_level,video_score,visits_total,gate_chain,ff_scan,ff_matched,ff_vol_rej,"
         "ff_survivor,fa_visit,fa_scored,aw_iter,aw_skip,aw_noscore,noscore_exit";
  for (const ReplayRow& row : rows) {
    auto n = [](std::uint64_t v) { return std::to_string(v); };
    out << csv_quoted(row.name) + "," + result_text(row) + "," + classify_replay_outcome(row.hit, row.reason).stage +
               "," + fixed_decimals(row.gate_score, 1) + "," + std::to_string(row.gate_level) + "," +
               fixed_decimals(row.video_score, 1) + "," + n(visits_total(row)) + "," + n(row.gate_chain) + "," +
               n(row.ff_scan) + "," + n(row.ff_matched) + "," + n(row.ff_vol_rej) + "," + n(row.ff_survivor) + "," +
               n(row.fa_visit) + "," + n(row.fa_scored) + "," + n(row.aw_iter) + "," + n(row.aw_skip) + "," +
               n(row.aw_noscore) + "," + n(row.noscore_exit);
  }
  return out.take();
}

std::string replay_report_path() { return fs::join(fs::join(fs::join(exe_dir(), ".."), ".."), "replay_report.md"); }

std::string replay_stats_path() { return fs::join(exe_dir(), "replay_stats.csv"); }

void write_replay_report(const std::vector<ReplayRow>& rows, const std::vector<const ReplayRow*>& sorted,
                         const ReplayStatistics& stats) {
  const std::string path = replay_report_path();
  std::error_code ec;
  std::filesystem::create_directories(fs::path_from_utf8(path).parent_path(), ec);
  write_report_file(path, replay_report_text(rows, sorted, stats));
  replay_say("[replay] report written to " + path);
}

void write_replay_stats(const std::vector<ReplayRow>& rows) {
  write_report_file(replay_stats_path(), replay_stats_text(rows));
}

}  // namespace kv
