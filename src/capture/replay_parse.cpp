// Parsing a sample file's text into what the tree reader reads, and no more:
// a hostile file of millions of nodes, or of values the reader never looks
// at, costs memory in proportion to what a capture could hold.
#include <cstdint>
#include <utility>
#include <vector>

#include "capture/replay_tree.h"

namespace kv {

namespace {

// What a value of the sample is to the reader (read_ui_tree_sample).
enum class Role : std::uint8_t {
  skip,            // never read: left out with everything in it
  scalar,          // a text or a number
  root,            // the document
  cursor,          // "cursor"
  window,          // "window"
  levels,          // "levels"
  level,           // an entry of "levels"
  level_node,      // a level's "node"
  level_children,  // a level's "children"
  level_child,     // an entry of those
  descendants,     // "descendants", or the "children" of a descendant or a level child
  descendant,      // an entry of those
  rect,            // a node's "rect"
};

bool is_array_role(Role role) {
  return role == Role::levels || role == Role::level_children || role == Role::descendants;
}

Role element_role(Role array) {
  switch (array) {
    case Role::levels:
      return Role::level;
    case Role::level_children:
      return Role::level_child;
    case Role::descendants:
      return Role::descendant;
    default:
      return Role::skip;
  }
}

bool is_node_text(std::string_view key) {
  return key == "type" || key == "localized" || key == "class" || key == "id" || key == "name" || key == "value" ||
         key == "ctltype" || key == "rid" || key == "focusable";
}

Role member_role(Role object, std::string_view key) {
  switch (object) {
    case Role::root:
      if (key == "cursor") return Role::cursor;
      if (key == "window") return Role::window;
      if (key == "levels") return Role::levels;
      if (key == "descendants") return Role::descendants;
      return Role::skip;
    case Role::cursor:
      return key == "x" || key == "y" ? Role::scalar : Role::skip;
    case Role::window:
      return key == "title" || key == "process" || key == "url" ? Role::scalar : Role::skip;
    case Role::level:
      if (key == "depth") return Role::scalar;
      if (key == "node") return Role::level_node;
      if (key == "children") return Role::level_children;
      return Role::skip;
    case Role::descendant:
    case Role::level_child:
      if (key == "children") return Role::descendants;
      [[fallthrough]];
    case Role::level_node:
      if (is_node_text(key)) return Role::scalar;
      return key == "rect" ? Role::rect : Role::skip;
    case Role::rect:
      return key == "l" || key == "t" || key == "w" || key == "h" ? Role::scalar : Role::skip;
    default:
      return Role::skip;
  }
}

// Builds the document as the reader's DOM would hold it, keeping only the
// values the reader reads. A value of another kind than the reader wants (an
// array for a text, a number for "levels") is kept as null, which the reader
// takes exactly as it takes any other value of the wrong kind, without its
// contents. Entries of "levels", of a level's "children" and of the
// descendants count against a budget in file order; the rest are left out.
class SamplePruner final : public nlohmann::json_sax<Json> {
 public:
  explicit SamplePruner(std::size_t budget) : budget_(budget) {}

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    Frame& frame = frames_.back();
    frame.next = frame.container ? member_role(frame.role, key) : Role::skip;
    if (frame.next != Role::skip) frame.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = json_error_text(error.what());
    return false;
  }

  Json& document() { return document_; }
  bool cut() const { return cut_; }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json* container = nullptr;  // none while a value is left out
    Role role = Role::skip;
    Role next = Role::skip;  // the role of the member whose key came last
    std::string key;
  };

  // The role of the value that begins now; an entry past the budget is left out.
  Role next_role() {
    if (frames_.empty()) return Role::root;
    Frame& frame = frames_.back();
    if (!frame.container) return Role::skip;
    if (!is_array_role(frame.role)) return frame.next;
    if (budget_ == 0) {
      cut_ = true;
      return Role::skip;
    }
    --budget_;
    return element_role(frame.role);
  }

  // The parent stays as it is while a value is open, so the pointer to it holds.
  Json* place(Json value) {
    if (frames_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      frame.container->push_back(std::move(value));
      return &frame.container->back();
    }
    Json& member = (*frame.container)[frame.key];
    member = std::move(value);
    return &member;
  }

  bool scalar(Json value) {
    const Role role = next_role();
    if (role == Role::scalar)
      place(std::move(value));
    else if (role != Role::skip)
      place(nullptr);
    return true;
  }

  bool open(bool array) {
    const Role role = next_role();
    const bool wanted = role != Role::skip && role != Role::scalar && is_array_role(role) == array;
    if (wanted) {
      Json* container = place(array ? Json::array() : Json::object());
      frames_.emplace_back().container = container;
      frames_.back().role = role;
      return true;
    }
    if (role != Role::skip) place(nullptr);
    frames_.push_back({});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
  Json document_;
  std::size_t budget_;
  bool cut_ = false;
  std::string error_;
};

}  // namespace

Result<SampleDocument> parse_sample_text(std::string_view text, std::size_t max_nodes) {
  if (auto refusal = json_refusal(text)) return Error{std::move(*refusal)};
  SamplePruner pruner(max_nodes);
  if (!Json::sax_parse(text, &pruner)) return Error{pruner.error()};
  return SampleDocument{std::move(pruner.document()), pruner.cut()};
}

}  // namespace kv
