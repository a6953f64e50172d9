#include "ui/menus/menu_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <png.h>

#include "base/base64.hpp"
#include "base/json/writer.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/menu_table.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Text and images can be refused separately. A refused write returns false and leaves the earlier
// content in place, so a test can tell a refusal from a write of empty content.
class FakeClipboard final : public SystemClipboard {
 public:
  std::optional<std::string> text() override { return text_; }
  bool set_text(std::string_view t) override {
    if (!takes_text) return false;
    text_ = std::string(t);
    return true;
  }
  std::optional<ClipboardImage> image() override { return image_; }
  bool set_image(const ClipboardImage& image) override {
    if (!takes_images) return false;
    image_ = image;
    return true;
  }
  // Public so that tests can plant content as another program would and read results without going
  // through an action. No value means nothing was put there, which differs from an empty string.
  std::optional<std::string> text_;
  std::optional<ClipboardImage> image_;
  bool takes_text = true;
  bool takes_images = true;
};

// The editor's side of the actions over a real engine: every command runs
// through the dispatcher and is recorded with its arguments.
struct Harness {
  engine::Engine engine = engine::Engine::from_document(engine::default_document("Plan"));
  FakeClipboard clipboard;
  // What the editor remembers of its own last copy or cut. A paste compares it with the clipboard
  // text to tell its own copy from outside text, so it has to outlive the single host objects.
  std::optional<std::string> copied;
  // Holds only what went through the host's hook. Commands a test executes directly on the engine
  // do not show up here.
  std::vector<std::string> runs;  // "id args"
  std::vector<std::string> notices;
  std::vector<std::string> hooks;

  MenuActionHost host() {
    // The host holds raw pointers and lambdas over this Harness, so it must not outlive it. The
    // hooks refuse, generate_css and open_plugins_window stay empty; a test that needs one sets it
    // on its own copy. With refuse empty, refusals arrive as notices.
    MenuActionHost h;
    h.engine = &engine;
    h.clipboard = &clipboard;
    h.copied_text = &copied;
    h.run_command = [this](std::string_view id, const json::Value& args) -> std::optional<json::Value> {
      // Recorded before execution, so a command that the engine rejects still leaves its entry.
      runs.push_back(std::string(id) + " " + json::to_string(args));
      auto r = engine::execute_command(engine, id, args);
      if (!r) return std::nullopt;
      return *r;
    };
    h.set_notice = [this](std::string t) { notices.push_back(std::move(t)); };
    // The angle brackets make visible in a notice which parts were passed through key_label.
    h.key_label = [](std::string_view k) { return "<" + std::string(k) + ">"; };
    h.command_shortcut = [](std::string_view c) -> std::optional<std::string> {
      if (c == "file.save") return "Ctrl+S";
      return std::nullopt;
    };
    // One hook serves both file.import and file.placeImage; the flag tells them apart.
    h.import_file = [this](bool place) { hooks.push_back(place ? "place" : "import"); };
    return h;
  }

  // A rectangle at (10, 20), selected.
  doc::NodeId add_rectangle() {
    // Goes straight to the engine, so runs stays empty and a test can count from zero the commands
    // its actions cause.
    auto r = engine::execute_command(
        engine, "shape.rectangle",
        json::Value(json::Object{{"x", json::Value(10)}, {"y", json::Value(20)}, {"width", json::Value(30)},
                                 {"height", json::Value(40)}}));
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    // The command leaves the new layer selected, so the first selected id is the rectangle's.
    return engine::current_selection(engine).at(0);
  }
};

TEST(MenuActions, IsMenuActionKnowsCommandsAndTheUiSideIds) {
  EXPECT_FALSE(is_menu_action(""));
  EXPECT_FALSE(is_menu_action("no.such"));
  EXPECT_TRUE(is_menu_action("edit.undo"));
  // The fixed count makes an id added to or dropped from the list fail here until the number is
  // changed with it.
  EXPECT_EQ(ui_side_action_ids().size(), 13u);
  for (std::string_view id : ui_side_action_ids()) EXPECT_TRUE(is_menu_action(id)) << id;
}

TEST(MenuActions, CopyThenPasteInTheEditorPastesTheLayersThemselves) {
  Harness h;
  h.add_rectangle();
  run_menu_action(h.host(), "edit.copy");
  ASSERT_TRUE(h.clipboard.text_);
  EXPECT_NE(h.clipboard.text_->find("<svg"), std::string::npos);
  // This equality is what lets the next paste recognise its own copy. Without it the clipboard
  // would be judged by its content, and SVG markup has its own route through file.import.
  EXPECT_EQ(h.copied, h.clipboard.text_);
  ASSERT_EQ(h.runs.size(), 1u);
  EXPECT_EQ(h.runs[0], "edit.copy {}");
  run_menu_action(h.host(), "edit.paste");
  ASSERT_EQ(h.runs.size(), 2u);
  EXPECT_EQ(h.runs[1], "edit.paste {}");
}

TEST(MenuActions, CutWritesTheSvgBeforeTheLayersGo) {
  Harness h;
  const doc::NodeId id = h.add_rectangle();
  run_menu_action(h.host(), "edit.cut");
  // The layer is gone while its markup is on the clipboard, which holds only if the SVG is
  // produced before the deletion; afterwards there would be no selected layer left to export.
  EXPECT_FALSE(h.engine.active_tab()->document->node(id));
  ASSERT_TRUE(h.clipboard.text_);
  EXPECT_NE(h.clipboard.text_->find("<svg"), std::string::npos) << *h.clipboard.text_;
}

TEST(MenuActions, NothingSelectedCopiesTheCountLinkAndPastesItBackAsOwn) {
  Harness h;
  run_menu_action(h.host(), "edit.copy");
  EXPECT_EQ(h.clipboard.text_, "sketvane://clipboard/0");
  EXPECT_EQ(h.copied, "sketvane://clipboard/0");
  // The link equals the remembered copy, so it goes to edit.paste instead of becoming a text layer
  // that shows the link.
  paste_from_clipboard(h.host(), std::nullopt);
  EXPECT_EQ(h.runs.back(), "edit.paste {}");
}

TEST(MenuActions, OutsideTextAfterACopyBecomesATextLayerAtTheViewCentre) {
  Harness h;
  h.add_rectangle();
  run_menu_action(h.host(), "edit.copy");
  // Two unusual values, so the expected coordinates can only have come from the view. The fraction
  // in -7.5 also shows that a text position is not rounded.
  h.engine.active_tab()->view.center_x = 100;
  h.engine.active_tab()->view.center_y = -7.5;
  // Written past the actions, so the remembered copy still holds the SVG. That mismatch marks the
  // text as foreign, even though the rectangle was copied just before.
  h.clipboard.text_ = "hello from elsewhere";
  run_menu_action(h.host(), "edit.paste");
  EXPECT_EQ(h.runs.back(), R"(text.create {"text":"hello from elsewhere","x":100.0,"y":-7.5})");
  // The copy's memory stays.
  EXPECT_NE(h.copied->find("<svg"), std::string::npos);
}

// What another program put on the clipboard comes in as UTF-8 whatever its
// bytes: a byte that starts no character, a cut-off sequence and an encoded
// surrogate each become U+FFFD; valid text, NUL-free ASCII and characters
// of every length pass unchanged.
TEST(ClipboardText, EveryTextThatComesInIsUtf8) {
  // There is one U+FFFD per rejected byte, not per sequence: the cut-off pair e2 82 gives two
  // marks and the surrogate ed a0 80 gives three. The space after \xfe matters to the compiler
  // too, since a hex escape takes all hex digits that follow and would swallow the letters of
  // "bad".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ok \xff\xfe bad \xed\xa0\x80", "ok \uFFFD\uFFFD bad \uFFFD\uFFFD\uFFFD"},
      {"cut \xe2\x82", "cut \uFFFD\uFFFD"},
      {"\xc0\xaf overlong", "\uFFFD\uFFFD overlong"},
      {"caf\u00e9 \u20ac \U0001F600", "caf\u00e9 \u20ac \U0001F600"},
      {"", ""},
  };
  for (const auto& [raw, taken] : cases) EXPECT_EQ(clipboard_text_of(raw), taken) << raw;
}

TEST(MenuActions, CopyLinkAndCopyAsText) {
  Harness h;
  run_menu_action(h.host(), "edit.copyLink");
  // With nothing selected the link still gets written, with 0 as the node id.
  EXPECT_EQ(h.clipboard.text_, "sketvane://node/0");
  const doc::NodeId id = h.add_rectangle();
  run_menu_action(h.host(), "edit.copyLink");
  EXPECT_EQ(h.clipboard.text_, "sketvane://node/" + std::to_string(id));
  EXPECT_FALSE(h.copied);  // only copy and cut are remembered

  // Two text layers and the rectangle: the texts in selection order.
  auto text = [&](std::string_view t) {
    auto r = engine::execute_command(
        h.engine, "text.create",
        json::Value(json::Object{{"text", json::Value(t)}, {"x", json::Value(0)}, {"y", json::Value(0)}}));
    EXPECT_TRUE(r);
    return engine::current_selection(h.engine).at(0);
  };
  const doc::NodeId a = text("first\nline"), b = text("second");
  // The selection order differs from the order of creation, so "second" must come first. The
  // rectangle between the two texts adds nothing, not even an empty line.
  engine::set_selection(h.engine, {b, id, a});
  run_menu_action(h.host(), "edit.copyAsText");
  EXPECT_EQ(h.clipboard.text_, "second\nfirst\nline");
  EXPECT_EQ(h.notices.back(), "Copied as text");
  engine::set_selection(h.engine, {id});
  run_menu_action(h.host(), "edit.copyAsText");
  // A selection without text layers still counts as a copy: the empty string replaces the earlier
  // text and the usual notice appears.
  EXPECT_EQ(h.clipboard.text_, "");
  EXPECT_EQ(h.notices.back(), "Copied as text");
}

TEST(MenuActions, CopyAsSvgPngAndCss) {
  Harness h;
  run_menu_action(h.host(), "edit.copyAsSvg");  // nothing selected: nothing, no notice
  run_menu_action(h.host(), "edit.copyAsPng");
  run_menu_action(h.host(), "edit.copyAsCss");
  EXPECT_TRUE(h.notices.empty());
  EXPECT_FALSE(h.clipboard.text_);

  h.add_rectangle();
  run_menu_action(h.host(), "edit.copyAsSvg");
  EXPECT_EQ(h.notices.back(), "Copied as SVG");
  EXPECT_NE(h.clipboard.text_->find("<svg"), std::string::npos);
  run_menu_action(h.host(), "edit.copyAsPng");
  EXPECT_EQ(h.notices.back(), "Copied as PNG");
  ASSERT_TRUE(h.clipboard.image_);
  const ClipboardImage& image = *h.clipboard.image_;
  EXPECT_GT(image.width, 0u);
  // Four bytes per pixel with no padding between rows. Widening the width first makes the whole
  // product a size_t.
  EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * 4);
  // A clipboard without images says so instead of claiming the copy.
  h.clipboard.takes_images = false;
  run_menu_action(h.host(), "edit.copyAsPng");
  EXPECT_EQ(h.notices.back(),
            "Copying pictures to the clipboard isn't available here: this clipboard takes text only");
  run_menu_action(h.host(), "edit.copyAsCss");
  EXPECT_EQ(h.notices.back(), "Copy as CSS needs code generation, which this build doesn't have yet");
  MenuActionHost with_css = h.host();
  // A fixed answer is enough here, because the test only checks that the hook's string reaches the
  // clipboard unchanged and that the notice follows.
  with_css.generate_css = [](const doc::Document&, doc::NodeId) -> std::optional<std::string> { return "width: 30px;"; };
  run_menu_action(with_css, "edit.copyAsCss");
  EXPECT_EQ(h.clipboard.text_, "width: 30px;");
  EXPECT_EQ(h.notices.back(), "Copied as CSS");
}

// A copy the clipboard did not take is a failure, reported as the failed
// commands are, and never the notice of a copy; with no clipboard too.
TEST(MenuActions, TextCopiesTheClipboardRefusesFailWithoutSayingCopied) {
  Harness h;
  h.add_rectangle();
  const MenuActionHost with_css = [&] {
    MenuActionHost host = h.host();
    host.generate_css = [](const doc::Document&, doc::NodeId) -> std::optional<std::string> { return "width: 30px;"; };
    return host;
  }();
  const std::string failed = "Couldn't copy: the clipboard didn't take the text";
  for (const std::string_view id : {"edit.copyAsText", "edit.copyAsSvg", "edit.copyAsCss"}) {
    // Two ways to fail, a clipboard that returns false and a null clipboard pointer, must end in
    // the same message.
    for (const bool none : {false, true}) {
      SCOPED_TRACE(std::string(id) + (none ? " with no clipboard" : " refused"));
      h.clipboard.text_.reset();
      h.clipboard.takes_text = false;
      h.notices.clear();
      std::vector<std::string> failures;
      // A fresh copy each round, because refuse captures this round's failures and the null
      // clipboard must not leak into the next round.
      MenuActionHost host = with_css;
      host.refuse = [&failures](std::string t) { failures.push_back(std::move(t)); };
      if (none) host.clipboard = nullptr;
      run_menu_action(host, id);
      EXPECT_EQ(failures, std::vector<std::string>{failed});
      // The streamed front() is evaluated only when the expectation fails, that is, when notices
      // has an element.
      EXPECT_TRUE(h.notices.empty()) << h.notices.front();
      EXPECT_FALSE(h.clipboard.text_);

      // The same copy once the clipboard takes text.
      h.clipboard.takes_text = true;
      failures.clear();
      run_menu_action(host, id);
      // The host's pointer is still null, so the fake's willingness changes nothing and the
      // failure repeats. The success checks below do not apply.
      if (none) {
        EXPECT_EQ(failures, std::vector<std::string>{failed});
        continue;
      }
      EXPECT_TRUE(failures.empty());
      ASSERT_EQ(h.notices.size(), 1u);
      EXPECT_TRUE(h.notices[0].starts_with("Copied as ")) << h.notices[0];
      // Checks that a value is present, not that it has characters: for edit.copyAsText the
      // selected rectangle yields an empty string.
      EXPECT_TRUE(h.clipboard.text_);
    }
  }
}

TEST(MenuActions, CloseTabWithUnsavedChangesOnlyExplains) {
  Harness h;
  h.add_rectangle();  // the document now differs from the saved one
  // Guards the premise: on an unchanged document the action would run file.close, as the second
  // half of the test shows.
  ASSERT_TRUE(h.engine.active_tab()->unsaved());
  const std::size_t runs = h.runs.size();
  run_menu_action(h.host(), "file.close");
  EXPECT_EQ(h.runs.size(), runs);
  EXPECT_EQ(h.engine.tabs.size(), 1u);
  // The shortcut comes from command_shortcut and then passes through key_label, hence <Ctrl+S>;
  // the Alt key is labelled by the same hook.
  EXPECT_EQ(h.notices.back(), "Unsaved changes: save first (<Ctrl+S>), or close the tab with <Alt>-click to discard");

  Harness clean;
  run_menu_action(clean.host(), "file.close");
  EXPECT_EQ(clean.runs.back(), "file.close {}");
}

TEST(MenuActions, HooksOtherIdsAndWhatThisBuildLacks) {
  Harness h;
  run_menu_action(h.host(), "file.import");
  run_menu_action(h.host(), "file.placeImage");
  EXPECT_EQ(h.hooks, (std::vector<std::string>{"import", "place"}));
  run_menu_action(h.host(), "collab.join");
  // The harness host has no refuse hook, so the refusal is read from the notices.
  EXPECT_EQ(h.notices.back(), "This action isn't available in this build yet: collab.join");
  // "plugins.manage" asks for the plugins window: without a window to
  // open the row refuses and runs nothing; with one it opens it.
  run_menu_action(h.host(), "plugins.manage");
  EXPECT_EQ(h.notices.back(), "This action isn't available in this build yet: plugins.manage");
  EXPECT_TRUE(h.engine.ui_requests.empty());
  MenuActionHost with_window = h.host();
  with_window.open_plugins_window = [&h] { h.hooks.push_back("plugins"); };
  run_menu_action(with_window, "plugins.manage");
  EXPECT_EQ(h.hooks.back(), "plugins");
  // "Run last plugin" runs its command.
  run_menu_action(h.host(), "plugins.runLast");
  EXPECT_EQ(h.runs.back(), "plugins.runLast {}");
  run_menu_action(h.host(), "no.such");
  // An id nobody knows is still forwarded to the command runner. The entry shows that it was
  // handed over, not that it succeeded.
  EXPECT_EQ(h.runs.back(), "no.such {}");
  run_menu_action(h.host(), "edit.undo");
  EXPECT_EQ(h.runs.back(), "edit.undo {}");
}

// Every menu row runs a command, a UI-side action or, until its panel or
// dialog exists, refuses; a new row without either shows up here.
TEST(MenuActions, MenuRowsWithoutACommandRefuseAndRunNothing) {
  std::vector<std::string> missing;
  for (const engine::MenuEntry& e : engine::main_menu_entries()) {
    // Separators have nothing to run, and recognised ids are covered by other tests. What remains
    // is collected by name, so the final comparison lists the offending rows.
    if (e.is_separator() || is_menu_action(e.command)) continue;
    missing.emplace_back(e.command);
    Harness h;
    std::vector<std::string> refusals;
    MenuActionHost host = h.host();
    // With its own sink for refusals, the test can demand that the notices stay empty at the same
    // time.
    host.refuse = [&refusals](std::string t) { refusals.push_back(std::move(t)); };
    run_menu_action(host, e.command);
    EXPECT_TRUE(h.runs.empty()) << e.command;
    EXPECT_TRUE(h.notices.empty()) << e.command;
    EXPECT_EQ(refusals,
              std::vector<std::string>{"This action isn't available in this build yet: " + std::string(e.command)});
  }
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// ---- the paste plan

std::string plan(const PasteInput& in) {
  // Joins id and arguments in the same form as Harness::runs, so expectations read alike in both
  // places.
  const PasteCommand c = plan_paste(in);
  return c.id + " " + json::to_string(c.args);
}

TEST(PastePlan, Cases) {
  // The expected base64 is computed from this same string, so the markup can change without a
  // second edit.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  struct Case {
    const char* what;
    PasteInput in;
    std::string expected;
  };
  // Fields left out keep PasteInput's defaults. Clipboard text that differs from copied_text is
  // outside text; with no copied_text, a filled engine clipboard wins over plain text. The event's
  // text is used only when the clipboard has no text value at all, so an empty string blocks it.
  // Surrounding whitespace is trimmed to recognise a comment link but kept in a text layer. JSON
  // has no infinity, so the last row prints null for x.
  const Case cases[] = {
      {"own copy", {.clipboard_text = "abc", .copied_text = "abc", .engine_clipboard_empty = false}, "edit.paste {}"},
      {"outside text", {.clipboard_text = "abc", .copied_text = "xyz"}, R"(text.create {"text":"abc","x":0.0,"y":0.0})"},
      {"text kept as it is", {.clipboard_text = "  two\nlines "}, R"(text.create {"text":"  two\nlines ","x":0.0,"y":0.0})"},
      {"comment link trimmed",
       {.clipboard_text = " \n sketvane://comment/42 \t"},
       R"(comment.open {"link":"sketvane://comment/42"})"},
      {"the bare prefix is a link", {.clipboard_text = "sketvane://comment/"}, R"(comment.open {"link":"sketvane://comment/"})"},
      {"a link later in the text is text",
       {.clipboard_text = "see sketvane://comment/42"},
       R"(text.create {"text":"see sketvane://comment/42","x":0.0,"y":0.0})"},
      {"svg markup",
       {.clipboard_text = svg, .paste_x = 3, .paste_y = 4},
       R"(file.import {"center":true,"data":")" + base::base64_encode(std::span(
                                                      reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())) +
           R"(","name":"Pasted SVG.svg","x":3.0,"y":4.0})"},
      {"empty clipboard text ignores the event text", {.clipboard_text = "", .event_text = "typed"}, "edit.paste {}"},
      {"no clipboard text: the event's", {.event_text = "typed"}, R"(text.create {"text":"typed","x":0.0,"y":0.0})"},
      {"nothing at all", {}, "edit.paste {}"},
      {"engine clipboard wins over text nobody copied here",
       {.clipboard_text = "abc", .engine_clipboard_empty = false},
       "edit.paste {}"},
      {"non-finite paste point", {.clipboard_text = "a", .paste_x = 1.0 / 0.0}, R"(text.create {"text":"a","x":null,"y":0.0})"},
  };
  for (const Case& c : cases) EXPECT_EQ(plan(c.in), c.expected) << c.what;
}

TEST(PastePlan, ImagesWinOverTextButNotOverTheOwnCopy) {
  // 100 by 50 pixels at four bytes each, 20000 bytes, exactly what the sides call for.
  ClipboardImage image{100, 50, std::vector<std::uint8_t>(100 * 50 * 4, 200)};
  PasteInput in{.clipboard_text = "abc", .copied_text = "zzz", .image = image, .paste_x = 10.5, .paste_y = 0};
  const PasteCommand c = plan_paste(in);
  EXPECT_EQ(c.id, "file.import");
  const json::ObjectView args = c.args.as_object();
  EXPECT_EQ(json::to_string(*args.find("x")), "-40");  // round(-39.5), half away from zero
  // The image is centred on the paste point: y is 0 - 50 / 2 = -25, as x is 10.5 - 100 / 2 = -39.5
  // before rounding.
  EXPECT_EQ(json::to_string(*args.find("y")), "-25");
  EXPECT_EQ(args.find("name")->as_string(), "Pasted image.png");
  const auto png = base::base64_decode(args.find("data")->as_string());
  ASSERT_TRUE(png);
  // The first four bytes of the PNG signature show that the raw pixels were encoded, not passed
  // through.
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));

  // The image is unchanged; only the remembered text now equals the clipboard text, and that alone
  // turns the paste into the editor's own.
  in.copied_text = "abc";
  EXPECT_EQ(plan_paste(in).id, "edit.paste");
  // A buffer shorter than the sides say falls through to the text.
  in.copied_text.reset();
  // 19999 bytes, one short of the 20000 needed. The remembered copy had to be reset first, or the
  // own-copy rule would have answered before the image was looked at.
  in.image->pixels.resize(100 * 50 * 4 - 1);
  EXPECT_EQ(plan_paste(in).id, "text.create");
  // Zero times 50 needs zero bytes, which an empty buffer satisfies, so a length comparison alone
  // would let this image through.
  in.image = ClipboardImage{0, 50, {}};
  EXPECT_EQ(plan_paste(in).id, "text.create");
  // The true byte count is near 2^66 and does not fit in 64 bits, so a wrapped product must not
  // make the empty buffer pass.
  in.image = ClipboardImage{0xFFFFFFFFu, 0xFFFFFFFFu, {}};
  EXPECT_EQ(plan_paste(in).id, "text.create");
}

TEST(PastePlan, ImagePngKeepsStraightAlphaExactly) {
  // One half-transparent pixel whose colour premultiplying would round.
  const ClipboardImage image{1, 1, {201, 7, 99, 3}};
  // Alpha 3 makes any premultiplying visible: 201 * 3 / 255 rounds to 2, and 2 * 255 / 3 gives
  // back 170 instead of 201.
  const auto png = clipboard_image_png(image);
  ASSERT_TRUE(png);
  // libpng needs the struct zeroed and its version set before the read begins.
  png_image decoded{};
  decoded.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png->data(), png->size()));
  // Set after the header is read, since that step fills in the file's own format; this asks for
  // straight RGBA output.
  decoded.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(4);
  ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels, image.pixels);
}

// The "/" key's action is the registered cursor-chat command: in a live
// session whose host relays signals it asks the window for the chat box;
// elsewhere it runs, opens nothing and says nothing.
TEST(MenuActions, CursorChatRunsTheRegisteredCommand) {
  struct Case {
    const char* name;
    bool live;
    bool signals;
    bool opens;
  };
  for (const Case c : {Case{"live, with signals", true, true, true}, Case{"an older host", true, false, false},
                       Case{"no session", false, false, false}}) {
    Harness h;
    if (c.live) {
      engine::LiveSession& s = h.engine.live.sessions[1];
      s.id = 1;
      // Ties the session to the tab in which the command runs.
      s.home_tab = h.engine.active_tab()->id;
      s.status.kind = engine::SessionStatus::Kind::Live;
      s.signals = c.signals;
    }
    run_menu_action(h.host(), "collab.cursorChat");
    EXPECT_EQ(h.runs, std::vector<std::string>{"collab.cursorChat {}"}) << c.name;
    EXPECT_TRUE(h.notices.empty()) << c.name;
    const bool asked = h.engine.ui_requests.size() == 1 && h.engine.ui_requests[0].name == "dialog.cursorChat";
    EXPECT_EQ(asked, c.opens) << c.name;
    // The flag above is also false for a wrong name or for two requests; the exact count rules
    // those out.
    EXPECT_EQ(h.engine.ui_requests.size(), c.opens ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace sketvane::ui
