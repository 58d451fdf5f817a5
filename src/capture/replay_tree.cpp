#include "capture/replay_tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/text.h"

namespace kv {

namespace {

// Integers are read as signed 64-bit and keep their low 32 bits, so that the
// unsigned pattern the writer uses for a negative coordinate reads back as it.
std::int32_t read_i32(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  const auto wide = value ? json_int64(*value) : std::nullopt;
  return wide ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*wide)) : 0;
}

std::string_view bounded(std::string_view text) { return text::utf8_prefix(text, SAMPLE_MAX_TEXT_BYTES); }

std::string read_text(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value && value->is_string() ? std::string(bounded(value->get_ref<const std::string&>())) : std::string();
}

const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null_value;
  const Json* value = json_member(object, key);
  return value ? *value : null_value;
}

// The node's "rid" when it is a non-empty text, else the empty text.
std::string_view rid_of(const Json& value) {
  const Json* rid = json_member(value, "rid");
  return rid && rid->is_string() ? bounded(rid->get_ref<const std::string&>()) : std::string_view();
}

std::int32_t wrapped_sum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

ReplayNode node_from(const Json& value, std::string id) {
  ReplayNode node;
  node.id = std::move(id);
  node.control_type_name = read_text(value, "type");
  node.localized_type = read_text(value, "localized");
  node.class_name = read_text(value, "class");
  node.automation_id = read_text(value, "id");
  node.name = read_text(value, "name");
  node.value = read_text(value, "value");
  node.control_type_id = read_i32(value, "ctltype");
  const Json* focusable = json_member(value, "focusable");
  node.focusable = focusable && focusable->is_boolean() && focusable->get<bool>();
  node.rect = read_rect_ltwh(member_or_null(value, "rect"));
  return node;
}

// Builds one tree. The children lists keep each id once; for long lists a side
// index makes that test a hash probe, so a hostile sample with a huge flat list
// stays linear.
class TreeBuilder {
 public:
  ReplayTree build(const Json& document) {
    const Json& cursor = member_or_null(document, "cursor");
    tree_.cursor_x = read_i32(cursor, "x");
    tree_.cursor_y = read_i32(cursor, "y");
    const Json& window = member_or_null(document, "window");
    tree_.title = read_text(window, "title");
    tree_.process = read_text(window, "process");
    tree_.url = read_text(window, "url");

    const Json& levels = member_or_null(document, "levels");
    if (levels.is_array()) {
      for (std::size_t i = 0; i < levels.size(); ++i)
        read_level(levels[i], i, i > 0 && levels[i - 1].is_object() ? &member_or_null(levels[i - 1], "node") : nullptr);
    }

    const Json& descendants = member_or_null(document, "descendants");
    if (!tree_.chain.empty() && descendants.is_array()) {
      const std::string top = tree_.chain[0];
      for (const Json& entry : descendants) {
        const std::string_view rid = rid_of(entry);
        if (!rid.empty() && rid != top) read_subtree(entry, top);
      }
    }
    return std::move(tree_);
  }

 private:
  void read_level(const Json& entry, std::size_t index, const Json* below_node) {
    const std::int32_t depth = read_i32(entry, "depth");
    const std::string level_id = "chain" + std::to_string(depth);
    const std::string id = read_node(member_or_null(entry, "node"), level_id);
    if (index > 0 && !tree_.nodes.empty()) {
      const std::string& below = tree_.chain[index - 1];
      if (const auto it = tree_.nodes.find(below); it != tree_.nodes.end()) {
        it->second.parent = id;
        it->second.level_parent = id;
      }
      link(id, below);
    }
    if (const Json& children = member_or_null(entry, "children"); children.is_array()) {
      // The level below listed again: that level, as in the live pass's desktop.
      const std::size_t below_entry = below_node ? level_below_entry(children, *below_node) : children.size();
      for (std::size_t k = 0; k < children.size(); ++k) {
        if (k == below_entry) continue;
        const Json& child = children[k];
        const std::string child_id = read_node(child, level_id + "ch" + std::to_string(tree_.nodes.size()));
        link(id, child_id);
        // What the live pass finds below a level child, where the capture wrote it.
        if (const Json& below = member_or_null(child, "children"); below.is_array())
          for (const Json& grandchild : below) read_subtree(grandchild, child_id, level_id);
      }
    }
    tree_.chain.push_back(id);
  }

  // A level node or level child; a value that is no object yields the fallback id only.
  std::string read_node(const Json& value, const std::string& fallback) {
    if (!value.is_object()) return fallback;
    const std::string_view rid = rid_of(value);
    std::string id = rid.empty() ? fallback : std::string(rid);
    store(node_from(value, id));
    return id;
  }

  // A descendant and what lies below it. Below a level child (`level_id` its
  // level's) a node without a runtime id is named as the level's children are.
  void read_subtree(const Json& value, const std::string& parent, std::string_view level_id = {}) {
    const std::string_view rid = rid_of(value);
    if (rid.empty() && (level_id.empty() || !value.is_object())) return;
    std::string id = rid.empty() ? std::string(level_id) + "ch" + std::to_string(tree_.nodes.size()) : std::string(rid);
    if (tree_.nodes.count(id)) id += "#dup" + std::to_string(++duplicates_);
    ReplayNode node = node_from(value, id);
    node.parent = parent;
    store(std::move(node));
    link(parent, id);
    if (const Json& children = member_or_null(value, "children"); children.is_array()) {
      for (const Json& child : children) read_subtree(child, id, level_id);
    }
  }

  // A node read again under a known id replaces the old one with its links.
  void store(ReplayNode node) {
    linked_.erase(node.id);
    std::string key = node.id;
    tree_.nodes.insert_or_assign(std::move(key), std::move(node));
  }

  void link(const std::string& parent, const std::string& child) {
    const auto it = tree_.nodes.find(parent);
    if (it == tree_.nodes.end()) return;
    std::vector<std::string>& children = it->second.children;
    // Short lists are scanned; a long one gets a hash index the first time it grows past the bound.
    if (children.size() < kScanLimit) {
      if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
      return;
    }
    auto [index, made] = linked_.try_emplace(parent);
    if (made) index->second.insert(children.begin(), children.end());
    if (index->second.insert(child).second) children.push_back(child);
  }

  static constexpr std::size_t kScanLimit = 16;
  ReplayTree tree_;
  std::unordered_map<std::string, std::unordered_set<std::string>> linked_;
  std::uint64_t duplicates_ = 0;
};

}  // namespace

std::optional<SampleRect> read_rect_ltwh(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"l", "t", "w", "h"})
    if (!value.contains(key)) return std::nullopt;
  return SampleRect{read_i32(value, "l"), read_i32(value, "t"), read_i32(value, "w"), read_i32(value, "h")};
}

ReplayTree read_ui_tree_sample(const Json& document) { return TreeBuilder().build(document); }

std::optional<ElementRect> live_rect_of(const ReplayNode& node) {
  if (!node.rect) return std::nullopt;
  const SampleRect& r = *node.rect;
  return ElementRect{true, r.l, r.t, wrapped_sum(r.l, wrapped_sum(r.w, -1)), wrapped_sum(r.t, wrapped_sum(r.h, -1))};
}

const ReplayNode& lookup_node(const ReplayTree& tree, std::string_view id) {
  static const ReplayNode empty;
  const auto it = tree.nodes.find(id);
  return it == tree.nodes.end() ? empty : it->second;
}

const std::string* recorded_parent(const ReplayTree& tree, const ReplayNode& node) {
  if (node.level_parent) return &*node.level_parent;
  if (node.parent) return &*node.parent;
  for (const std::string& level : tree.chain) {
    const std::vector<std::string>& children = lookup_node(tree, level).children;
    if (std::find(children.begin(), children.end(), node.id) != children.end()) return &level;
  }
  return nullptr;
}

}  // namespace kv
