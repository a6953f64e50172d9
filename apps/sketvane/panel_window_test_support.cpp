// The bodies of panel_window_test_support.hpp, compiled once for the test
// program instead of in every panel test that includes the header.

#include "sketvane/panel_window_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace sketvane::app::testing {

// Builds JSON requests as plain text, sends them to the running editor and reads its state back
// from the replies. Clicks, drags and typing all end in input(), commands in exec(), and frames()
// spaces the steps so the editor can act between them. Lookups that wait poll for a bounded number
// of requests, then record a failure and return an empty result. Layer ids travel as decimal text,
// ready to splice into the next request.
std::string at(std::array<float, 2> p) { return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]"; }

std::string point(float x, float y) { return at({x, y}); }

Box bounds_of(const json::Value& node) {
  Box box;
  const json::Value b = member(node, "bounds");
  // Each missing entry turns into NaN on its own, so a short array still fills a Box. Comparisons
  // with NaN are false, so Box::holds then rejects every point.
  for (std::size_t i = 0; i < 4; ++i)
    box.b[i] = b.is_array() && i < b.as_array().size() ? static_cast<float>(number(b.as_array()[i])) : NAN;
  return box;
}

Image left_strip(const Image& picture, int width) {
  Image out;
  // A width beyond the picture is cut to the picture's own, so the row copies below stay inside
  // the source.
  out.width = std::min(width, picture.width);
  out.height = picture.height;
  out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    // Rows are packed, three bytes a pixel with no padding, and source and result differ in row
    // length. Cutting 300 from a picture 1000 wide, row 2 starts at byte 6000 in the source and at
    // 1800 in the result.
    std::copy_n(&picture.rgb[std::size_t(y) * std::size_t(picture.width) * 3], std::size_t(out.width) * 3,
                &out.rgb[std::size_t(y) * std::size_t(out.width) * 3]);
  }
  return out;
}

Image part_of(const Image& picture, const Box& area) {
  // Edges are rounded to whole pixels before clamping: in a picture 100 wide, an area from -4.6 to
  // 120.4 becomes 0 to 100.
  const auto clamp = [](float v, int hi) { return std::clamp(static_cast<int>(std::lround(v)), 0, hi); };
  const int x0 = clamp(area.b[0], picture.width), x1 = clamp(area.b[2], picture.width);
  const int y0 = clamp(area.b[1], picture.height), y1 = clamp(area.b[3], picture.height);
  Image out;
  // An area wholly outside the picture, or with its edges swapped, gives size zero instead of a
  // negative one.
  out.width = std::max(x1 - x0, 0);
  out.height = std::max(y1 - y0, 0);
  out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    std::copy_n(&picture.rgb[(std::size_t(y0 + y) * std::size_t(picture.width) + std::size_t(x0)) * 3],
                std::size_t(out.width) * 3, &out.rgb[std::size_t(y) * std::size_t(out.width) * 3]);
  }
  return out;
}

void PanelWindowTest::start_with_dialog_answer_file() {
  // The script looks for the answer file each time it runs, so a test can write, change or remove
  // the answer after the editor has started. The path stands between single quotes in the shell
  // text, so spaces in it do no harm.
  start_with_dialog_program(std::string("#!/bin/sh\n") + "answer='" + (scratch_.path / "dialog-answer").string() +
                            "'\n" + "[ -f \"$answer\" ] || exit 1\n" + "cat \"$answer\"\n");
}

void PanelWindowTest::start_with_dialog_program(const std::string& script) {
  const fs::path bin = scratch_.path / "bin";
  fs::create_directories(bin);
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before it is made executable and the editor starts.
  std::ofstream(bin / "zenity") << script;
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The old search path stays behind the new folder, because the script itself may need programs
  // such as cat from it.
  auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {},
                                      {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
  // A fatal assertion leaves only this function. A caller that goes on to use the editor has to
  // check HasFatalFailure() first.
  ASSERT_TRUE(started) << started.error();
  editor_ = std::move(*started);
}

void PanelWindowTest::TearDown() {
  // With no editor, or one without a live process id, there is nothing to quit and no exit status
  // to judge.
  if (!editor_ || editor_->pid() <= 0) return;
  const auto status = editor_->quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  // WIFEXITED is false for a process ended by a signal, so a crash during quitting fails the test
  // as a nonzero exit code does.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
}

json::Value PanelWindowTest::exec(const std::string& command, const std::string& params) {
  // `params` is spliced in unquoted and must be a whole JSON object. With the default,
  // exec("edit.undo") sends {"command":"edit.undo","params":{}}.
  return editor_->result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
}

json::Value PanelWindowTest::pointer(const std::string& params) { return editor_->result("ui.pointer", params); }

std::string PanelWindowTest::create(const std::string& params) {
  // The reply's id is not checked here; make() does check it and reports the reply.
  return std::to_string(member(exec("node.create", params), "id").as_u64());
}

std::array<double, 4> PanelWindowTest::box(const std::string& id) {
  const json::Value n = node(id);
  return {number(member(n, "x")), number(member(n, "y")), number(member(n, "width")), number(member(n, "height"))};
}

json::Value PanelWindowTest::status() { return member(editor_->result("ui.inspect"), "status"); }
// The result is JSON text, to be compared as such; in the same way tool() gives a string value
// with its quotation marks.
std::string PanelWindowTest::selection() { return json::to_string(member(status(), "selection")); }
std::uint64_t PanelWindowTest::undo_depth() { return member(status(), "undo").as_u64(); }
std::string PanelWindowTest::tool() {
  return json::to_string(member(member(editor_->result("ui.inspect"), "tool"), "tool"));
}

std::array<float, 2> PanelWindowTest::on_screen(double x, double y) { return page_on_screen(*editor_, x, y); }
Image PanelWindowTest::screenshot(const std::string& name) {
  return window_picture(*editor_, scratch_.path / (name + ".png"));
}

void PanelWindowTest::expect_reference(const std::string& name, int strip) {
  // A strip of zero or less compares the whole window.
  expect_settled_reference(name, [strip](Image now) { return strip > 0 ? left_strip(now, strip) : now; });
}

void PanelWindowTest::expect_reference(const std::string& name, const Box& area) {
  expect_settled_reference(name, [area](const Image& now) { return part_of(now, area); });
}

void PanelWindowTest::expect_settled_reference(const std::string& name, const std::function<Image(Image)>& cut) {
  std::optional<Image> last;
  // Each screenshot is a frame drawn on request; overlays are in the
  // first one, and fonts, notices and pictures made on other threads
  // settle within a few.
  for (int i = 0; i < 120; ++i) {
    // Cutting comes before the comparison, so something still changing outside the wanted part
    // does not delay settling.
    Image now = cut(screenshot(name));
    // When two pictures running agree the loop ends early. If none do in 120 tries, the last one
    // is still compared, and the reference decides.
    if (last && now.rgb == last->rgb) break;
    last = std::move(now);
  }
  ASSERT_TRUE(last);
  const std::optional<std::string> differs = ui::testing::compare_with_reference(*last, name);
  EXPECT_FALSE(differs) << *differs;
}

std::string PanelWindowTest::make(const std::string& type, double x, double y, double w, double h,
                                  const std::string& extra) {
  const json::Value made =
      exec("node.create", R"({"type":")" + type + R"(","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
                              R"(,"width":)" + std::to_string(w) + R"(,"height":)" + std::to_string(h) + extra + "}");
  // An ASSERT cannot be used in a function that returns a value, so a wrong reply is recorded and
  // the code runs on.
  EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
  return std::to_string(member(made, "id").as_u64());
}

json::Value PanelWindowTest::set_props(const std::string& id, const std::string& props) {
  return exec("node.set", R"({"ids":[)" + id + R"(],"props":)" + props + "}");
}

std::string PanelWindowTest::make_text(const std::string& text, double x, double y) {
  // The text goes between the quotes as it stands; a quotation mark, backslash or line break in it
  // must arrive already escaped for JSON.
  return create(R"({"type":"text","text":")" + text + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
                std::to_string(y) + "}");
}

std::string PanelWindowTest::selected_in_new_file(const std::string& type, double x, double y, double w, double h,
                                                  const std::string& extra) {
  exec("file.new");
  const std::string id = make(type, x, y, w, h, extra);
  select({id});
  return id;
}

std::string PanelWindowTest::new_file_in_theme(const std::string& theme) {
  exec("file.new");
  // The theme is part of the command's name: "Light" runs view.themeLight. The spelling matters,
  // as any other word than "Light" returns "dark" below.
  exec("view.theme" + theme);
  rest_pointer();
  return theme == "Light" ? "light" : "dark";
}

void PanelWindowTest::rest_pointer() { input(R"({"move":[700,700]})"); }

void PanelWindowTest::expect_scene(const std::string& name) {
  expect_window_scene(*editor_, scratch_.path, name, kScreenHeight, 1);
}

json::Value PanelWindowTest::presenter() { return member(inspect(), "presenter"); }

Box PanelWindowTest::hotspot(const std::string& id) {
  for (int i = 0; i < kPanelFrames; ++i) {
    const json::Value list = member(presenter(), "hotspots");
    // No list yet means the player is not showing; the next round asks again, which also lets
    // another frame run.
    if (!list.is_array()) continue;
    for (const json::Value& h : list.as_array()) {
      // The id is compared as JSON text, so a numeric id matches the decimal text that make() and
      // create() return.
      if (json::to_string(member(h, "id")) != id) continue;
      const auto& r = member(h, "rect").as_array();
      return Box{{float(number(r[0])), float(number(r[1])), float(number(r[2])), float(number(r[3]))}};
    }
  }
  ADD_FAILURE() << "no hotspot for " << id << ": " << json::to_string(presenter());
  // The failure is not fatal and the box is all zeros, so a caller that clicks its centre would
  // press at 0,0.
  return {};
}

void PanelWindowTest::select(const std::vector<std::string>& ids) {
  std::string list;
  // The comma goes before every id but the first: "3" and "5" give 3,5. An empty vector sends an
  // empty list.
  for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
  exec("select.set", R"({"ids":[)" + list + "]}");
}

json::Value PanelWindowTest::inspect() { return editor_->result("ui.inspect"); }
json::Value PanelWindowTest::a11y() { return member(inspect(), "a11y"); }

std::optional<Widget> PanelWindowTest::find_in(const json::Value& nodes, std::string_view role,
                                               std::string_view label, int n) {
  if (!nodes.is_array()) return std::nullopt;
  for (const json::Value& node : nodes.as_array()) {
    const json::Value r = member(node, "role"), l = member(node, "label");
    if (!r.is_string() || r.as_string() != role || !l.is_string() || l.as_string() != label) continue;
    // Counts down over matching nodes only. With n = 1 the first match is skipped and lowers n to
    // 0, and the second is returned.
    if (n-- > 0) continue;
    return Widget{bounds_of(node).b, node};
  }
  return std::nullopt;
}

std::vector<Box> PanelWindowTest::find_all(std::string_view role, std::string_view label,
                                           std::optional<bool> field) {
  std::vector<Box> out;
  const json::Value nodes = a11y();
  if (!nodes.is_array()) return out;
  for (const json::Value& n : nodes.as_array()) {
    // Comparing optionals makes a node without a string role or label differ from any wanted one,
    // even an empty label.
    if (member(n, "role").if_string() != std::optional(role) || member(n, "label").if_string() != std::optional(label))
      continue;
    // With `field` unset both kinds pass; true keeps nodes whose value is a string, false the
    // rest.
    if (field && member(n, "value").is_string() != *field) continue;
    out.push_back(bounds_of(n));
  }
  return out;
}

std::optional<Box> PanelWindowTest::find(std::string_view role, std::string_view label, std::size_t n) {
  // Looks at a single frame and does not wait; wait_for() is the one to use for a widget that is
  // still to appear.
  const std::vector<Box> all = find_all(role, label);
  if (n >= all.size()) return std::nullopt;
  return all[n];
}

Widget PanelWindowTest::wait_for(std::string_view role, std::string_view label, int n) {
  for (int i = 0; i < kPanelFrames; ++i) {
    if (auto w = find_in(a11y(), role, label, n)) return *w;
  }
  ADD_FAILURE() << "no " << role << " \"" << label << "\" in " << json::to_string(a11y());
  // The test goes on with a widget whose bounds are zero, so later failures may only follow from
  // this one.
  return {};
}

void PanelWindowTest::expect_notice(std::string_view text) {
  EXPECT_TRUE(editor_->wait_for_notice(text)) << "no notice \"" << text << "\" in the log:\n" << editor_->log();
}

void PanelWindowTest::input(const std::string& events) {
  // `events` is the inside of the array: one or more objects parted by commas, sent in one
  // request.
  editor_->result("ui.input", R"({"events":[)" + events + "]}");
}

std::string PanelWindowTest::clipboard(std::string_view target) {
  const std::string form = target.empty() ? std::string() : " -t '" + std::string(target) + "'";
  const std::string command =
      "DISPLAY='" + xvfb_.display() + "' timeout 30 xclip -selection clipboard" + form + " -o 2>/dev/null";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

void PanelWindowTest::frames(int n) {
  // The reply is thrown away; the request is made for the frame it runs.
  for (int i = 0; i < n; ++i) (void)editor_->result("ui.inspect");
}

std::string PanelWindowTest::stored_pref(std::string_view key) {
  frames(1);
  std::ifstream in(scratch_.path / "config" / "tallowbay UI" / "state.json");
  std::stringstream text;
  text << in.rdbuf();
  // A file that does not exist leaves the text empty, which does not parse, so it also reads as
  // "<unreadable>".
  auto parsed = json::parse(text.str());
  if (!parsed) return "<unreadable>";
  return json::to_string(member(member(*parsed, "prefs"), key));
}

void PanelWindowTest::hover(std::array<float, 2> p) {
  input(R"({"move":)" + at(p) + "}");
  frames(2);
}

void PanelWindowTest::click(std::array<float, 2> p) {
  hover(p);
  input(R"({"down":)" + at(p) + R"(},{"up":)" + at(p) + "}");
  frames(2);
}

void PanelWindowTest::secondary_click(std::array<float, 2> p) {
  hover(p);
  // Both events name the button, so that the release belongs to the same button as the press.
  input(R"({"down":)" + at(p) + R"(,"button":"secondary"},{"up":)" + at(p) + R"(,"button":"secondary"})");
  frames(2);
}

void PanelWindowTest::type_into(const Widget& field, const std::string& text) { type_at(field.centre(), text); }

void PanelWindowTest::type_at(std::array<float, 2> p, const std::string& text) {
  click(p);
  frames(3);
  // Selecting everything first makes the typed text replace the old content instead of being
  // inserted into it.
  input(R"({"key":"A","ctrl":true})");
  frames(2);
  input(R"({"text":")" + text + R"("})");
  frames(3);
  input(R"({"key":"Enter"})");
  frames(2);
}

void PanelWindowTest::drag(std::array<float, 2> from, std::array<float, 2> to, int steps) {
  press_and_move(from, to, steps, 3);
  input(R"({"up":)" + at(to) + "}");
  frames(3);
}

void PanelWindowTest::press_and_move(std::array<float, 2> from, std::array<float, 2> to, int steps,
                                     int frames_per_move, const std::string& mods) {
  input(R"({"move":)" + at(from) + "}");
  frames(2);
  input(R"({"down":)" + at(from) + "}");
  frames(2);
  // Starts at 1 because the pointer is already at `from`. Going from 100 to 200 in 4 steps visits
  // 125, 150, 175 and 200. With zero steps there is only the press.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    // `mods` is placed inside the move object after the point, so it needs its own leading comma,
    // as in ,"shift":true.
    input(R"({"move":)" + at({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t}) + mods +
          "}");
    frames(frames_per_move);
  }
}

json::Value PanelWindowTest::node(const std::string& id) {
  return editor_->result("node.get", R"({"id":)" + id + "}");
}
json::Value PanelWindowTest::prop(const std::string& id, std::string_view key) { return member(node(id), key); }
std::string PanelWindowTest::prop_text(const std::string& id, std::string_view key) {
  return json::to_string(prop(id, key));
}

std::vector<std::string> PanelWindowTest::undo_titles() {
  const json::Value undo = member(member(editor_->result("document.inspect"), "history"), "undo");
  std::vector<std::string> out;
  if (!undo.is_array()) return out;
  // An entry that is not a string keeps its place as an empty title, so undo_steps() still counts
  // it.
  for (const json::Value& t : undo.as_array()) out.emplace_back(t.is_string() ? t.as_string() : "");
  return out;
}

std::size_t PanelWindowTest::undo_steps() { return undo_titles().size(); }

void PanelWindowTest::select_characters(const std::string& id, int count) {
  // The caret has to start at 0, since each Shift+Right below extends the selection by one step
  // from there.
  exec("text.edit.begin", R"({"id":)" + id + R"(,"caret":0})");
  frames(2);
  for (int i = 0; i < count; ++i) {
    input(R"({"key":"ArrowRight","shift":true})");
    frames(2);
  }
}

void PanelWindowTest::pick_font_family(const std::string& search) {
  click(wait_for("comboBox", "Font family").centre());
  (void)wait_for("button", "Search fonts");
  frames(3);
  // The search text goes to whatever has the focus, with no click on a field; hence the wait for
  // the picker and the frames before it.
  input(R"({"text":")" + search + R"("})");
  frames(3);
  input(R"({"key":"Enter"})");
}

void NewFileWindowTest::SetUp() {
  PanelWindowTest::SetUp();
  // A fatal failure or skip in the base SetUp returns here normally, and without this check the
  // commands below could run with no editor started.
  if (HasFatalFailure() || IsSkipped()) return;
  exec("file.new");
  exec("tool.set", R"({"tool":"move"})");
}

}  // namespace sketvane::app::testing
