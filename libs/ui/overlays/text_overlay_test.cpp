// The text being typed on the canvas, and other people's carets in it.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/text_overlay.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;


// A scene with one text layer at page (100, 100). Set up the layer first, then call open(), then
// edit(), then paint(): edit() needs the active tab of an opened engine.
struct TextScene : OverlayScene {
  NodeId text = 0;
  // Stays -1 until the overlay asks for a repaint.
  double repaint = -1;

  explicit TextScene(std::string characters, double w = 200, double h = 100) {
    text = t.add(NodeType::Text, 1, 100, 100, w, h);
    auto* data = t.edit(text).as<doc::kinds::Text>();
    data->characters = std::move(characters);
    // Keeps the layer at the size given, which the middle-alignment test counts on.
    data->auto_resize = doc::TextAutoResize::None;
  }
  doc::TextData& data() { return *t.edit(text).as<doc::kinds::Text>(); }
  void open(double zoom = 1) {
    OverlayScene::open(zoom);
    // The callback holds `this`, so a scene must not be copied or moved once opened.
    ctx.request_repaint = [this](double s) { repaint = s; };
  }
  // The caret comes first, then the anchor; equal values mean no selection.
  void edit(std::uint64_t caret, std::uint64_t anchor) {
    engine->active_tab()->edit.text_edit = engine::TextEditSession{text, caret, anchor, false, std::nullopt};
  }
  ShapeList paint(double time) {
    ctx.time = time;
    ShapeList out;
    text_edit_overlay(ctx, out);
    return out;
  }
};

TEST(TextOverlay, EmptyTextShowsItsBoxAndAFixedCaret) {
  TextScene s("");
  s.open(2);
  s.edit(0, 0);
  // Time 0.1 falls in phase 0, when the caret shows.
  const ShapeList out = s.paint(0.1);
  EXPECT_EQ(all<PathShape>(out).size(), 1u);  // the box
  const auto lines = all<LineShape>(out);
  ASSERT_EQ(lines.size(), 1u);
  // At the layer's top-left corner (page 100 at zoom 2), as tall as an
  // empty line at that zoom.
  EXPECT_FLOAT_EQ(lines[0].a.x, 200);
  EXPECT_FLOAT_EQ(lines[0].a.y, 200);
  EXPECT_GE(lines[0].b.y - lines[0].a.y, 28);
  EXPECT_EQ(s.repaint, 0.5);
}

// Times 0.2, 0.7 and 1.1 fall in phases 0, 1 and 2, so the caret is on, off and on again; with a
// selection it also shows in phase 1.
TEST(TextOverlay, CaretBlinksUnlessCharactersAreSelected) {
  TextScene s("Hello");
  s.open();
  s.edit(2, 2);
  EXPECT_EQ(all<LineShape>(s.paint(0.2)).size(), 1u);
  EXPECT_EQ(all<LineShape>(s.paint(0.7)).size(), 0u);
  EXPECT_EQ(all<LineShape>(s.paint(1.1)).size(), 1u);
  // The anchor lies before the caret here; the highlight covers characters 1 to 4.
  s.edit(4, 1);
  const ShapeList selected = s.paint(0.7);
  EXPECT_EQ(all<LineShape>(selected).size(), 1u);
  EXPECT_EQ(all<PathShape>(selected).size(), 2u);  // box and one highlight
}

// An input method's composition is drawn from the engine's preview: the
// composed characters inserted at the caret and underlined, the caret at
// the composition's cursor; the preview is made again only when what it
// shows changes.
TEST(TextOverlay, CompositionComesFromTheEnginesPreview) {
  TextScene s("abcd");
  s.open();
  s.edit(2, 2);
  WidgetMemory memory;
  // A session without a preedit has no preview.
  EXPECT_FALSE(frame_composition(memory, *s.engine).has_value());
  s.engine->active_tab()->edit.text_edit->preedit = engine::Preedit{"xy", 1};
  const std::optional<CompositionPreview> first = frame_composition(memory, *s.engine);
  ASSERT_TRUE(first.has_value());
  ASSERT_NE(first->document, nullptr);
  EXPECT_EQ(first->document->node(s.text)->as<doc::kinds::Text>()->characters, "abxycd");
  EXPECT_EQ(s.engine->active_tab()->document->node(s.text)->as<doc::kinds::Text>()->characters, "abcd");
  // "xy" goes in at caret 2, so it spans 2 to 4, and its own cursor of 1 puts the caret at 3.
  EXPECT_EQ(std::tuple(first->start, first->end, first->caret), std::tuple(2u, 4u, 3u));
  // The same document pointer shows that the second call reused the cached preview.
  EXPECT_EQ(frame_composition(memory, *s.engine)->document, first->document);

  // The overlay reads the preview from the context, so the test puts it there by hand.
  s.ctx.composition = first;
  const auto lines = all<LineShape>(s.paint(0.2));
  ASSERT_EQ(lines.size(), 2u);  // the underline and the caret
  EXPECT_FLOAT_EQ(lines[0].a.y, lines[0].b.y);

  // The next call replaces the cached preview that `first` and the context point into, so neither
  // is used for painting after this.
  s.engine->active_tab()->edit.text_edit->preedit = engine::Preedit{"xyz", 3};
  const std::optional<CompositionPreview> longer = frame_composition(memory, *s.engine);
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(std::tuple(longer->start, longer->end, longer->caret), std::tuple(2u, 5u, 5u));
  s.engine->active_tab()->edit.text_edit->preedit.reset();
  EXPECT_FALSE(frame_composition(memory, *s.engine).has_value());
}

TEST(TextOverlay, SelectionOverTwoLinesGivesTwoQuads) {
  TextScene s("first\nsecond");
  s.open();
  // The range 2 to 9 takes "rst", the line break and "sec", so there is one highlight on each line
  // besides the box.
  s.edit(9, 2);
  EXPECT_EQ(all<PathShape>(s.paint(0)).size(), 1u + 2u);
}

TEST(TextOverlay, MiddleAlignmentShiftsTheCaretDown) {
  TextScene top("Hi", 200, 300);
  top.open();
  top.edit(0, 0);
  const float y_top = all<LineShape>(top.paint(0))[0].a.y;
  TextScene middle("Hi", 200, 300);
  middle.data().align_v = doc::TextAlignV::Middle;
  middle.open();
  middle.edit(0, 0);
  const auto l = all<LineShape>(middle.paint(0))[0];
  const float line_height = l.b.y - l.a.y;
  // Middle alignment puts half of the height left over by the one line above it; the tolerance of
  // one point allows for rounding.
  EXPECT_NEAR(l.a.y - y_top, (300 - line_height) / 2, 1.0);
}

TEST(TextOverlay, RotatedTextTurnsItsCaret) {
  TextScene s("Hi");
  // Takes (x, y) to (300 - y, 100 + x), so going down the caret in the layer is going left on the
  // screen, and its top end has the larger x.
  s.t.edit(s.text).transform = {0, 1, -1, 0, 300, 100};  // a quarter turn
  s.open();
  s.edit(0, 0);
  const auto l = all<LineShape>(s.paint(0))[0];
  EXPECT_NEAR(l.a.y, l.b.y, 1e-3);  // the caret lies flat
  EXPECT_GT(l.a.x, l.b.x);
}

TEST(TextOverlay, ColoursParseOnlyAsSixHexDigits) {
  EXPECT_EQ(parse_hex_rgb("#0D99FF"), kAccent);
  EXPECT_EQ(parse_hex_rgb("#0d99ff"), kAccent);
  // In turn: a name, eight digits, five digits, the right length without '#', and a letter past F.
  for (const char* bad : {"red", "#0D99FF80", "#0D99F", "0D99FF1", "#0D99FG"}) EXPECT_FALSE(parse_hex_rgb(bad)) << bad;
}

// Adds peers to the text scene and records the name tags instead of painting them, so the list
// returned holds only highlights and carets. The tags pile up over calls until a test clears them.
struct PeerScene : TextScene {
  PeerTexts peers;
  std::vector<std::pair<std::string, Rgba>> tags;
  PeerScene() : TextScene("Hello") {}
  // Fills both maps, since a client is painted only when it has a peer record and a presence.
  void peer(std::uint32_t client, std::string colour, engine::EditingText editing) {
    peers.peers[client] = PeerInfo{"Peer " + std::to_string(client), std::move(colour)};
    engine::Presence p;
    p.editing_text = editing;
    peers.presence[client] = p;
  }
  ShapeList paint_peers() {
    ShapeList out;
    peer_text_overlay(ctx, out, peers, [this](ShapeList&, Vec2, std::string_view label, Rgba colour) {
      tags.emplace_back(std::string(label), colour);
    });
    return out;
  }
};

TEST(PeerTextOverlay, SelectionsCaretsAndTags) {
  PeerScene s;
  const NodeId other_page = 500;
  s.t.doc.put_node(doc::NodeRef::make(doc::Node::make(other_page, doc::NodeKind::of_type(NodeType::Page), "P2", 0, 0)),
                   true);
  s.t.doc.pages.push_back(other_page);
  const NodeId elsewhere = s.t.add(NodeType::Text, other_page, 0, 0, 50, 50);
  s.open();
  s.peer(1, "#FF0000", {s.text, 2, std::make_pair(1, 99)});  // cut at the end of the text
  s.peer(2, "tomato", {s.text, 99, std::make_pair(3, 3)});   // past the end; empty range
  s.peer(3, "#00FF00", {elsewhere, 0, std::nullopt});        // another page
  s.peers.presence[4].editing_text = engine::EditingText{s.text, 0, std::nullopt};  // no peer record
  const ShapeList out = s.paint_peers();
  const auto highlights = all<PathShape>(out);
  // Only client 1 has a range with characters in it; cut at the end of "Hello" it is 1 to 5.
  ASSERT_EQ(highlights.size(), 1u);
  // The top byte is the alpha: a quarter of 255, rounded.
  EXPECT_EQ(highlights[0].fill >> 24, 64u);
  const auto carets = all<LineShape>(out);
  // Clients 1 and 2 are left: 3 types on another page and 4 has no peer record. They come in
  // client order, so the second caret is client 2's.
  ASSERT_EQ(carets.size(), 2u);
  EXPECT_EQ(carets[1].stroke.colour, kAccent);  // an unreadable colour
  ASSERT_EQ(s.tags.size(), 2u);
  EXPECT_EQ(s.tags[0].first, "Peer 1");
  // The local user typing in the same text is told who else is.
  s.tags.clear();
  s.edit(0, 0);
  s.paint_peers();
  // The longer label appears only when the local session edits the same layer as the peer.
  EXPECT_EQ(s.tags[0].first, "Peer 1 is editing this text");
  // No presence at all: nothing.
  s.peers.presence.clear();
  EXPECT_EQ(s.paint_peers().size(), 0u);
}

}  // namespace
}  // namespace sketvane::ui
