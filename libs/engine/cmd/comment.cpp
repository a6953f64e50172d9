// The comment commands: threads are added, answered, edited, reacted to,
// resolved, moved, deleted and marked read, listed, linked, opened, stepped
// through and zoomed to. The acting user is the `author` argument, else the
// user name of the preferences, else "You". Read markers change without an
// undo step; every other change of a thread is one.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/comments/comments.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/view_math.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Reads and changes the comment threads of the active document, and moves the tab's view to them.
// An editing handler first checks its arguments against the document as it stands, and takes the
// document for editing through active_doc_mut or thread_mut once the checks pass, so a refused
// call edits nothing. References from the first phase aren't used after that point; the thread is
// looked up again by its id. Listing and stepping share one option parser and list_comments, so
// comment.next walks the order that comment.list shows. Both comment.open and comment.next end in
// open_comment.
constexpr std::size_t kMaxEmojiBytes = 32;

CommandError invalid_params(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

std::string trimmed(std::string_view text) { return std::string(base::utf8::trim_white_space(text)); }

// A plain search by id that gives null when there is no such thread. The pointer leads into the
// document's own list, so don't keep it across a change of the threads.
const doc::Comment* find_thread(const doc::Document& d, std::uint64_t id) {
  auto it = std::ranges::find_if(d.comments, [&](const doc::Comment& c) { return c.id == id; });
  return it == d.comments.end() ? nullptr : &*it;
}

// The thread for writing; the document's threads are made its own first.
doc::Comment* find_thread(doc::Document& d, std::uint64_t id) {
  // The look through the const overload comes first so that an unknown id doesn't make the list
  // writable for nothing. Without `as_const` this call would pick this same overload and recurse
  // without end.
  if (!find_thread(std::as_const(d), id)) return nullptr;
  std::vector<doc::Comment>& threads = d.comments.mut();
  // Searched a second time because the pointer found above belongs to the list as it was before
  // mut(). The id is known to be there, so the result can be dereferenced.
  return &*std::ranges::find_if(threads, [&](const doc::Comment& c) { return c.id == id; });
}

// A bad link or id is reported before a missing document.
std::expected<std::uint64_t, CommandError> comment_arg(std::string_view command, const Engine& engine,
                                                       const Value& args) {
  std::optional<std::uint64_t> id;
  const Value* link = arg_value(args, "link");
  // A textual `link` wins over `id`, and a bad one is an error even if `id` is good. A `link` that
  // isn't a string is ignored and `id` decides.
  if (link && link->is_string()) {
    id = parse_comment_link(link->as_string());
    if (!id) return std::unexpected(invalid_params(command, "not a comment link: " + base::quote_input(link->as_string())));
  } else {
    id = arg_node_id(args, "id");
    if (!id) return std::unexpected(invalid_params(command, "`id` must be a comment id"));
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Handlers dereference the result of find_thread for this id without a null check of their own;
  // this line is what allows it.
  if (!find_thread(*tab->document, *id)) return std::unexpected(invalid_params(command, fmt::format("no comment {}", *id)));
  return *id;
}

// The name is trimmed before the test, so a preference of blanks alone also gives "You".
std::string you(const Engine& engine) {
  std::string name = trimmed(engine.prefs.user_name);
  return name.empty() ? std::string("You") : name;
}

// A blank `author` counts as not given and falls back to the user's own name, so a message doesn't
// end up with an empty author.
std::string arg_author(const Engine& engine, const Value& args) {
  if (auto author = arg_str(args, "author")) {
    std::string name = trimmed(*author);
    if (!name.empty()) return name;
  }
  return you(engine);
}

// The trimmed text is what gets stored: "  ok " becomes "ok", and a text of white space alone is
// refused. Adding, replying and editing all come through here.
std::expected<std::string, CommandError> arg_comment_text(std::string_view command, const Value& args) {
  auto text = arg_str_required(command, args, "text");
  if (!text) return std::unexpected(std::move(text.error()));
  std::string t = trimmed(*text);
  if (t.empty()) return std::unexpected(invalid_params(command, "comment text is empty"));
  return t;
}

// 0 addresses the first message, k + 1 reply k.
std::expected<std::size_t, CommandError> arg_reply_index(std::string_view command, std::size_t reply_count,
                                                         const Value& args) {
  // A missing `reply` means the first message. With two replies, `reply` 1 gives index 2, and
  // `reply` 2 is refused by the range check below.
  if (!arg_value(args, "reply")) return 0;
  auto k = arg_count(command, args, "reply");
  if (!k) return std::unexpected(std::move(k.error()));
  if (*k >= reply_count) return std::unexpected(invalid_params(command, fmt::format("no reply {}", *k)));
  return static_cast<std::size_t>(*k) + 1;
}

// Authorship is a matter of names, compared exactly, so "Ann" and "ann" are different people here.
std::expected<void, CommandError> check_message_author(std::string_view command, const doc::Message& message,
                                                       std::string_view user, std::string_view action) {
  if (message.author == user) return {};
  return std::unexpected(invalid_params(
      command, fmt::format("only {} can {} (acting as {}; pass `author` to act as someone else)",
                           base::quote_input(message.author), action, base::quote_input(user))));
}

// Takes an index as arg_reply_index gives it, from 0 up to and including the number of replies.
// There is no range check here, so other values must not be passed.
const doc::Message& message_at(const doc::Comment& c, std::size_t index) {
  return index == 0 ? c.message : c.replies[index - 1];
}

std::uint64_t unix_now(const Engine& engine) { return unix_seconds(engine.services()); }

doc::Message new_message(const Engine& engine, std::string author, std::string text) {
  return doc::Message{.author = std::move(author), .text = std::move(text), .created = unix_now(engine)};
}

// The thread after the handler's own checks, in the document taken for
// editing.
std::expected<doc::Comment*, CommandError> thread_mut(Engine& engine, std::uint64_t id) {
  // The document is taken for editing first and the thread looked up in it afterwards, so the
  // pointer leads into the editable state. It is null for an unknown id; callers have checked the
  // id before.
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  return find_thread(**d, id);
}

// Serves both comment.list and comment.next. The `frame` restriction isn't read here; the two
// callers add it themselves.
std::expected<CommentListOptions, CommandError> parse_comment_list_options(std::string_view command,
                                                                           const Engine& engine,
                                                                           const Value& args) {
  CommentListOptions options;
  const OpenDoc* tab = engine.active_tab();
  // A missing `page` differs from "all" too, so it leads to the current page. With "all",
  // `options.page` stays empty, and no open document is required here.
  if (arg_str(args, "page") != "all") {
    if (!tab) return std::unexpected(CommandError::no_open_document());
    options.page = arg_node_id(args, "page");
    // A `page` that doesn't read as a node id isn't refused; the tab's current page takes its
    // place.
    if (!options.page) options.page = tab->page;
  }
  // `filter` takes precedence, and `resolved` is looked at just when there is none. Only a value
  // that reads as false hides resolved threads; true or an unreadable value leaves the default
  // filter.
  if (auto filter = arg_str(args, "filter")) {
    auto parsed = parse_comment_filter(*filter);
    if (!parsed) return std::unexpected(invalid_params(command, "`filter` must be all, open, resolved, mine or unread"));
    options.filter = *parsed;
  } else if (const Value* resolved = arg_value(args, "resolved"); resolved && value_as_bool(*resolved) == false) {
    options.filter = CommentFilter::Open;
  }
  if (auto sort = arg_str(args, "sort")) {
    auto parsed = parse_comment_sort(*sort);
    if (!parsed) return std::unexpected(invalid_params(command, "`sort` must be date or page"));
    options.sort = *parsed;
  }
  options.query = arg_str(args, "query").value_or("");
  return options;
}

// ---- reading

CommandResult comment_list(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto options = parse_comment_list_options("comment.list", engine, args);
  if (!options) return std::unexpected(std::move(options.error()));
  // The name serves twice: the list options may depend on who asks, and each thread is described
  // from that person's side.
  const std::string user = arg_author(engine, args);
  options->frame = arg_node_id(args, "frame");
  const doc::Document& d = *tab->document;
  Array out;
  for (const doc::Comment* c : list_comments(d, *options, user)) out.push_back(thread_json(d, *c, user));
  return Value(Object{{"comments", Value(std::move(out))}});
}

CommandResult comment_link_command(Engine& engine, const Value& args) {
  auto id = comment_arg("comment.link", engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  return Value(Object{{"link", Value(comment_link(*id))}});
}

// `you` is the name from the preferences, as this command takes no `author`.
CommandResult comment_people_command(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  Array people;
  for (std::string& name : doc::comment_people(tab->document->comments)) people.push_back(Value(std::move(name)));
  return Value(Object{{"people", Value(std::move(people))}, {"you", Value(you(engine))}});
}

// ---- navigation

enum class OpenView : std::uint8_t { Fit, Center, Keep };

// The selection and a running text edit belong to the page being left, so both are dropped. The
// fitted view is just a start, which the caller may replace by centring on a pin.
void switch_page(OpenDoc& tab, NodeId page) {
  tab.page = page;
  tab.selection.clear();
  tab.edit.text_edit.reset();
  fit_page_in_view(tab);
}

// Both coordinates move together or not at all, unlike in comment_zoom, where each axis is judged
// by itself.
void centre_on(ViewState& view, const doc::CommentPoint& p) {
  // A pin whose position is not finite never moves the view.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  view.center_x = p.x;
  view.center_y = p.y;
}

// The missing thread and the deleted page are reported before anything changes. After that the
// order is page, view, read marker, then the request to the editor, and the answer shows the
// thread with its new read state.
CommandResult open_comment(Engine& engine, std::uint64_t id, OpenView view, std::string_view user) {
  constexpr std::string_view kCommand = "comment.open";
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(std::move(found.error()));
  OpenDoc& tab = **found;
  const doc::Comment* thread = find_thread(*tab.document, id);
  if (!thread) return std::unexpected(invalid_params(kCommand, fmt::format("no comment {}", id)));
  const doc::Document& d = *tab.document;
  // A thread can still name a page that is gone, and switching to it would leave the tab on a page
  // the document doesn't have.
  if (std::ranges::find(d.pages, thread->page) == d.pages.end())
    return std::unexpected(invalid_params(kCommand, fmt::format("comment {} is on a deleted page", id)));
  const doc::CommentPoint p = doc::comment_position(*thread, d);
  const auto frame = comment_frame(d, *thread);
  const auto bounds = frame ? doc::world_bounds(d, *frame) : std::nullopt;
  const bool switched = tab.page != thread->page;
  if (switched) switch_page(tab, thread->page);
  ViewState& v = tab.view;
  switch (view) {
    case OpenView::Fit:
      if (bounds) {
        // The box is widened to take in the pin, which may lie outside its frame. With a frame
        // from 0 to 100 and a pin at x = 140, the view is fitted to 0 to 140.
        const geom::Bounds b = bounds->including({p.x, p.y});
        view_fit(v, b.x0, b.y0, b.x1, b.y1, 1.0);
      } else {
        // Without frame bounds the zoom is raised to 1 if it was lower: 0.5 becomes 1, and 2 stays
        // 2. Zooming about the current centre leaves the centre alone, and the pin is centred
        // after that.
        view_zoom_about(v, std::max(v.zoom, 1.0), v.center_x, v.center_y);
        centre_on(v, p);
      }
      break;
    case OpenView::Center: centre_on(v, p); break;
    case OpenView::Keep:
      // The old centre means nothing on another page, so even "keep" centres the pin after a page
      // switch.
      if (switched) centre_on(v, p);
      break;
  }
  ++tab.change_counter;
  // Tested first so that opening a thread that is already read doesn't take the document for
  // editing.
  if (doc::is_comment_unread(*thread, user)) {
    auto t = thread_mut(engine, id);
    if (!t) return std::unexpected(std::move(t.error()));
    doc::set_comment_read(**t, user, true, {});
  }
  request_ui(engine, "comment.open", Value(Object{{"id", Value(id)}}));
  // Fetched anew through the engine, because marking the thread read goes through the editable
  // document and the earlier `d` and `thread` may no longer be current.
  const doc::Document& now = *engine.active_tab()->document;
  return thread_json(now, *find_thread(now, id), user);
}

CommandResult comment_open(Engine& engine, const Value& args) {
  // The thread is checked before `view`, so if both are wrong the thread is what gets reported.
  auto id = comment_arg("comment.open", engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  const std::string view = arg_str(args, "view").value_or("fit");
  OpenView how = OpenView::Fit;
  if (view == "center") {
    how = OpenView::Center;
  } else if (view == "keep") {
    how = OpenView::Keep;
  } else if (view != "fit") {
    return std::unexpected(invalid_params("comment.open", "`view` must be fit, center or keep"));
  }
  return open_comment(engine, *id, how, arg_author(engine, args));
}

CommandResult comment_next(Engine& engine, const Value& args) {
  const Value* dir = arg_value(args, "dir");
  const auto step = dir ? value_as_number(*dir) : std::nullopt;
  // Just the sign of `dir` counts: -3 steps back by one thread, while 0, 5, an unreadable value or
  // none steps forward by one.
  const bool backwards = step && *step < 0;
  // The option parser lets `page` "all" pass without an open document, so this check is needed
  // before the tab is dereferenced for the list.
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  const std::string user = arg_author(engine, args);
  auto options = parse_comment_list_options("comment.next", engine, args);
  if (!options) return std::unexpected(std::move(options.error()));
  options->frame = arg_node_id(args, "frame");
  const std::vector<const doc::Comment*> list = list_comments(*engine.active_tab()->document, *options, user);
  if (list.empty()) return std::unexpected(invalid_params("comment.next", "no comments in the list"));
  // The starting thread when there is no `id`, and also when the given one isn't in the list, for
  // example because the filter leaves it out.
  std::size_t target = backwards ? list.size() - 1 : 0;
  if (const auto from = arg_node_id(args, "id")) {
    auto at = std::ranges::find_if(list, [&](const doc::Comment* c) { return c->id == *from; });
    if (at != list.end()) {
      const auto j = static_cast<std::size_t>(at - list.begin());
      // Stepping stops at the ends instead of wrapping round: in a list of three, forward from
      // index 2 stays at 2. The test for 0 also keeps the unsigned `j - 1` from wrapping to a huge
      // index.
      target = backwards ? (j == 0 ? 0 : j - 1) : std::min(j + 1, list.size() - 1);
    }
  }
  // The list holds pointers into the document, so the id is passed on rather than the thread
  // itself.
  return open_comment(engine, list[target]->id, OpenView::Center, user);
}

CommandResult comment_zoom(Engine& engine, const Value& args) {
  auto found = active_tab_mut(engine);
  if (!found) return std::unexpected(std::move(found.error()));
  OpenDoc& tab = **found;
  const doc::Document& d = *tab.document;
  std::vector<doc::CommentPoint> points;
  if (const Value* ids = arg_value(args, "ids"); ids && ids->is_array()) {
    // Entries that aren't non-negative integers, unknown ids and threads on other pages are
    // skipped without an error. The call is refused only if no pin is left.
    for (const Value& v : ids->as_array()) {
      std::optional<std::uint64_t> id;
      if (v.kind() == base::json::Kind::U64) id = v.as_u64();
      if (v.kind() == base::json::Kind::I64 && v.as_i64() >= 0) id = static_cast<std::uint64_t>(v.as_i64());
      if (!id) continue;
      const doc::Comment* c = find_thread(d, *id);
      if (c && tab.page == c->page) points.push_back(doc::comment_position(*c, d));
    }
  }
  if (points.empty()) return std::unexpected(invalid_params("comment.zoom", "`ids` names no comment on this page"));
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // NaN marks an edge that isn't set yet. A box starting at zero would draw the page's origin into
  // every result.
  geom::Bounds box{kNaN, kNaN, kNaN, kNaN};
  for (const auto& p : points) {
    // Non-finite coordinates never take part in the box.
    box = box.including({std::isfinite(p.x) ? p.x : kNaN, std::isfinite(p.y) ? p.y : kNaN});
  }
  ViewState& v = tab.view;
  const double old_zoom = v.zoom;
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  // A single pin, or several on one spot, has no extent to fit, so the zoom stays as it is for
  // now. Comparisons with NaN are false, so an axis without finite values doesn't count as an
  // extent.
  if (std::isfinite(box.x0) && (w > 0 || h > 0)) {
    // The 128 units leave 64 free on either side: a view 1128 wide and a box 500 wide give 1000 /
    // 500 = 2. The floor of 50 keeps a tiny view from giving a zero or negative zoom, and the
    // small divisor stands in for a width of 0, so the other axis decides.
    const double zx = std::max(v.view_width - 128, 50.0) / std::max(w, 0.000001);
    const double zy = std::max(v.view_height - 128, 50.0) / std::max(h, 0.000001);
    // An axis without finite coordinates gives NaN, which passes through std::max in this argument
    // order. It is left out here and the other axis sets the zoom.
    const double z = std::isnan(zx) ? zy : std::isnan(zy) ? zx : std::min(zx, zy);
    if (std::isfinite(z)) v.zoom = std::clamp(z, kMinZoom, kMaxZoom);
  }
  const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  // Each axis moves by itself, so pins without a finite y still centre the view in x.
  if (std::isfinite(cx)) v.center_x = cx;
  if (std::isfinite(cy)) v.center_y = cy;
  // Asks for at least twice the earlier zoom. From 1, a fitted zoom of 3 stays, a fitted zoom of
  // 0.5 becomes 2, and a single pin, whose zoom wasn't touched above, also goes to 2. This comes
  // after the centring so that the zoom is about the new centre.
  if (2 * old_zoom > v.zoom) view_zoom_about(v, 2 * old_zoom, v.center_x, v.center_y);
  ++tab.change_counter;
  return Value(Object{{"zoom", Value::f64_or_null(v.zoom)}});
}

// ---- editing

CommandResult comment_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.add";
  auto x = arg_number_required(kCommand, args, "x");
  if (!x) return std::unexpected(std::move(x.error()));
  auto y = arg_number_required(kCommand, args, "y");
  if (!y) return std::unexpected(std::move(y.error()));
  auto text = arg_comment_text(kCommand, args);
  if (!text) return std::unexpected(std::move(text.error()));
  std::string author = arg_author(engine, args);
  // A `page` that doesn't read as a node id counts as not given, and the tab's page is used.
  const auto page_arg = arg_node_id(args, "page");
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& current = *tab->document;
  const std::optional<NodeId> page = page_arg ? page_arg : tab->page;
  if (!page || std::ranges::find(current.pages, *page) == current.pages.end())
    return std::unexpected(invalid_params(kCommand, fmt::format("{} is not a page", page.value_or(0))));
  // `x` and `y` come in page coordinates, while the thread stores the pin as page_to_anchor_local
  // returns it. Anchor and position must therefore be stored together from the same result. An
  // absent `anchor` is passed on as null here, whereas comment.move replaces it by true.
  const auto anchor = resolve_comment_anchor(current, *page, *x, *y, arg_value(args, "anchor"));
  const CommentPin pin = page_to_anchor_local(current, anchor.has_value(), anchor.value_or(0), *x, *y);
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  doc::Comment thread{.id = doc::new_comment_id(**d), .page = *page, .x = pin.x, .y = pin.y, .anchor = pin.anchor};
  thread.message = new_message(engine, author, std::move(*text));
  doc::reset_read_by(thread, author);
  // Copied out now because the thread is moved into the list on the next line.
  const std::uint64_t id = thread.id;
  (*d)->comments.mut().push_back(std::move(thread));
  return Value(Object{{"id", Value(id)}, {"link", Value(comment_link(id))}});
}

CommandResult comment_reply(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.reply";
  auto id = comment_arg(kCommand, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  std::string author = arg_author(engine, args);
  auto text = arg_comment_text(kCommand, args);
  if (!text) return std::unexpected(std::move(text.error()));
  auto t = thread_mut(engine, *id);
  if (!t) return std::unexpected(std::move(t.error()));
  doc::Comment& c = **t;
  c.replies.push_back(new_message(engine, author, std::move(*text)));
  // A new reply reopens a resolved thread, as part of the same edit.
  c.resolved = false;
  doc::reset_read_by(c, author);
  // The number counts from 0 among the replies, the form that the `reply` argument takes: the
  // first reply gives 0, which arg_reply_index turns into index 1.
  return Value(Object{{"reply", Value(static_cast<std::uint64_t>(c.replies.size() - 1))}});
}

CommandResult comment_edit(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.edit";
  auto id = comment_arg(kCommand, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  auto text = arg_comment_text(kCommand, args);
  if (!text) return std::unexpected(std::move(text.error()));
  const std::string user = arg_author(engine, args);
  // Both dereferences rest on comment_arg, which has made sure that a document is open and holds
  // the thread.
  const doc::Comment& current = *find_thread(*engine.active_tab()->document, *id);
  auto index = arg_reply_index(kCommand, current.replies.size(), args);
  if (!index) return std::unexpected(std::move(index.error()));
  const doc::Message& message = message_at(current, *index);
  if (auto ok = check_message_author(kCommand, message, user, "edit this message"); !ok)
    return std::unexpected(std::move(ok.error()));
  // The same text after trimming is a success without an edit, so the message gets no edit time.
  // The author check comes before, so someone else is refused even for an unchanged text.
  if (message.text == *text) return ok_result();
  auto t = thread_mut(engine, *id);
  if (!t) return std::unexpected(std::move(t.error()));
  // The same mapping as message_at, on the editable thread; `message` above belongs to the state
  // before the edit.
  doc::Message& m = *index == 0 ? (*t)->message : (*t)->replies[*index - 1];
  m.text = std::move(*text);
  // An edited message never shows 0, which means "never edited".
  m.edited = std::max<std::uint64_t>(unix_now(engine), 1);
  return ok_result();
}

// One emoji as the reactions hold it: 1 to 32 bytes of valid UTF-8 without
// white space or control characters.
bool is_one_emoji(std::string_view emoji) {
  // Size is counted in bytes, as one visible emoji may join several code points: a family of four
  // is 4 × 4 bytes plus three joiners of 3 bytes, 25 in all. Validity is tested before the loop,
  // so decoding there meets whole code points.
  if (emoji.empty() || emoji.size() > kMaxEmojiBytes || !base::utf8::is_valid(emoji)) return false;
  for (std::size_t pos = 0; pos < emoji.size();) {
    const auto d = base::utf8::decode(emoji, pos);
    const char32_t cp = d.code_point;
    if (base::utf8::is_white_space(cp) || cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return false;
    pos += d.length;
  }
  return true;
}

CommandResult comment_react(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.react";
  auto id = comment_arg(kCommand, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  auto emoji_arg = arg_str_required(kCommand, args, "emoji");
  if (!emoji_arg) return std::unexpected(std::move(emoji_arg.error()));
  const std::string emoji = trimmed(*emoji_arg);
  if (!is_one_emoji(emoji)) return std::unexpected(invalid_params(kCommand, "`emoji` must be one emoji"));
  const std::string user = arg_author(engine, args);
  const doc::Comment& current = *find_thread(*engine.active_tab()->document, *id);
  auto index = arg_reply_index(kCommand, current.replies.size(), args);
  if (!index) return std::unexpected(std::move(index.error()));
  const bool present = doc::has_reaction(message_at(current, *index), emoji, user);
  // Without `on` the reaction is toggled. With it, a repeated call asks for what is already there
  // and changes nothing.
  const bool wanted = arg_bool_opt(args, "on").value_or(!present);
  // Equal states skip the edit, so the document isn't taken for editing without a change.
  if (wanted != present) {
    auto t = thread_mut(engine, *id);
    if (!t) return std::unexpected(std::move(t.error()));
    doc::Message& m = *index == 0 ? (*t)->message : (*t)->replies[*index - 1];
    doc::toggle_reaction(m, emoji, user, wanted);
  }
  return Value(Object{{"on", Value(wanted)}});
}

CommandResult comment_resolve(Engine& engine, const Value& args) {
  auto id = comment_arg("comment.resolve", engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  const Value* v = arg_value(args, "resolved");
  // A missing or unreadable `resolved` means true; reopening needs a value that reads as false.
  const bool resolved = v ? value_as_bool(*v).value_or(true) : true;
  auto t = thread_mut(engine, *id);
  if (!t) return std::unexpected(std::move(t.error()));
  (*t)->resolved = resolved;
  return ok_result();
}

CommandResult comment_move(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.move";
  auto id = comment_arg(kCommand, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  auto x = arg_number_required(kCommand, args, "x");
  if (!x) return std::unexpected(std::move(x.error()));
  auto y = arg_number_required(kCommand, args, "y");
  if (!y) return std::unexpected(std::move(y.error()));
  const doc::Document& current = *engine.active_tab()->document;
  // A move keeps the thread on its page, and the anchor is looked for there, even if the tab shows
  // another page.
  const NodeId page = find_thread(current, *id)->page;
  // By default the pin attaches to the innermost frame under its new place.
  const Value pin_to_frame(true);
  const Value* anchor_arg = arg_value(args, "anchor");
  const auto anchor = resolve_comment_anchor(current, page, *x, *y, anchor_arg ? anchor_arg : &pin_to_frame);
  const CommentPin pin = page_to_anchor_local(current, anchor.has_value(), anchor.value_or(0), *x, *y);
  auto t = thread_mut(engine, *id);
  if (!t) return std::unexpected(std::move(t.error()));
  (*t)->x = pin.x;
  (*t)->y = pin.y;
  (*t)->anchor = pin.anchor;
  return ok_result();
}

CommandResult comment_delete(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "comment.delete";
  auto id = comment_arg(kCommand, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  const std::string user = arg_author(engine, args);
  const doc::Comment& current = *find_thread(*engine.active_tab()->document, *id);
  auto index = arg_reply_index(kCommand, current.replies.size(), args);
  if (!index) return std::unexpected(std::move(index.error()));
  // Index 0 stands for the whole thread. Its first author can thus delete it together with the
  // replies of others, while a single reply is up to the person who wrote it.
  const std::string_view action = *index == 0 ? "delete this thread" : "delete this reply";
  if (auto ok = check_message_author(kCommand, message_at(current, *index), user, action); !ok)
    return std::unexpected(std::move(ok.error()));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  if (*index == 0) {
    std::erase_if((*d)->comments.mut(), [&](const doc::Comment& c) { return c.id == *id; });
  } else {
    auto& replies = find_thread(**d, *id)->replies;
    // Index 0 is the first message, so reply k sits at k + 1: index 2 removes `replies[1]`.
    replies.erase(replies.begin() + static_cast<std::ptrdiff_t>(*index - 1));
  }
  return ok_result();
}

// A thread without a `read_by` list counts as read: marking it read needs no change, marking it
// unread does. With a list holding just "Ann", marking read is a change for "Ben" but not for
// "Ann", and marking unread is one for "Ann" alone.
bool needs_read_change(const doc::Comment& c, std::string_view user, bool read) {
  const bool listed = c.read_by && std::ranges::find(*c.read_by, user) != c.read_by->end();
  return read ? (c.read_by && !listed) : (!c.read_by || listed);
}

CommandResult comment_mark_read(Engine& engine, const Value& args) {
  const Value* read_arg = arg_value(args, "read");
  const bool read = read_arg ? value_as_bool(*read_arg).value_or(true) : true;
  const std::string user = arg_author(engine, args);
  // Left empty when neither `id` nor `link` is given, which targets every thread of the document,
  // on all its pages.
  std::optional<std::uint64_t> only;
  if (arg_value(args, "id") || arg_value(args, "link")) {
    auto id = comment_arg("comment.markRead", engine, args);
    if (!id) return std::unexpected(std::move(id.error()));
    only = *id;
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto targeted = [&](const doc::Comment& c) { return !only || c.id == *only; };
  // A trial run over the document as it stands. If nothing would change, the answer is 0 and the
  // document isn't taken for editing.
  const bool any = std::ranges::any_of(tab->document->comments, [&](const doc::Comment& c) {
    return targeted(c) && needs_read_change(c, user, read);
  });
  if (!any) return Value(Object{{"changed", Value(std::uint64_t{0})}});
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  // Counts what set_comment_read reports as changed, not what the trial run expected.
  std::uint64_t changed = 0;
  // Marking unread leaves the thread read for its other authors only.
  for (doc::Comment& c : (*d)->comments.mut())
    if (targeted(c) && doc::set_comment_read(c, user, read, {})) ++changed;
  return Value(Object{{"changed", Value(changed)}});
}

}  // namespace

// The seven commands that change a thread's content, state or place are marked as editing the
// document. Opening, stepping and marking as read are not, although they may write read markers.
void register_comment_commands(CommandRegistry& r) {
  r.add({.id = "comment.add",
         .label = "Add comment",
         .params_help = "{x, y, text, page?, author?, anchor? (node id to pin to; true = innermost frame under the point)}",
         .handler = comment_add,
         .edits_document = true});
  r.add({.id = "comment.reply",
         .label = "Reply to comment",
         .params_help = "{id, text, author?}",
         .handler = comment_reply,
         .edits_document = true});
  r.add({.id = "comment.edit",
         .label = "Edit comment",
         .params_help = "{id, text, reply? (index; omit for the first message), author?}",
         .handler = comment_edit,
         .edits_document = true});
  r.add({.id = "comment.react",
         .label = "React to comment",
         .params_help = "{id, emoji, reply? (index; omit for the first message), on? (default: toggle), author?}",
         .handler = comment_react,
         .edits_document = true});
  r.add({.id = "comment.resolve",
         .label = "Resolve comment",
         .params_help = "{id, resolved? (default true)}",
         .handler = comment_resolve,
         .edits_document = true});
  r.add({.id = "comment.move",
         .label = "Move comment",
         .params_help = "{id, x, y, anchor? (default true: pin to the innermost frame under the point; false: to the "
                        "page; or a node id)}",
         .handler = comment_move,
         .edits_document = true});
  r.add({.id = "comment.delete",
         .label = "Delete comment",
         .params_help = "{id, reply? (index: delete one reply; omit to delete the thread), author?}",
         .handler = comment_delete,
         .edits_document = true});
  r.add({.id = "comment.markRead",
         .label = "Mark comment as read",
         .params_help = "{id? | link? (omit: every thread), read? (default true; false marks it unread), author?}",
         .handler = comment_mark_read});
  r.add({.id = "comment.open",
         .label = "Open comment",
         .params_help = "{id | link, view? (fit: zoom to the thread's frame, default; center: centre the pin; keep), "
                        "author?}",
         .handler = comment_open});
  // The list arguments go through the same parser as those of comment.list, so a caller that
  // passes the same ones steps through what it shows.
  r.add({.id = "comment.next",
         .label = "Next comment",
         .params_help = "{id? (the thread to step from; omitted: the first or last), dir? (1 next, -1 previous; "
                        "default 1), page?, filter?, sort?, query? (the list, as comment.list), author?}",
         .handler = comment_next});
  r.add({.id = "comment.zoom",
         .label = "Zoom to comments",
         .params_help = "{ids (comment ids on the current page)}",
         .handler = comment_zoom});
  r.add({.id = "comment.link", .label = "Copy link to comment", .params_help = "{id}", .handler = comment_link_command});
  r.add({.id = "comment.people", .label = "People in comments", .params_help = "{}", .handler = comment_people_command});
  r.add({.id = "comment.list",
         .label = "List comments",
         .params_help = "{page? (default: current; \"all\" for every page), filter? (all|open|resolved|mine|unread; "
                        "default all), sort? (date|page; default date), query? (search text), frame? (a top-level "
                        "frame id), resolved? (false hides resolved ones), author? (whose threads and read state)}",
         .handler = comment_list});
}

}  // namespace sketvane::engine
