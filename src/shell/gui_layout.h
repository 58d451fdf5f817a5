// Arithmetic of the dark windows that needs no desktop: DPI scaling, font
// heights, message-box rows and sizes, notice widths, label and version texts.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>

namespace kv {

// v x dpi / 96, halves away from zero, saturated to 32 bits.
std::int32_t dpi_scale_at(double value, std::uint32_t dpi);

// The CreateFontW height of a point size: -((points x dpi + 36) / 72).
std::int32_t font_height(std::int32_t points, std::uint32_t dpi);

// Text rows of a message box: 55 characters a row, every line at least one.
std::int32_t message_box_rows(std::string_view text);

// Height of the message box: max(16 x rows + 95 - caption, 99).
std::int32_t message_box_height(std::int32_t rows, std::int32_t caption_height);

// Y of the message box's buttons.
std::int32_t message_box_button_y(std::int32_t rows);

// Width of a toast for a text of that width: 200 to 640 pixels.
std::int32_t toast_width(std::int32_t text_width);

// How a control follows the window when its texts widen it: a separator spans
// the window, the button row keeps its place at the right edge.
enum class Anchor : std::uint8_t { left, stretch, right };

// A control's box in client pixels and the width its text needs to show whole.
struct ControlBox {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t needed_width = 0;
  Anchor anchor = Anchor::left;
};

// Widens every control to the width its text needs (its own width stays the
// minimum) and moves, column by column, the controls to the right of a wider
// neighbour on the same rows so that min(gap, the gap they had) stays between
// them. Answers the client width that holds them all with `margin` to the
// right edge, never less than `min_client_width`. By what the window grew past
// `min_client_width`, controls anchored right move and stretched ones widen.
std::int32_t fit_controls_to_texts(std::span<ControlBox> boxes, std::int32_t gap, std::int32_t margin,
                                   std::int32_t min_client_width);

// A label's text with every line feed preceded by a carriage return.
std::string label_text(std::string_view text);

// "{app} ({config})".
std::string version_line(std::string_view app_version, std::string_view config_version);

}  // namespace kv
