#include "shell/gui_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "base/text.h"

namespace kv {

namespace {

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t dpi_scale_at(double value, std::uint32_t dpi) {
  const double scaled = std::round(value * static_cast<double>(dpi) / 96.0);
  if (std::isnan(scaled)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(scaled);
}

std::int32_t font_height(std::int32_t points, std::uint32_t dpi) {
  return saturate(-((static_cast<std::int64_t>(points) * dpi + 36) / 72));
}

std::int32_t message_box_rows(std::string_view text) {
  std::int64_t rows = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    const auto n = static_cast<std::int64_t>(text::count_scalars(line));
    rows += n >= 1 ? 1 + (n - 1) / 55 : 1;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return saturate(rows);
}

std::int32_t message_box_height(std::int32_t rows, std::int32_t caption_height) {
  return saturate(std::max<std::int64_t>(16LL * rows + 95 - caption_height, 99));
}

std::int32_t message_box_button_y(std::int32_t rows) { return saturate(16LL * rows + 26); }

std::int32_t toast_width(std::int32_t text_width) {
  return saturate(std::min<std::int64_t>(640, std::max<std::int64_t>(200, static_cast<std::int64_t>(text_width) + 32)));
}

std::int32_t fit_controls_to_texts(std::span<ControlBox> boxes, std::int32_t gap, std::int32_t margin,
                                   std::int32_t min_client_width) {
  const std::vector<ControlBox> laid_out(boxes.begin(), boxes.end());
  for (ControlBox& b : boxes) b.width = std::max(b.width, b.needed_width);
  std::vector<std::size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return laid_out[a].x < laid_out[b].x; });
  auto share_rows = [](const ControlBox& a, const ControlBox& b) {
    return a.y < b.y + b.height && b.y < a.y + a.height;
  };
  // A column moves as one, so that its controls stay aligned; the columns to
  // its left are final by then.
  for (std::size_t first = 0; first < order.size();) {
    const std::int32_t x = laid_out[order[first]].x;
    std::size_t end = first;
    while (end < order.size() && laid_out[order[end]].x == x) ++end;
    std::int64_t shift = 0;
    for (std::size_t k = first; k < end; ++k) {
      const ControlBox& self = laid_out[order[k]];
      for (std::size_t j = 0; j < laid_out.size(); ++j) {
        const ControlBox& left = laid_out[j];
        if (left.x >= x || !share_rows(left, self)) continue;
        const std::int64_t keep = std::min<std::int64_t>(gap, x - (static_cast<std::int64_t>(left.x) + left.width));
        shift = std::max(shift, static_cast<std::int64_t>(boxes[j].x) + boxes[j].width + keep - x);
      }
    }
    for (std::size_t k = first; k < end; ++k) boxes[order[k]].x = saturate(x + shift);
    first = end;
  }
  // The texts decide the width first; the right-anchored row then moves by what
  // the window grew, and may itself widen it further; stretched controls span
  // the final width.
  auto client_for = [&](Anchor anchor, std::int64_t at_least) {
    std::int64_t right = 0;
    for (const ControlBox& b : boxes) {
      if (b.anchor == anchor) right = std::max(right, static_cast<std::int64_t>(b.x) + b.width);
    }
    return std::max(at_least, right + margin);
  };
  const std::int64_t by_texts = client_for(Anchor::left, min_client_width);
  for (ControlBox& b : boxes) {
    if (b.anchor == Anchor::right) b.x = saturate(b.x + by_texts - min_client_width);
  }
  const std::int64_t client = client_for(Anchor::right, by_texts);
  for (ControlBox& b : boxes) {
    if (b.anchor == Anchor::stretch) b.width = saturate(b.width + client - min_client_width);
  }
  return saturate(client);
}

std::string label_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string version_line(std::string_view app_version, std::string_view config_version) {
  std::string line(app_version);
  line += " (";
  line += config_version;
  line += ')';
  return line;
}

}  // namespace kv
