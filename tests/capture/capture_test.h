// Test base for the capture: an in-memory desktop installed as every desktop
// seam, the control-type names of the built-in rules document, fresh capture
// cells, and the capture's own session (no process-wide client is started).
#pragma once

#include <optional>
#include <string>

#include "capture/cells.h"
#include "capture/uia_dump.h"
#include "config/types.h"
#include "uia/test_fixture.h"

namespace kv::test {

class CaptureTest : public UiaTest {
 protected:
  CaptureTest() {
    reset_capture_cells();
    auto state = STATE.lock();
    state->config = Json::object();
    state->config["ControlTypeNames"] = Json::parse(load_rules_json())["ControlTypeNames"];
    compile_control_type_names(*state);
  }
  ~CaptureTest() override { reset_capture_cells(); }

  std::optional<std::string> capture() {
    const auto session = open_dump_session();
    EXPECT_TRUE(session.has_value());
    return session ? capture_ui_tree(*session) : std::nullopt;
  }
  static Json read_sample(const std::string& path) { return Json::parse(read_text(path)); }
  // A desktop of fixtures/capture.
  platform::MemoryDesktop& load_capture_fixture(const std::string& name) {
    return load(Json::parse(read_text(std::string(KV_FIXTURES_DIR) + "/capture/" + name)));
  }
};

}  // namespace kv::test
