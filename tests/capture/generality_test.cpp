// The generality check: every recorded case, in the live pass (the sample as
// an in-memory desktop) and in the replay, as recorded and with what only its
// library or its page wrote taken away. Rules that rest on what players share
// keep finding the videos and missing everything else in every variant.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "capture/replay_run.h"
#include "capture/sample_variants.h"
#include "detect/detect_fixture.h"
#include "detect/hook_flags.h"

namespace kv::test {
namespace {

// ---- the variants on a tiny sample ----------------------------------------------

Json tiny_sample() {
  return parse_json(R"({"cursor": {"x": 10, "y": 10}, "levels": [
      {"depth": 0, "node": {"type": "slider", "ctltype": 50015, "localized": "slider", "class": "vjs-progress-holder vjs-slider",
                            "id": "vjs-player_seek", "name": "progress bar", "value": "0:05",
                            "patterns": {"RangeValue": {"value": 5}, "Invoke": {}}},
       "children": [{"type": "button", "ctltype": 50000, "localized": "toggle button", "class": "reel-like", "id": "",
                     "name": "like", "value": "", "legacy_value": "x"}]},
      {"depth": 1, "node": {"type": "group", "class": "video-js  reel-overlay reel", "id": "reel", "name": "video player"}}],
    "descendants": [{"type": "text", "class": "reelish reel_caption", "id": "reel_caption", "children": [
      {"type": "button", "class": "plyr__control", "id": "", "name": "play", "children": []}]}]})")
      .value();
}

TEST(SampleVariants, LibraryPrefixesBecomeNeutralWhereverTheyStand) {
  const Json s = with_library_renamed(tiny_sample(), {"vjs-", "video-js", "PLYR"});
  EXPECT_EQ(s["levels"][0]["node"]["class"], "zqa-progress-holder zqa-slider");
  EXPECT_EQ(s["levels"][0]["node"]["id"], "zqa-player_seek");
  EXPECT_EQ(s["levels"][1]["node"]["class"], "zqb  reel-overlay reel");
  EXPECT_EQ(s["levels"][1]["node"]["name"], "video player") << "names are the page's words, kept";
  EXPECT_EQ(s["descendants"][0]["children"][0]["class"], "zqc__control");
}

TEST(SampleVariants, ControlsLoseTheirRolesAndKeepTheirTexts) {
  const Json s = without_control_roles(tiny_sample());
  const Json& slider = s["levels"][0]["node"];
  EXPECT_EQ(slider["type"], "group");
  EXPECT_EQ(slider["ctltype"], 50026);
  EXPECT_EQ(slider["localized"], "group");
  EXPECT_EQ(slider["value"], "");
  EXPECT_EQ(slider["patterns"], Json({{"Invoke", Json::object()}}));
  EXPECT_EQ(slider["class"], "vjs-progress-holder vjs-slider");
  EXPECT_EQ(slider["name"], "progress bar");
  const Json& like = s["levels"][0]["children"][0];
  EXPECT_EQ(like["localized"], "group");
  EXPECT_FALSE(like.contains("legacy_value"));
  EXPECT_EQ(s["descendants"][0]["children"][0]["type"], "group");
  EXPECT_EQ(s["descendants"][0]["type"], "text") << "other types stay";
  EXPECT_EQ(s["levels"][1]["node"]["type"], "group");
}

// Leaving one scoring element out takes it, and its subtree, from every list
// off the pointer's chain; a node of the chain stays.
TEST(SampleVariants, OneElementLeftOutOffThePointersChain) {
  const Json s = without_element(tiny_sample(), "button|like|reel-like|");
  EXPECT_TRUE(s["levels"][0]["children"].empty());
  EXPECT_EQ(s["descendants"], tiny_sample()["descendants"]);
  const Json caption = without_element(tiny_sample(), "text||reelish reel_caption|reel_caption");
  EXPECT_TRUE(caption["descendants"].empty()) << "with the play button below it";
  const std::string slider = element_key(tiny_sample()["levels"][0]["node"]);
  EXPECT_EQ(slider, "slider|progress bar|vjs-progress-holder vjs-slider|vjs-player_seek");
  EXPECT_EQ(without_element(tiny_sample(), slider), tiny_sample()) << "the pointer's own element stays";
}

// A site's buttons take icon glyphs; the browser's own toggle in its video
// element keeps a name, the one the browser gives it in that language.
TEST(SampleVariants, TranslatedNamesLeaveTheBrowsersToggleWords) {
  const Json button = {{"type", "button"}, {"name", "Play"}};
  const Json toggle = {{"type", "button"}, {"name", "Pop out this video More screens are more fun."}};
  const Json s = with_names_translated(
      {{"levels", Json::array({{{"node", {{"type", "group"}}}, {"children", {button, toggle}}}})}}, "case");
  const Json& children = s["levels"][0]["children"];
  EXPECT_EQ(children[0]["name"].get<std::string>().size(), 3u) << "one private-use glyph";
  const std::string toggle_name = children[1]["name"];
  EXPECT_TRUE(toggle_name == "Dieses Video herausholen" || toggle_name == "Separar este vídeo" ||
              toggle_name == "この動画をポップアウト")
      << toggle_name;
}

TEST(SampleVariants, PageNamesAreRenamedAsWholeWordsAndAsHeadsOfIds) {
  const Json s = with_page_renamed(tiny_sample(), {"reel", "reel-overlay"});
  const std::string cls = s["levels"][1]["node"]["class"].get<std::string>();
  const std::string reel = s["levels"][1]["node"]["id"].get<std::string>();  // the whole id "reel"
  EXPECT_EQ(cls.find("reel"), std::string::npos) << cls;
  EXPECT_TRUE(cls.starts_with("video-js  x")) << "spacing and other words kept: " << cls;
  EXPECT_EQ(cls.substr(cls.rfind(' ') + 1), reel) << "one name, one renaming";
  EXPECT_EQ(s["levels"][0]["children"][0]["class"], "reel-like") << "a class word is renamed only whole";
  EXPECT_EQ(s["descendants"][0]["class"], "reelish reel_caption");
  EXPECT_EQ(s["descendants"][0]["id"], reel + "_caption") << "an id derived from the page's";
  EXPECT_EQ(with_page_renamed(tiny_sample(), {"reel"}), with_page_renamed(tiny_sample(), {"reel"}));
}

// A Firefox record: the window, the page's document (the proxy gives it no
// value), an invisible menu of the chrome the proxy skips, and under the
// pointer a player whose unnamed section the native control view leaves out.
Json firefox_record() {
  return parse_json(R"({"cursor": {"x": 100, "y": 300}, "pid": 7, "levels": [
      {"depth": 0, "node": {"type": "group", "ctltype": 50026, "msaa": 50026, "class": "player", "id": "p1",
                            "name": "", "value": "", "rid": "42,9,4,5"},
       "children": [{"type": "group", "ctltype": 50026, "msaa": 50026, "class": "bar", "id": "", "name": "",
                     "value": "", "control": false, "children": [
         {"type": "slider", "ctltype": 50015, "msaa": 50015, "class": "seek", "id": "", "name": "position",
          "value": "0:05 / 3:00"},
         {"type": "text", "ctltype": 50020, "msaa": 50004, "class": "", "id": "", "name": "0:05", "value": ""}]}]},
      {"depth": 1, "node": {"type": "document", "ctltype": 50030, "msaa": 50030, "class": "", "id": "",
                            "name": "page", "value": "https://site.example/", "msaa_value": "", "rid": "42,9,4,2"},
       "children": [{"type": "group", "ctltype": 50026, "msaa": 50026, "class": "player", "id": "p1", "name": "",
                     "value": ""}]},
      {"depth": 2, "node": {"type": "window", "ctltype": 50032, "class": "mozillawindowclass", "id": "",
                            "name": "page — mozilla firefox", "value": "", "rid": "42,9"},
       "children": [{"type": "menu", "ctltype": 50009, "msaa": 50009, "class": "", "id": "", "name": "",
                     "value": "", "hidden": true},
                    {"type": "toolbar", "ctltype": 50021, "msaa": 50021, "class": "browser-toolbar",
                     "id": "nav-bar", "name": "navigation", "value": ""},
                    {"type": "document", "ctltype": 50030, "msaa": 50030, "class": "", "id": "", "name": "page",
                     "value": ""}]}],
    "descendants": [{"type": "group", "ctltype": 50026, "msaa": 50026, "class": "bar", "id": "", "name": "",
                     "value": "", "control": false, "rid": "42,9,4,6", "children": [
      {"type": "slider", "ctltype": 50015, "msaa": 50015, "class": "seek", "id": "", "name": "position",
       "value": "0:05 / 3:00", "rid": "42,9,4,7", "children": []},
      {"type": "text", "ctltype": 50020, "msaa": 50004, "class": "", "id": "", "name": "0:05", "value": "",
       "rid": "42,9,4,8", "children": []}]}]})")
      .value();
}

TEST(SampleVariants, FirefoxFormsAreWrittenFromOneRecordAsTheCaptureWould) {
  const Json names = parse_json(load_rules_json()).value()["ControlTypeNames"];
  auto texts = [](const Json& list, const char* key) {
    std::vector<std::string> out;
    for (const Json& node : list) out.push_back(node[key].get<std::string>());
    return out;
  };
  struct Row {
    FirefoxForm form;
    std::vector<std::string> level0_children, below_level0_child, descendants, window_children, types;
    const char* player_class;
    const char* document_value;
  };
  const Row rows[] = {
      {FirefoxForm::native,
       {"slider", "text"},
       {},
       {"slider", "text"},
       {"menu", "toolbar", "document"},
       {"slider", "text"},
       "player",
       "https://site.example/"},
      {FirefoxForm::msaa,
       {"group"},
       {"slider", "edit"},
       {"group"},
       {"toolbar", "document"},
       {"slider", "edit"},
       "",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form == FirefoxForm::native ? "native" : "msaa");
    const Json form = firefox_form(firefox_record(), row.form, names);
    const Json& levels = form["levels"];
    EXPECT_EQ(texts(levels[0]["children"], "type"), row.level0_children);
    EXPECT_EQ(texts(levels[0]["children"][0]["children"], "type"), row.below_level0_child) << "for the live pass";
    EXPECT_EQ(texts(form["descendants"], "type"), row.descendants);
    EXPECT_EQ(texts(levels[2]["children"], "type"), row.window_children);
    const Json& shown = row.form == FirefoxForm::native ? form["descendants"] : form["descendants"][0]["children"];
    EXPECT_EQ(texts(shown, "type"), row.types);
    EXPECT_EQ(texts(shown, "localized"), row.types) << "UI Automation's own names of the types";
    EXPECT_EQ(levels[0]["node"]["class"], row.player_class);
    EXPECT_EQ(levels[0]["node"]["id"], row.form == FirefoxForm::native ? "p1" : "");
    EXPECT_EQ(levels[1]["node"]["value"], row.document_value);
    EXPECT_FALSE(levels[1]["children"][0].contains("children")) << "the level below, listed as the capture lists it";
    EXPECT_EQ(levels[2]["node"]["class"], "mozillawindowclass") << "the window keeps its class in both";
    EXPECT_TRUE(levels[2]["children"][0]["more_siblings"].get<bool>());
    EXPECT_EQ(form["descendants"].back()["rid"], row.form == FirefoxForm::native ? "42,9,4,8" : "42,9,4,6");
    EXPECT_EQ(form["cursor"], firefox_record()["cursor"]);
  }
}

// ---- the check ------------------------------------------------------------------------

// One case in one pass: its verdict, the score it stopped at, and whether the
// verdict holds with the threshold moved two points towards the other side
// (raised for a video found, lowered for anything else): its margin.
struct Outcome {
  bool hit = false;
  double score = 0;
  bool margin = true;
};

struct Tally {
  std::size_t videos = 0, found = 0, others = 0, hits = 0;
  std::vector<std::string> wrong, thin_videos, thin_others;
  std::map<double, std::size_t> hit_scores;  // of the videos found
  double top_other_score = 0;                // the highest score a non-video case reached
  std::string top_other;
};

// "score:count ..." of the videos found, and the highest score of everything else.
std::string score_text(const Tally& tally) {
  std::string out = "hit scores";
  for (const auto& [score, count] : tally.hit_scores)
    out += " " + format_score_number(score) + ":" + std::to_string(count);
  return out + "; highest non-video score " + format_score_number(tally.top_other_score) + " (" + tally.top_other + ")";
}

struct Variant {
  const char* name;
  std::function<Json(const Json&, const std::vector<std::string>& library, const RecordedMarkup::Case&,
                     const std::string& key)>
      apply;
  // Instead of one sample, one per scoring element off the pointer's chain
  // that the live pass counted as recorded, each without that element
  // (sampled); the case holds only when every one of them gives its verdict.
  bool leave_one_out = false;
};

const ListedClassWords& listed_class_words() {
  static const ListedClassWords listed(parse_json(load_rules_json()).value());
  return listed;
}

const Variant kVariants[] = {
    {"(a) as recorded", [](const Json& s, const auto&, const auto&, const auto&) { return s; }},
    {"(b) library prefixes renamed",
     [](const Json& s, const auto& lib, const auto&, const auto&) { return with_library_renamed(s, lib); }},
    {"(c) (b) and no slider or button roles",
     [](const Json& s, const auto& lib, const auto&, const auto&) {
       return without_control_roles(with_library_renamed(s, lib));
     }},
    {"(d) page classes and ids renamed",
     [](const Json& s, const auto&, const auto& c, const auto&) { return with_page_renamed(s, c.page); }},
    {"(e) buttons named by icon glyphs, sliders and regions in another language",
     [](const Json& s, const auto&, const auto&, const auto& key) { return with_names_translated(s, key); }},
    {"(f) every class word the rules list removed",
     [](const Json& s, const auto&, const auto&, const auto&) {
       return without_listed_class_words(s, listed_class_words());
     }},
    {"(g) each scoring element off the pointer's chain left out in turn (sampled)",
     [](const Json& s, const auto&, const auto&, const auto&) { return s; }, true},
};
// How many of a case's scoring elements the leave-one-out variant leaves out,
// spread over their keys' order: its cost stays a few passes a case.
constexpr std::size_t kLeftOutPerCase = 3;
constexpr std::size_t kVariantCount = std::size(kVariants);
constexpr double kMargin = 2;

// What a form of the recorded cases must keep in one variant: the share of
// the videos found, the share of the other cases hit, and how many cases of
// each kind may sit within the margin. The marks the rules are to reach are
// printed beside them; where the rules fall short of a mark the floor is what
// they reach now, so that nothing slips back.
struct Floor {
  double found;
  double hits = 0.02;
  std::size_t thin_videos = 0, thin_others = 0;
};
struct Marks {
  double found;
  double hits = 0.02;
};
enum class Form { chromium, firefox_native, firefox_msaa };
struct FormMarks {
  const char* name;
  Form form;
  Marks marks[kVariantCount];
  Floor floors[kVariantCount];
};
const FormMarks kForms[] = {
    {"Chromium",
     Form::chromium,
     {{0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}},
     {{0.99, 0}, {0.985, 0}, {0.983, 0}, {0.99, 0}, {0.989, 0}, {0.981, 0}, {0.945, 0, 2}}},
    {"Firefox, its own UI Automation provider",
     Form::firefox_native,
     {{0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}},
     {{0.993, 0}, {0.993, 0}, {0.993, 0}, {0.993, 0}, {0.995, 0}, {0.993, 0}, {0.983, 0}}},
    {"Firefox through the MSAA proxy",
     Form::firefox_msaa,
     {{0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}, {0.98, 0.01}},
     {{0.995, 0}, {0.995, 0}, {0.995, 0}, {0.995, 0}, {0.995, 0}, {0.995, 0}, {0.99, 0}}},
};
void PrintTo(const FormMarks& checked, std::ostream* out) { *out << checked.name; }

std::string percent(std::size_t part, std::size_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.1f%%", whole ? 100.0 * static_cast<double>(part) / whole : 0.0);
  return text;
}

class Generality : public DetectTest {
 protected:
  Generality() {
    const Json document = parse_json(load_rules_json()).value();
    threshold_ = document["VideoScore"]["HitThreshold"].get<double>();
    auto applied = [&](double threshold) {
      auto state = STATE.lock();
      state->config = document;
      state->config["VideoScore"]["HitThreshold"] = threshold;
      apply_config(*state);
      return *state;
    };
    raised_ = applied(threshold_ + kMargin);
    // Just above: a score two points below the threshold still misses there.
    lowered_ = applied(std::nextafter(threshold_ - kMargin, threshold_));
    applied_ = applied(threshold_);
  }

  // The live pass on the sample as a desktop, with the pointer where it was
  // recorded: whether it found a video, and the score its probe reached.
  std::pair<bool, double> live_pass(const Json& sample, const AppState* rules = nullptr) {
    fresh(rules);
    platform::MemoryDesktop& desktop = start(sample);
    tick_at(desktop.sample_cursor().x, desktop.sample_cursor().y);
    const bool hit = active();
    return {hit, STATE.lock()->last_web_probe_context.video_score};
  }
  // The elements the live pass counted on the sample by their texts (their
  // keys, as element_key writes them), in the order of their keys.
  std::vector<std::string> counted_elements(const Json& sample) {
    live_pass(sample);
    std::vector<std::string> keys;
    const DetectContext context = STATE.lock()->last_web_probe_context;
    for (const auto& [key, counted] : context.counted_elements)
      if (counted && std::count(key.begin(), key.end(), '|') == 3) keys.push_back(key);
    return keys;
  }
  std::pair<bool, double> replay_pass(const Json& sample, const std::string& below_case_folder,
                                      const AppState* rules = nullptr) {
    fresh(rules);
    const ReplayRow row = replay_row(read_ui_tree_sample(sample), below_case_folder);
    return {row.hit, row.video_score};
  }

  // The program as it starts: the rules applied, nothing detected yet. The
  // replay too starts so, or it would decide on what the last pass left.
  void fresh(const AppState* rules = nullptr) {
    detect_reset_for_tests();
    reset_hook_flags();
    *STATE.lock() = rules ? *rules : applied_;
    uia_reset_for_tests();
    winutil_reset_for_tests();
  }

  // The verdict at the threshold, and its margin: a pass that stopped at a
  // score two points or more past the threshold takes the same way with the
  // threshold moved, so only the others run again.
  template <class Pass>
  Outcome judged(bool video, Pass pass) {
    const auto [hit, score] = pass(nullptr);
    Outcome out{hit, score, true};
    if (video && hit && score < threshold_ + kMargin) out.margin = pass(&raised_).first;
    if (!video && score >= threshold_ - kMargin) out.margin = !pass(&lowered_).first;
    return out;
  }

  double threshold_ = 10;
  AppState applied_, raised_, lowered_;
};

struct Case {
  std::string key;  // the manifest's key: the path below samples/, or "pending/..." below the recorder's folder
  Json sample;
  bool video;
};

// The recorded cases below `root`, keyed with `prefix` as the manifest keys them.
std::vector<Case> recorded_cases(const std::string& root, const std::string& prefix) {
  std::vector<Case> cases;
  for (const char* folder : {"video-cases/recorded", "non-video-cases/recorded"}) {
    const std::string dir = root + "/" + folder;
    std::vector<std::string> files;
    collect_json_files(dir, files);
    sort_sample_paths(files);
    for (const std::string& file : files)
      cases.push_back({prefix + folder + "/" + path_below(file, dir).value(), parse_json(read_text(file)).value(),
                       std::string_view(folder).starts_with("video")});
  }
  return cases;
}

std::string file_name(const std::string& key) { return key.substr(key.rfind('/') + 1); }

const std::string kPendingDir = std::string(KV_SAMPLES_DIR) + "/../tools/record-pages/pending";

// A form's counted cases and its pending ones (shown apart): Chromium's as
// recorded, Firefox's written from its records in the form asked for. A
// Firefox record whose Chromium case waits in pending/ waits with it.
std::pair<std::vector<Case>, std::vector<Case>> form_cases(Form form) {
  if (form == Form::chromium) return {recorded_cases(KV_SAMPLES_DIR, ""), recorded_cases(kPendingDir, "pending/")};
  const Json type_names = parse_json(load_rules_json()).value()["ControlTypeNames"];
  std::vector<Case> counted, pending;
  for (Case& c : recorded_cases(std::string(KV_SAMPLES_DIR) + "/firefox", "firefox/")) {
    c.sample =
        firefox_form(c.sample, form == Form::firefox_native ? FirefoxForm::native : FirefoxForm::msaa, type_names);
    const bool waits = std::filesystem::exists(kPendingDir + "/" + c.key.substr(c.key.find('/') + 1));
    (waits ? pending : counted).push_back(std::move(c));
  }
  return {std::move(counted), std::move(pending)};
}

class RecordedForms : public Generality, public ::testing::WithParamInterface<FormMarks> {};

TEST_P(RecordedForms, KeepTheirMarksInEveryVariant) {
  KV_NEEDS_REGEX();
  const FormMarks& checked = GetParam();
  const RecordedMarkup markup =
      read_recorded_markup(parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/recorded-markup.json")).value());
  const auto [cases, pending] = form_cases(checked.form);
  ASSERT_GE(cases.size(), 100u);
  // Per case, the verdicts of the live pass and the replay in each variant ("H" hit, "-" miss).
  using Verdicts = std::map<std::string, std::pair<std::string, std::string>>;
  Verdicts verdicts, pending_verdicts;
  // What a case gives as recorded: a variant that leaves its sample as it is gives the same.
  std::map<std::string, std::pair<Outcome, Outcome>> as_recorded;

  auto run = [&](const Variant& variant, const std::vector<Case>& set, Tally& live, Tally& replay, Verdicts& verdicts) {
    for (const Case& c : set) {
      SCOPED_TRACE(c.key);
      const auto entry = markup.cases.find(c.key);
      ASSERT_NE(entry, markup.cases.end()) << "not in samples/recorded-markup.json";
      const auto library = markup.libraries.find(entry->second.library);
      const std::vector<std::string> prefixes =
          library == markup.libraries.end() ? std::vector<std::string>{} : library->second;
      const std::string below_case_folder = c.key.substr(c.key.find("cases/") + 6);
      const auto both = [&](const Json& sample) {
        const auto known = as_recorded.find(c.key);
        if (known != as_recorded.end() && sample == c.sample) return known->second;
        const Outcome live = judged(c.video, [&](const AppState* rules) { return live_pass(sample, rules); });
        const Outcome replay =
            judged(c.video, [&](const AppState* rules) { return replay_pass(sample, below_case_folder, rules); });
        if (sample == c.sample) as_recorded.emplace(c.key, std::pair{live, replay});
        return std::pair{live, replay};
      };
      auto [live_says, replay_says] = both(variant.apply(c.sample, prefixes, entry->second, c.key));
      if (variant.leave_one_out) {
        // The worst of the samples each without one element: a video must
        // stay found, anything else missed, in every one.
        const std::vector<std::string> keys = counted_elements(c.sample);
        const auto worse = [&](Outcome& kept, const Outcome& now) {
          if (now.hit != c.video && kept.hit == c.video)
            kept = now;
          else if (now.hit == kept.hit && (c.video ? now.score < kept.score : now.score > kept.score))
            kept = now;
          kept.margin = kept.margin && now.margin;
        };
        const std::size_t step = std::max<std::size_t>(1, (keys.size() + kLeftOutPerCase - 1) / kLeftOutPerCase);
        for (std::size_t i = 0; i < keys.size(); i += step) {
          const auto [live, replay] = both(without_element(c.sample, keys[i]));
          worse(live_says, live);
          worse(replay_says, replay);
        }
      }
      const std::string name = file_name(c.key);
      auto& [live_verdicts, replay_verdicts] = verdicts[(c.video ? "video " : "other ") + c.key];
      live_verdicts += live_says.hit ? "H" : "-";
      replay_verdicts += replay_says.hit ? "H" : "-";
      for (auto [tally, says] : {std::pair{&live, live_says}, std::pair{&replay, replay_says}}) {
        (c.video ? tally->videos : tally->others) += 1;
        (c.video ? tally->found : tally->hits) += says.hit ? 1 : 0;
        if (says.hit != c.video) tally->wrong.push_back(name);
        if (c.video && says.hit) ++tally->hit_scores[says.score];
        if (c.video && says.hit && !says.margin) tally->thin_videos.push_back(name);
        if (!c.video && !says.hit && !says.margin) tally->thin_others.push_back(name);
        if (!c.video && says.score > tally->top_other_score) {
          tally->top_other_score = says.score;
          tally->top_other = name;
        }
      }
    }
  };
  auto names_text = [](const char* label, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    if (!text.empty()) std::printf("          %s:%s\n", label, text.c_str());
  };
  auto row_text = [&](const char* pass, const Tally& tally) {
    std::printf("  %-7s %3zu/%-3zu %s        %3zu/%-3zu %s   within the margin %zu + %zu\n", pass, tally.found,
                tally.videos, percent(tally.found, tally.videos).c_str(), tally.hits, tally.others,
                percent(tally.hits, tally.others).c_str(), tally.thin_videos.size(), tally.thin_others.size());
    names_text("wrong", tally.wrong);
  };

  std::printf("%s: the generality check over %zu recorded cases; %zu pending cases shown apart, not counted\n",
              checked.name, cases.size(), pending.size());
  std::printf("Threshold %s; a margin holds when the verdict stays with the threshold %s points nearer\n",
              format_score_number(threshold_).c_str(), format_score_number(kMargin).c_str());
  for (std::size_t v = 0; v < kVariantCount; ++v) {
    const Variant& variant = kVariants[v];
    const Floor& floor = checked.floors[v];
    const Marks& marks = checked.marks[v];
    Tally live, replay, pending_live, pending_replay;
    run(variant, cases, live, replay, verdicts);
    const auto share = [](double fraction) { return percent(static_cast<std::size_t>(fraction * 1000), 1000); };
    std::printf("\n%s (marks: %s of the videos, at most %s hits, none within the margin; held at %s, %s, %zu + %zu)\n",
                variant.name, share(marks.found).c_str(), share(marks.hits).c_str(), share(floor.found).c_str(),
                share(floor.hits).c_str(), floor.thin_videos, floor.thin_others);
    std::printf("  pass     videos found         non-video hits\n");
    for (const auto& [pass, tally] : {std::pair{"live", &live}, std::pair{"replay", &replay}}) {
      row_text(pass, *tally);
      std::printf("          %s\n", score_text(*tally).c_str());
      names_text("videos found with less than the margin", tally->thin_videos);
      names_text("non-video cases within the margin", tally->thin_others);
      const double videos = static_cast<double>(tally->videos), others = static_cast<double>(tally->others);
      if (static_cast<double>(tally->found) < marks.found * videos)
        std::printf("          short of the mark by %.0f videos\n",
                    std::ceil(marks.found * videos - static_cast<double>(tally->found)));
      EXPECT_GE(static_cast<double>(tally->found), floor.found * videos) << variant.name << ", " << pass;
      EXPECT_LE(static_cast<double>(tally->hits), floor.hits * others) << variant.name << ", " << pass;
      EXPECT_LE(tally->thin_videos.size(), floor.thin_videos)
          << variant.name << ", " << pass << ": videos found with less than the margin";
      EXPECT_LE(tally->thin_others.size(), floor.thin_others)
          << variant.name << ", " << pass << ": non-video cases within the margin";
    }
    if (!pending.empty()) {
      run(variant, pending, pending_live, pending_replay, pending_verdicts);
      std::printf("  pending, not counted:\n");
      row_text("live", pending_live);
      row_text("replay", pending_replay);
    }
  }
  std::printf("\nVerdicts that change between variants (a to f; H hit, - miss), live / replay:\n");
  for (const auto& [key, says] : verdicts) {
    const auto& [live_verdicts, replay_verdicts] = says;
    const auto steady = [](const std::string& v) { return v.find_first_not_of(v.front()) == std::string::npos; };
    if (!steady(live_verdicts) || !steady(replay_verdicts))
      std::printf("  %-6s %-55s %s / %s\n", key.substr(0, key.find(' ')).c_str(), file_name(key).c_str(),
                  live_verdicts.c_str(), replay_verdicts.c_str());
  }
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Generality, RecordedForms, ::testing::ValuesIn(kForms), [](const auto& info) {
  return std::string(info.param.form == Form::chromium         ? "Chromium"
                     : info.param.form == Form::firefox_native ? "FirefoxNative"
                                                               : "FirefoxMsaa");
});

// ---- pages that carry less than a browser gives -------------------------------------

// Every element of a sample, the levels, their children and the subtree under the pointer.
void edit_every_node(Json& sample, const std::function<void(Json&)>& edit) {
  std::function<void(Json&)> walk = [&](Json& node) {
    edit(node);
    if (node.contains("children") && node["children"].is_array())
      for (Json& child : node["children"]) walk(child);
  };
  for (Json& level : sample["levels"]) {
    edit(level["node"]);
    for (Json& child : level["children"]) walk(child);
  }
  for (Json& node : sample["descendants"]) walk(node);
}

// A tree without a localized type, without a class or an id, or with every
// element a group, below the window: the pass still ends in a verdict within
// a bounded number of UI Automation calls, a page without a video stays a
// miss, and a miss says why.
TEST_F(Generality, TreesThatSayLessGetAVerdictInBoundedCalls) {
  KV_NEEDS_REGEX();
  const Json type_names = parse_json(load_rules_json()).value()["ControlTypeNames"];
  auto recorded = [](const std::string& path) {
    return parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/" + path)).value();
  };
  auto below_window = [](const Json& node) {
    const std::string type = node.value("type", std::string());
    return type != "window" && !(type == "pane" && node.value("class", std::string()) == "#32769");
  };
  struct Edit {
    const char* what;
    std::function<void(Json&)> apply;
  };
  const Edit edits[] = {
      {"no localized type", [](Json& node) { node["localized"] = ""; }},
      {"no class or id",
       [&](Json& node) {
         if (!below_window(node)) return;
         node["class"] = "";
         node["id"] = "";
       }},
      {"every element a group",
       [&](Json& node) {
         if (!below_window(node)) return;
         node["type"] = "group";
         node["ctltype"] = 50026;
         node["localized"] = "group";
         node["value"] = "";
       }},
  };
  struct Page {
    const char* what;
    Json sample;
    bool video;
  };
  const Page pages[] = {
      {"Chromium, a player's picture", recorded("video-cases/recorded/videojs-picture.json"), true},
      {"Firefox, a player's seek bar",
       firefox_form(recorded("firefox/video-cases/recorded/plyr-seekbar.json"), FirefoxForm::native, type_names), true},
      {"Chromium, a radio station's play button", recorded("non-video-cases/recorded/radio-station-play.json"), false},
      {"Firefox through the MSAA proxy, a radio station's play button",
       firefox_form(recorded("firefox/non-video-cases/recorded/radio-station-play.json"), FirefoxForm::msaa,
                    type_names),
       false},
      {"Firefox, a photo carousel",
       firefox_form(recorded("firefox/non-video-cases/recorded/image-carousel-photo.json"), FirefoxForm::native,
                    type_names),
       false},
  };
  for (const Page& page : pages)
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(page.what) + ", " + edit.what);
      Json sample = page.sample;
      edit_every_node(sample, edit.apply);
      fresh();
      platform::MemoryDesktop& desktop = start(sample);
      desktop.reset_counters();
      tick_at(desktop.sample_cursor().x, desktop.sample_cursor().y);
      EXPECT_LT(desktop.uia_calls(), 1000u);
      if (!page.video) {
        EXPECT_FALSE(active());
      }
      if (!active()) {
        EXPECT_FALSE(verdict().reason.empty()) << verdict();
      }
    }
}

// ---- hand-made pages --------------------------------------------------------------------

// Children are a vector, never a Json: a braced list of one node would copy
// that node (Clang) where it makes an array of it (GCC).
using Nodes = std::vector<Json>;

Json el(const char* type, int l, int t, int w, int h, Json texts = Json::object(), Nodes children = {}) {
  Json n = {{"type", type},
            {"localized", type},
            {"class", ""},
            {"id", ""},
            {"name", ""},
            {"value", ""},
            {"rect", {{"l", l}, {"t", t}, {"w", w}, {"h", h}}}};
  n.update(texts);
  n["children"] = std::move(children);
  return n;
}

bool holds(const Json& node, int x, int y) {
  const Json& r = node["rect"];
  const int l = r["l"], t = r["t"];
  return x >= l && y >= t && x < l + r["w"].get<int>() && y < t + r["h"].get<int>();
}

Json without_children(Json node) {
  node.erase("children");
  return node;
}

// `page` put below the document of a recorded browser window, as the capture
// writes it with the pointer at (x, y): the element under the pointer (the
// last drawn child holding the point, deepest first), each level with its
// children, the subtree below the pointer.
Json page_sample(const Json& page, int x, int y) {
  Json sample =
      parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/non-video-cases/recorded/article-body-text.json")).value();
  Json& levels = sample["levels"];
  const auto document =
      std::find_if(levels.begin(), levels.end(), [](const Json& level) { return level["node"]["type"] == "document"; });
  Json above(document, levels.end());
  (*above.begin())["children"] = Json::array({without_children(page)});
  std::vector<const Json*> chain{&page};
  for (bool deeper = true; deeper;) {
    deeper = false;
    const Json& children = chain.back()->at("children");
    for (auto child = children.rbegin(); child != children.rend(); ++child)
      if (holds(*child, x, y)) {
        chain.push_back(&*child);
        deeper = true;
        break;
      }
  }
  Json out = Json::array();
  int rid = 0;
  for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
    Json level = {{"node", without_children(**node)}, {"children", Json::array()}};
    level["node"]["rid"] = "page," + std::to_string(++rid);
    for (const Json& child : (*node)->at("children")) level["children"].push_back(without_children(child));
    out.push_back(std::move(level));
  }
  for (Json& level : above) out.push_back(std::move(level));
  for (std::size_t depth = 0; depth < out.size(); ++depth) out[depth]["depth"] = depth;
  levels = std::move(out);
  sample["descendants"] = chain.back()->at("children");
  sample["cursor"] = {{"x", x}, {"y", y}};
  return sample;
}

// Pages that look like a player in one way and are none, each at the place
// where a word, a size or a toggle once made it a video, and players that
// only the picture's geometry shows: both passes give each its verdict, with
// two points of margin.
TEST_F(Generality, LookAlikesMissAndPlayersOfGeometryHit) {
  KV_NEEDS_REGEX();
  auto named = [](const char* name, Json extra = Json::object()) {
    extra["name"] = name;
    return extra;
  };
  const Json carousel = el(
      "group", 24, 160, 960, 540, {{"localized", "region"}, {"name", "photos"}},
      {el("image", 24, 160, 960, 540, named("harbour at dawn")), el("button", 30, 170, 40, 40, named("pause")),
       el("button", 30, 400, 40, 60, named("previous photo")), el("button", 938, 400, 40, 60, named("next photo")),
       el("slider", 40, 660, 928, 10, {{"class", "carousel-scrubber"}, {"name", "photo"}, {"value", "Photo 2 of 4"}})});
  const Json settings = el(
      "group", 24, 160, 1000, 900, {{"localized", "main"}},
      {el("group", 24, 200, 900, 200, {{"localized", "region"}, {"name", "video player"}, {"class", "setting-group"}},
          {el("slider", 40, 240, 860, 10, named("seek step", {{"value", "10 seconds"}})),
           el("slider", 40, 330, 860, 10, named("playback speed", {{"value", "1x"}}))})});
  const Json hero = el("group", 0, 140, 1920, 600, {{"class", "hero"}},
                       {el("group", 0, 140, 1920, 600, {{"localized", "video"}}),
                        el("text", 80, 360, 900, 50, named("we make films for brands")),
                        el("hyperlink", 80, 470, 120, 24, named("see our work"))});
  const Json story =
      el("group", 720, 120, 480, 850, {{"localized", "region"}, {"name", "stories"}},
         {el("image", 720, 120, 480, 850, named("boats at dawn")), el("button", 732, 132, 40, 40, named("pause")),
          el("button", 1148, 132, 40, 40, named("unmute")),
          el("edit", 732, 910, 456, 40, named("reply to harbourlight"))});
  const Json promo =
      el("group", 24, 160, 960, 540, {{"class", "promo"}},
         {el("image", 24, 160, 960, 540, named("new autumn collection")),
          el("button", 40, 650, 40, 40, named("pause animation")), el("button", 90, 650, 40, 40, named("mute"))});
  // A player whose seek bar lies eight levels below its box.
  Json bar = el("group", 24, 640, 960, 60, {{"class", "bar"}},
                {el("button", 30, 660, 30, 30, named("play")),
                 el("slider", 70, 664, 700, 10, named("seek", {{"value", "0:05 of 3:20"}})),
                 el("text", 780, 660, 100, 20, named("0:05 / 3:20"))});
  for (int i = 0; i < 7; ++i) bar = el("group", 24, 640, 960, 60, Json::object(), {bar});
  const Json deep = el("group", 24, 160, 960, 540, {{"class", "box"}}, {el("group", 24, 160, 960, 480), bar});
  // Players of the picture's box and a layer or a line over it: a slider is no slide.
  const Json layered = el("group", 24, 160, 960, 540, {{"class", "page-video"}},
                          {el("group", 24, 160, 960, 540, {{"class", "x-play-pause-layer"}})});
  const Json lined = el("group", 24, 160, 960, 540, {{"class", "page-video"}},
                        {el("group", 24, 160, 960, 536), el("group", 24, 696, 960, 4, {{"class", "ui-slider"}})});
  // A player whose controls have faded out of the tree: its box holds the video alone.
  const Json faded =
      el("group", 24, 160, 960, 540, {{"class", "box"}}, {el("group", 24, 160, 960, 540, {{"localized", "video"}})});
  // Firefox gives a video no type of its own: a plain group holding the
  // browser's picture-in-picture toggle. In its player's box it is a video;
  // in a card's link it is a preview, as in Chromium's tree.
  const auto firefox_video = [&](int l, int t, int w, int h) {
    return el("group", l, t, w, h, {{"localized", ""}},
              {el("button", l + w - 225, t + h / 2, 213, 99,
                  named("pop out this video", {{"id", "pictureinpicturetoggle"}, {"localized", ""}})),
               el("image", l, t, w, h, {{"localized", ""}})});
  };
  const Json firefox_faded = el("group", 24, 160, 960, 540, {{"class", "box"}}, {firefox_video(24, 160, 960, 540)});
  // Without its toggle the video is the focusable group whose frame, an
  // unnamed image, fills it; the same frame in a plain box is a canvas's or a
  // poster's.
  const auto firefox_untoggled = [&](bool focusable) {
    return el("group", 24, 160, 960, 540, {{"class", "box"}},
              {el("group", 24, 160, 960, 540, {{"localized", ""}, {"focusable", focusable}},
                  {el("image", 24, 160, 960, 540, {{"localized", ""}})})});
  };
  const Json firefox_bare = firefox_untoggled(true), framed_canvas = firefox_untoggled(false);
  const Json firefox_card =
      el("hyperlink", 488, 242, 441, 249, named("bread from scratch"), {firefox_video(488, 242, 441, 249)});
  // A card's thumbnail link playing its preview on hover, as large as a small
  // player's picture: its length and the preview's progress line across its bottom.
  const Json preview_card = el("hyperlink", 488, 235, 441, 250, named("5:19"),
                               {el("group", 488, 235, 441, 250, {{"localized", "video"}}),
                                el("text", 890, 460, 33, 16, named("5:19")), el("group", 488, 482, 300, 3)});
  // A video smaller than a player's picture, in a box of its own: a preview.
  const Json firefox_small = el("group", 488, 242, 400, 225, Json::object(), {firefox_video(488, 242, 400, 225)});
  // A player whose video the tree leaves out, a layer over its picture: a thin
  // track across the bottom and a strip of controls under it, classed by words
  // of no list. A photo's box with the same line and strip shows a still.
  const auto track_and_strip = [&](Json layer) {
    return el("group", 24, 160, 961, 541, Json::object(),
              {std::move(layer), el("group", 24, 657, 961, 4, {{"class", "k3-line"}}),
               el("group", 24, 660, 961, 41, {{"class", "k3-tools"}})});
  };
  const Json layered_track = track_and_strip(el("edit", 24, 160, 961, 501));
  const Json photo_track = track_and_strip(el("image", 24, 160, 961, 501, named("harbour at dawn")));
  // A background video alone in its own band across the page.
  const Json band =
      el("group", 0, 140, 1920, 600, Json::object(), {el("group", 0, 140, 1920, 600, {{"localized", "video"}})});
  // A hero's background video in the page's column, wider than a player.
  const Json hero_band =
      el("group", 24, 160, 1264, 600, Json::object(), {el("group", 24, 160, 1264, 600, {{"localized", "video"}})});
  // A mini-player docked in the viewport's corner, out of its article's
  // column: smaller than a player's picture, its seek slider named in another
  // language across its bottom, a play toggle named by an icon, a clock with
  // its length. A slideshow docked there has a slider of slides and a pause.
  auto docked = [&](Nodes controls) {
    return el("group", 24, -893, 1001, 2098, {{"localized", "article"}},
              {el("text", 24, -893, 1001, 50, named("flood defences hold")),
               el("group", 1496, 791, 401, 226, Json::object(), std::move(controls))});
  };
  const Json mini =
      docked({el("slider", 1506, 968, 381, 13, named("suchleiste")), el("button", 1506, 981, 31, 31, named("\ue901")),
              el("text", 1578, 988, 73, 17, named("0:05 / 3:00"))});
  const Json docked_slides = docked({el("image", 1496, 791, 401, 226, named("harbour at dawn")),
                                     el("slider", 1506, 968, 381, 13, named("slide", {{"value", "2 of 5"}})),
                                     el("button", 1506, 981, 31, 31, named("pause"))});
  // Through the MSAA proxy no class or id is left, and a player in another
  // language names its controls by icon glyphs: what says video is its seek
  // slider reading its media position across the picture's bottom, and beside
  // it a play button or a slider of the sound.
  const auto wordless = [&](bool glyph, bool volume, const char* position = "00:04 of 03:00") {
    Nodes controls = {el("slider", 71, 671, 611, 20, named("シークバー", {{"value", position}}))};
    if (glyph) controls.push_back(el("button", 34, 664, 33, 33, named("\uf74d")));
    if (volume) controls.push_back(el("slider", 776, 671, 91, 20, named("音量", {{"value", "0.0%"}})));
    return el("group", 24, 160, 960, 540, Json::object(),
              {el("group", 24, 160, 960, 470), el("group", 24, 629, 960, 78, Json::object(), std::move(controls))});
  };
  const Json wordless_with_sound = wordless(false, true), wordless_with_play = wordless(true, false);
  // A bar that reads no clock, a glyph play button: only the sound's slider under
  // the picture says video.
  const Json wordless_bar_with_sound = wordless(true, true, "2");
  // A control bar above the picture, its controls plain elements named in
  // another language: the clock with its length says player. A ferry's times
  // over the top of its photo are no clock.
  const Json top_bar =
      el("group", 24, 160, 960, 540, Json::object(),
         {el("group", 24, 209, 960, 491),
          el("group", 24, 160, 960, 49, Json::object(),
             {el("group", 36, 166, 37, 37, named("duraklat")), el("text", 82, 176, 78, 17, named("0:05 / 3:00")),
              el("group", 168, 176, 713, 17), el("group", 936, 166, 37, 37, named("tam ekran"))})});
  // A strip of controls as tall as its buttons across the picture's bottom,
  // its seek slider reading the position with "of" in Greek, no clock: the
  // strip is the control bar and the slider in it the seek bar. Under a photo
  // of the box's size the same strip shows a still.
  const auto bottom_strip = [&](Json picture) {
    return el(
        "group", 24, 160, 960, 541, Json::object(),
        {std::move(picture), el("group", 24, 648, 960, 53, Json::object(),
                                {el("button", 38, 657, 35, 35, named("\ue037")),
                                 el("slider", 84, 671, 652, 7, named("πρόοδος", {{"value", "0:08 από 3:00"}}))})});
  };
  const Json strip_player = bottom_strip(el("group", 24, 160, 960, 488));
  const Json strip_photo = bottom_strip(el("image", 24, 160, 960, 488, named("harbour at dawn")));
  const Json ferry = el(
      "group", 24, 160, 960, 540, Json::object(),
      {el("image", 24, 160, 960, 540, named("harbour ferry")), el("text", 40, 176, 120, 17, named("08:15 / 10:40"))});
  struct Row {
    const char* what;
    const Json& page;
    int x, y;
    bool video;
  };
  const Row rows[] = {
      {"a control bar above the picture, on its track", top_bar, 500, 184, true},
      {"a ferry's times over the top of its photo", ferry, 500, 400, false},
      {"a strip of controls across the picture's bottom, on the strip", strip_player, 854, 674, true},
      {"its seek slider, read with a Greek 'of'", strip_player, 400, 674, true},
      {"the same strip under a photo of the box's size", strip_photo, 854, 674, false},
      {"a wordless player's seek slider beside its volume slider", wordless_with_sound, 300, 680, true},
      {"a wordless player's seek slider beside its play button", wordless_with_play, 300, 680, true},
      {"a wordless player's bar reading no clock beside its volume slider", wordless_bar_with_sound, 300, 680, true},
      {"a mini-player docked in the viewport's corner, on its picture", mini, 1696, 880, true},
      {"its clock", mini, 1600, 995, true},
      {"a slideshow docked in the corner", docked_slides, 1696, 880, false},
      {"a photo carousel's scrubber across its picture", carousel, 504, 665, false},
      {"the carousel's photo", carousel, 504, 400, false},
      {"a settings range named seek step in a group named video player", settings, 400, 245, false},
      {"its other range", settings, 400, 335, false},
      {"a muted background video without controls", hero, 1500, 600, false},
      {"a photo story with pause and sound toggles", story, 960, 500, false},
      {"a promotional image with pause animation and mute", promo, 504, 400, false},
      {"the play button beside a seek bar eight levels below the player's box", deep, 45, 690, true},
      {"a layer classed play-pause over a video's box", layered, 504, 400, true},
      {"a video's box with a 4 px line classed slider along its bottom", lined, 504, 400, true},
      {"a video alone in its player's box, controls faded", faded, 504, 400, true},
      {"Firefox, a video alone in its player's box, controls faded", firefox_faded, 300, 300, true},
      {"Firefox, a video without its toggle alone in its player's box", firefox_bare, 300, 300, true},
      {"Firefox, a canvas filling a plain box of a player's size", framed_canvas, 300, 300, false},
      {"Firefox, a video previewed in a card's link", firefox_card, 600, 300, false},
      {"a video previewed in a card's link, its length and progress line shown", preview_card, 600, 300, false},
      {"Firefox, a video smaller than a player's picture in a box of its shape", firefox_small, 600, 300, false},
      {"a background video alone in a band across the page", band, 1500, 400, false},
      {"a background video alone in a hero band of the column", hero_band, 600, 400, false},
      {"a layer over a picture with a track and a strip of controls across its bottom", layered_track, 504, 376, true},
      {"a photo with a line and a strip across its bottom", photo_track, 504, 376, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json sample = page_sample(row.page, row.x, row.y);
    const auto judge = [&](const AppState* rules) { return live_pass(sample, rules); };
    const auto replay = [&](const AppState* rules) { return replay_pass(sample, "made/page.json", rules); };
    for (const Outcome& says : {judged(row.video, judge), judged(row.video, replay)}) {
      EXPECT_EQ(says.hit, row.video) << "score " << says.score;
      EXPECT_TRUE(says.margin) << "score " << says.score;
    }
  }
}

// Input that floods or starves the search: a verdict in bounded calls, no hit
// without a picture, and a reason for every miss, live and in the replay.
TEST_F(Generality, FloodedOrBoxlessPagesGetAVerdictInBoundedCalls) {
  KV_NEEDS_REGEX();
  auto named = [](const char* name, Json extra = Json::object()) {
    extra["name"] = name;
    return extra;
  };
  // A sound player's strip: play, back 15 seconds, a seek slider reading its position, a clock.
  const auto audio_player = [&](int l, int t, int w, Nodes extra = {}) {
    const int unit = w / 20;
    Nodes controls = {el("button", l + 2, t + 4, 2 * unit, 32, named("play")),
                      el("button", l + 3 * unit, t + 4, 2 * unit, 32, named("back 15 seconds")),
                      el("slider", l + 6 * unit, t + 14, 10 * unit, 12, named("seek", {{"value", "0:23 of 41:30"}})),
                      el("text", l + 16 * unit, t + 12, 4 * unit, 16, named("0:23 / 41:30"))};
    for (Json& node : extra) controls.push_back(std::move(node));
    return el("group", l, t, w, 40, {{"localized", "region"}, {"name", "audio player"}}, std::move(controls));
  };
  const auto video_player = [&](int l, int t, Nodes videos) {
    videos.push_back(el("group", l, t + 490, 960, 50, Json::object(),
                        {el("button", l + 10, t + 500, 30, 30, named("play")),
                         el("slider", l + 50, t + 508, 700, 12, named("seek", {{"value", "0:05 of 3:20"}})),
                         el("text", l + 760, t + 505, 100, 20, named("0:05 / 3:20"))}));
    return el("group", l, t, 960, 540, Json::object(), std::move(videos));
  };
  const Json video = el("group", 24, 160, 960, 540, {{"localized", "video"}});
  // The video on the left, a grid of a hundred sound players on the right.
  Nodes players = {video_player(24, 160, {video})};
  for (int i = 0; i < 100; ++i) players.push_back(audio_player(1000 + 180 * (i % 5), 160 + 42 * (i / 5), 176));
  const Json column = el("group", 24, 160, 1880, 880, {{"localized", "main"}}, players);
  const Json tiny_video = el("group", 24, 160, 1000, 900, {{"localized", "main"}},
                             {audio_player(24, 200, 640, {el("group", 650, 230, 1, 1, {{"localized", "video"}})})});
  const Json two_videos =
      el("group", 24, 160, 1000, 900, {{"localized", "main"}},
         {video_player(24, 160, {video, el("group", 664, 180, 300, 169, {{"localized", "video"}})})});
  Json boxless = page_sample(column, 500, 400);
  edit_every_node(boxless, [](Json& node) { node.erase("rect"); });
  struct Row {
    const char* what;
    Json sample;
    bool video;
  };
  const Row rows[] = {
      {"a hundred sound players beside one video, on the fiftieth's slider", page_sample(column, 1800, 558), false},
      {"the same page, on the video's seek bar", page_sample(column, 300, 674), true},
      {"a video of one pixel inside a sound player, on its slider", page_sample(tiny_video, 400, 220), false},
      {"a player's box holding two videos, on its seek bar", page_sample(two_videos, 300, 674), true},
      {"the video page with no box anywhere", boxless, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    platform::MemoryDesktop& desktop = start(row.sample);
    desktop.reset_counters();
    tick_at(desktop.sample_cursor().x, desktop.sample_cursor().y);
    EXPECT_LT(desktop.uia_calls(), 1000u);
    EXPECT_EQ(active(), row.video) << verdict();
    if (!active()) {
      EXPECT_FALSE(verdict().reason.empty()) << verdict();
    }
    const auto [hit, score] = replay_pass(row.sample, "made/page.json");
    EXPECT_EQ(hit, row.video) << "the replay, score " << score;
  }
}

// A mini-player docked in the page's corner, recorded with its buttons named
// by icon glyphs: the pointer on its seek slider, which only its class calls
// one, while the box its classes call the video stays where the player stood
// before it docked, scrolled out of the view above. The pointer is checked
// against that slider, not against the box, live and in the replay alike.
TEST_F(Generality, ADockedPlayersLooseSliderDecidesItsSpatialCheck) {
  KV_NEEDS_REGEX();
  const Json sample =
      parse_json(read_text(std::string(KV_FIXTURES_DIR) + "/generality/docked-loose-slider.json")).value();
  EXPECT_TRUE(live_pass(sample).first);
  EXPECT_TRUE(replay_pass(sample, "made/page.json").first);
}

// Words of sound on what holds a video are no audio player: a content column
// classed for a podcast, a region named "Now playing", a player box that says
// it has audio. Only real audio markers block (an <audio> element, a
// library's --audio or __audio modifier, an audio layout).
TEST_F(Generality, SoundWordsAroundAVideoDoNotBlockIt) {
  KV_NEEDS_REGEX();
  const RecordedMarkup markup =
      read_recorded_markup(parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/recorded-markup.json")).value());
  // The page's own levels carry class names drawn per recording: the edit goes
  // to the innermost one (the player's box) or the outermost (a content column).
  struct Row {
    const char* sample;  // below samples/video-cases/recorded/
    bool innermost;
    const char* key;
    const char* value;  // a class is added to the level's own
  };
  const Row rows[] = {
      {"videojs-picture.json", false, "class", "podcast-episode"},
      {"plyr-seekbar.json", false, "class", "video-podcast layout"},
      {"native-play.json", false, "name", "now playing: night walk through the harbour"},
      {"mediachrome-picture.json", true, "class", "has-audio"},
      {"mediaelement-seekbar.json", false, "name", "now playing: lecture 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sample);
    const std::string path = std::string("video-cases/recorded/") + row.sample;
    Json sample = parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/" + path)).value();
    const std::vector<std::string>& words = markup.cases.at(path).page;
    Json* page_level = nullptr;
    for (Json& level : sample["levels"]) {
      const Json& cls = level["node"]["class"];
      if (!cls.is_string() || std::find(words.begin(), words.end(), cls.get<std::string>()) == words.end()) continue;
      page_level = &level["node"];
      if (row.innermost) break;
    }
    ASSERT_NE(page_level, nullptr);
    Json& field = (*page_level)[row.key];
    field = std::string(row.key) == "class" ? Json(field.get<std::string>() + " " + row.value) : Json(row.value);
    fresh();
    EXPECT_TRUE(replay_row(read_ui_tree_sample(sample), std::string("recorded/") + row.sample).hit);
    EXPECT_TRUE(live_pass(sample).first);
  }
}

// A social action over a reel stays blocked when the page builds it without
// the button role: the wheel over it scrolls the feed.
TEST_F(Generality, SocialActionsWithoutRolesStayBlocked) {
  KV_NEEDS_REGEX();
  const std::string path = "non-video-cases/recorded/short-feed-like-button.json";
  const Json sample = without_control_roles(parse_json(read_text(std::string(KV_SAMPLES_DIR) + "/" + path)).value());
  fresh();
  const ReplayRow row = replay_row(read_ui_tree_sample(sample), "recorded/short-feed-like-button.json");
  EXPECT_FALSE(row.hit);
  EXPECT_FALSE(live_pass(sample).first);
}

}  // namespace
}  // namespace kv::test
