// Where playback stands, read before a seek road and again after it: what
// tells a road that moved the video from one that did not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/profiles.h"
#include "platform/clock.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv::roads {

// Of the step a notch asks for: keys that move the player less are a hair's
// move, and the bar gets the step.
inline constexpr double kKeyStepShare = 0.1;

// A number of a button's name or a value text, capped: a page's long digit
// run does not overflow the milliseconds made of it.
std::optional<std::uint64_t> next_count(std::string_view text, std::size_t& at);
// The video's length: the player's clock, else its seek slider's value text.
std::optional<std::uint64_t> video_length_ms(const UiaElement& slider, const UiaElement& player);
// The time a slider's value text counts back from its end ("-0:12": behind a
// live stream's edge, or the time left); none where it counts none.
std::optional<std::uint64_t> counted_back_ms(const UiaElement& slider);

// Where playback stands, read before a road and again after it, from the
// same slider and texts.
struct Gauge {
  std::string rule;
  UiaElement slider;
  UiaElement container;
  std::optional<SliderPosition> start;
  bool plain = false;                                   // `slider` is a bar of plain elements (bar_position)
  std::optional<SliderPosition> clock;                  // the player's clock at the start
  UiaElement player;                                    // where the clock is read: the same before and after
  std::uint32_t read_ms = 0;                            // when `start` and `clock` were read
  std::optional<SliderPosition> own;                    // the slider's own reading where it disagrees with the clock
  std::optional<SliderPosition> spoken = std::nullopt;  // its value text beside its range (SliderReading)

  // Where an engine run found playback before it sent its input.
  static Gauge of(const std::string& rule, const EngineRun& run, bool plain) {
    return Gauge{rule,      run.slider, run.container, run.start, plain,
                 run.clock, run.player, run.read_ms,   run.own,   run.spoken};
  }

  SliderReading read() const {
    if (plain) {
      std::optional<SliderPosition> now;
      if (start && start->source == "played-part") now = played_part_by_clock(slider, container, start->length_ms);
      if (!now) now = bar_position(slider, container, start ? start->source : "");
      return SliderReading{now, std::nullopt, false, std::nullopt};
    }
    return read_slider(rule, slider, container, player);
  }
  // How far playback moved the notch's way since the start, as a share of
  // the length (0: not at all): the position against its own source, the
  // clock against itself and the slider's own value and value text each
  // against itself, since either may lag playback and stay put while the
  // browser moves it on keys. A time read from other texts, or
  // against another length, than before (a preview of the time under the
  // pressed point) is no move. `lost`: the position no longer reads from its
  // source because the slider has left the page.
  // A poster's clock may show no length until the first seek loads the
  // media (`from_poster`): from the start, a clock that then shows a time
  // past it moved forward.
  double moved(bool forward, bool from_poster, bool* lost = nullptr, bool playback_capped = true) const {
    if (!start && !clock && !own && !spoken) return 0;
    const SliderReading now = read();
    double most = 0;
    const auto went = [&](const std::optional<SliderPosition>& from, const std::optional<SliderPosition>& to) {
      if (from && to && to->source == from->source && to->texts == from->texts)
        most = std::max(most, past_playback(*from, *to, forward, playback_capped));
    };
    if (from_poster && forward && !clock && now.clock && now.clock->ratio > 0) most = now.clock->ratio;
    went(start, now.position);
    went(clock, now.clock);
    went(own, now.own);
    went(spoken, now.spoken);
    const std::optional<SliderPosition>& read = start ? start : own;
    const std::optional<SliderPosition>& reads = start ? now.position : now.own;
    if (lost && most == 0 && read && (!reads || reads->source != read->source))
      *lost = slider && !is_element_alive(slider, 0);
    return most;
  }
  // How far playback moved the notch's way by a reading taken afresh once
  // what showed it left the tree (controls that faded out with their
  // slider): the clock that shows again, or a slider found anew. What the
  // tree showed before may be another source than what shows now; across
  // sources a move counts only past the coarser one's grain (a clock's
  // second against a slider's value).
  double moved_to(const SliderReading& again, bool forward) const {
    double most = 0;
    for (const std::optional<SliderPosition>& from : {start, clock, own, spoken}) {
      if (!from) continue;
      for (const std::optional<SliderPosition>& to : {again.position, again.clock, again.own, again.spoken}) {
        if (!to) continue;
        const bool same = to->source == from->source && to->texts == from->texts;
        const auto [length, step] = limits(from);
        const std::uint64_t span = length ? length : to->length_ms;
        const double grain =
            same ? 0
                 : std::max({from->grain, to->grain,
                             span ? static_cast<double>(kClockGrainMs) / static_cast<double>(span) : 1.0});
        most = std::max(most, past_playback(*from, *to, forward, true) - grain);
      }
    }
    return most;
  }
  // Whether a move of `share` is a step of the notch's `steps`, not a hair:
  // at least a tenth of the step, and backward a grain more (a clock a second
  // behind may have moved by much less; forward, a move counts only past
  // one). Anything is where nothing tells the length.
  bool a_step(double share, bool forward, std::int64_t steps) const {
    const auto [length, step] = limits();
    if (length == 0) return true;
    const bool clocked = clock || (start && start->source == "time-text");
    const double grain = forward ? 0 : static_cast<double>(clocked ? kClockGrainMs : kTimeUpdateMs);
    return share >= kKeyStepShare * step * static_cast<double>(std::max<std::int64_t>(steps, 1)) +
                        grain / static_cast<double>(length);
  }

  // Moved the given way from `from` to `to`: by how much, as a share of the
  // length; forward, only what playback alone could not have carried it (on
  // a playing video, keys that moved it a hair would otherwise pass for a
  // step with the time it played on).
  double past_playback(const SliderPosition& from, const SliderPosition& to, bool forward, bool capped) const {
    const double moved = forward ? to.ratio - from.ratio : from.ratio - to.ratio;
    if (moved <= 0) return 0;
    return forward ? std::max(moved - played_since(from, capped), 0.0) : moved;
  }
  // How far playback alone may have carried a playing video on since `from`
  // was read, as a share of its length: the time since, and the coarseness
  // of what shows it (a clock's whole second, a slider redrawn on the
  // media's time updates or moving by whole units). Within a batch never
  // more than half a step: a step that small is still told on a short video.
  // None where the length cannot be read.
  double played_since(const SliderPosition& from, bool capped) const {
    const auto [length, step] = limits(from);
    if (length == 0) return 0;
    const auto span = static_cast<double>(length);
    const auto since = static_cast<double>(platform::ticks_since(platform::clock().tick_ms(), read_ms));
    const auto redraw = static_cast<double>(from.source == "time-text" ? kClockGrainMs : kTimeUpdateMs);
    const double share = since / span + std::max(redraw / span, from.grain);
    return capped ? std::min(share, step / 2) : share;
  }
  // The length and the step's share of it, read once.
  std::pair<std::uint64_t, double> limits(const std::optional<SliderPosition>& from = std::nullopt) const {
    if (!limits_) {
      const std::optional<SliderPosition>& seen = from ? from : start;
      std::uint64_t length = seen && seen->length_ms ? seen->length_ms : clock ? clock->length_ms : 0;
      if (!length) length = video_length_ms(slider, player ? player : container).value_or(0);
      limits_.emplace(length, step_share(seek_profile_for_rule(rule), slider));
    }
    return *limits_;
  }
  // A media element reports its time about four times a second.
  static constexpr std::uint64_t kTimeUpdateMs = 250;
  mutable std::optional<std::pair<std::uint64_t, double>> limits_ = std::nullopt;
};

// A road that sent input and saw no move by the end of its batch, for the
// next batch to read again.
struct LateMove {
  SeekRoad road = SeekRoad::none;
  Gauge before;
  bool forward = true;
  bool from_poster = false;
};

}  // namespace kv::roads
