#include "capture/sample_writer.h"

#include <exception>

namespace kv {

namespace {

// Both extents must fit a signed 32-bit width once the pixel itself is counted.
constexpr std::int64_t kMaxExtent = 2'147'483'646;

std::optional<platform::RectL> cached_rect(const UiaElement& element) {
  const auto value = platform::uia_backend().read_property(*element, platform::prop::kBoundingRectangle, true);
  const auto* rect = value ? std::get_if<platform::RectL>(&*value) : nullptr;
  if (!rect) return std::nullopt;
  return *rect;
}

}  // namespace

std::optional<Json> sample_rect_json(const platform::RectL& rect) {
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  if (width < 0 || height < 0 || width > kMaxExtent || height > kMaxExtent) return std::nullopt;
  Json out = Json::object();
  out["l"] = static_cast<std::uint32_t>(rect.left);
  out["t"] = static_cast<std::uint32_t>(rect.top);
  out["w"] = static_cast<std::uint64_t>(width + 1);
  out["h"] = static_cast<std::uint64_t>(height + 1);
  return out;
}

Json element_json(const UiaElement& element, bool with_rid) {
  const NodeProperties props = cached_node_properties(element);
  Json node = Json::object();
  node["type"] = props.control_type_name.empty() ? std::string("unknown") : props.control_type_name;
  node["ctltype"] = props.control_type_id;
  node["localized"] = props.localized_type;
  node["class"] = props.class_name;
  node["id"] = props.automation_id;
  node["name"] = props.name;
  node["value"] = props.value;
  if (with_rid) node["rid"] = runtime_id_key(element);
  if (element) {
    if (const auto rect = cached_rect(element)) {
      if (auto json = sample_rect_json(*rect)) node["rect"] = std::move(*json);
    }
  }
  return node;
}

std::optional<std::string> sample_text(const Json& sample) {
  try {
    return sample.dump(2, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kv
