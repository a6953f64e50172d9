#pragma once

// The shape of every wire record: its members in wire order, how its text
// form shows it, and which of its numbers are node ids. The encoder, the
// decoder and the text form all walk these lists, so they cannot disagree on
// a layout. Private to the wire code.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "collab/record.hpp"
#include "collab/wire_records.hpp"

namespace sketvane::collab::wire_detail {

// How a record is shown in its text form: with its fields' names, as its one
// value in parentheses, as a bare tuple, or as its name alone.
enum class Form : std::uint8_t { Named, One, Tuple, Unit };

template <class T>
struct Fields;

// `type` is the C++ name, `members` the list as written ("&R::a, &R::b").
#define SKETVANE_WIRE_SHAPE(T, form_, ...)                \
  template <>                                             \
  struct Fields<T> {                                      \
    using R = T;                                          \
    static constexpr std::string_view type = #T;          \
    static constexpr std::string_view members = #__VA_ARGS__; \
    static constexpr Form form = form_;                   \
    static constexpr auto list = std::tuple{__VA_ARGS__}; \
  }
#define SKETVANE_WIRE_FIELDS(T, ...) SKETVANE_WIRE_SHAPE(T, Form::Named, __VA_ARGS__)
#define SKETVANE_WIRE_ONE(T, ...) SKETVANE_WIRE_SHAPE(T, Form::One, __VA_ARGS__)
#define SKETVANE_WIRE_TUPLE(T, ...) SKETVANE_WIRE_SHAPE(T, Form::Tuple, __VA_ARGS__)
#define SKETVANE_WIRE_UNIT(T) SKETVANE_WIRE_SHAPE(T, Form::Unit)

SKETVANE_WIRE_UNIT(ClientMessage::Ping);
SKETVANE_WIRE_UNIT(AdminRequest::ListFiles);
SKETVANE_WIRE_UNIT(AdminRequest::ListAll);
SKETVANE_WIRE_UNIT(AdminRequest::ListReports);
SKETVANE_WIRE_UNIT(AdminRequest::ListBlocked);
SKETVANE_WIRE_UNIT(LibraryRequest::Usage);
SKETVANE_WIRE_UNIT(ServerAnswer::Ready);
SKETVANE_WIRE_UNIT(ServerAnswer::Done);
SKETVANE_WIRE_UNIT(LibraryAnswer::Empty);
SKETVANE_WIRE_UNIT(ServerMessage::Pong);

SKETVANE_WIRE_FIELDS(Accepted, &R::seq, &R::author, &R::batch_id, &R::changes);
SKETVANE_WIRE_FIELDS(Processed, &R::last_batch, &R::refused);
SKETVANE_WIRE_FIELDS(Peer, &R::client_id, &R::name, &R::color);
SKETVANE_WIRE_FIELDS(EditingText, &R::node, &R::caret, &R::selection);
SKETVANE_WIRE_TUPLE(Presence::Cursor, &R::page, &R::x, &R::y);
SKETVANE_WIRE_TUPLE(Presence::Viewport, &R::page, &R::x, &R::y, &R::width, &R::height);
SKETVANE_WIRE_FIELDS(Presence, &R::cursor, &R::selection, &R::viewport, &R::editing_text);
SKETVANE_WIRE_FIELDS(Signal, &R::kind, &R::text);
SKETVANE_WIRE_ONE(CatchUp::Snapshot, &R::ops);
SKETVANE_WIRE_ONE(CatchUp::Delta, &R::batches);
SKETVANE_WIRE_FIELDS(ResumeRecord, &R::session, &R::client_id, &R::seq);

SKETVANE_WIRE_FIELDS(RecordOp::Create, &R::id, &R::kind, &R::parent, &R::position, &R::props);
SKETVANE_WIRE_FIELDS(RecordOp::Set, &R::id, &R::prop, &R::value);
SKETVANE_WIRE_FIELDS(RecordOp::Delete, &R::id);
SKETVANE_WIRE_FIELDS(RecordOp::SetDoc, &R::prop, &R::value);
SKETVANE_WIRE_FIELDS(RecordOp::Put, &R::entry, &R::value);
SKETVANE_WIRE_FIELDS(RecordOp::Remove, &R::entry);
SKETVANE_WIRE_ONE(EntryKey::Style, &R::id);
SKETVANE_WIRE_ONE(EntryKey::Comment, &R::id);
SKETVANE_WIRE_ONE(EntryKey::Collection, &R::id);
SKETVANE_WIRE_ONE(EntryKey::Variable, &R::id);
SKETVANE_WIRE_ONE(EntryKey::DevSnapshot, &R::id);
SKETVANE_WIRE_ONE(EntryKey::Image, &R::hash);

SKETVANE_WIRE_FIELDS(FileInfo, &R::id, &R::name, &R::created, &R::updated, &R::seq, &R::bytes, &R::people);
SKETVANE_WIRE_FIELDS(LinkInfo, &R::id, &R::file, &R::access, &R::label, &R::created);
SKETVANE_WIRE_FIELDS(NewLink, &R::link, &R::token);
SKETVANE_WIRE_FIELDS(FileRow, &R::info, &R::opened, &R::expires, &R::open, &R::ip, &R::reports);
SKETVANE_WIRE_FIELDS(ReportInfo, &R::at, &R::file, &R::name, &R::link, &R::ip, &R::reason);
SKETVANE_WIRE_FIELDS(OwnedFile, &R::name, &R::links, &R::expires);
SKETVANE_WIRE_FIELDS(HostInfo, &R::open, &R::operator_name, &R::terms, &R::idle_secs, &R::max_file_mb, &R::expires);
SKETVANE_WIRE_FIELDS(Usage, &R::file, &R::components);
SKETVANE_WIRE_FIELDS(FileUsage, &R::usage, &R::updated);
SKETVANE_WIRE_FIELDS(PluginEntry, &R::id, &R::name, &R::version, &R::description, &R::author, &R::api, &R::access,
                     &R::commands, &R::widget, &R::bytes, &R::sha256, &R::published, &R::versions);

SKETVANE_WIRE_FIELDS(AdminRequest::Publish, &R::name, &R::ops);
SKETVANE_WIRE_FIELDS(AdminRequest::ListLinks, &R::file);
SKETVANE_WIRE_FIELDS(AdminRequest::MakeLink, &R::file, &R::access, &R::label);
SKETVANE_WIRE_FIELDS(AdminRequest::DropLink, &R::file, &R::link);
SKETVANE_WIRE_FIELDS(AdminRequest::RemoveFile, &R::file);
SKETVANE_WIRE_FIELDS(AdminRequest::RenameFile, &R::file, &R::name);
SKETVANE_WIRE_FIELDS(AdminRequest::Block, &R::ip);
SKETVANE_WIRE_FIELDS(AdminRequest::Unblock, &R::ip);
SKETVANE_WIRE_FIELDS(AdminRequest::MakeCode, &R::file, &R::token);
SKETVANE_WIRE_FIELDS(AdminRequest::OwnedFiles, &R::files);
SKETVANE_WIRE_FIELDS(LibraryRequest::Fetch, &R::have, &R::usage);
SKETVANE_WIRE_ONE(LibraryRequest::Publish, &R::archive);
SKETVANE_WIRE_FIELDS(PluginRequest::List, &R::query);
SKETVANE_WIRE_FIELDS(PluginRequest::Install, &R::id, &R::version);
SKETVANE_WIRE_ONE(PluginRequest::Publish, &R::bundle);
SKETVANE_WIRE_FIELDS(PluginRequest::Unpublish, &R::id, &R::version);

SKETVANE_WIRE_FIELDS(ServerAnswer::Published, &R::file, &R::edit, &R::view);
SKETVANE_WIRE_ONE(ServerAnswer::Files, &R::files);
SKETVANE_WIRE_ONE(ServerAnswer::Links, &R::links);
SKETVANE_WIRE_ONE(ServerAnswer::Link, &R::link);
SKETVANE_WIRE_FIELDS(ServerAnswer::Failed, &R::reason);
SKETVANE_WIRE_FIELDS(ServerAnswer::Hosted, &R::file, &R::edit, &R::view, &R::owner, &R::expires);
SKETVANE_WIRE_ONE(ServerAnswer::Listing, &R::rows);
SKETVANE_WIRE_ONE(ServerAnswer::Reports, &R::reports);
SKETVANE_WIRE_ONE(ServerAnswer::Blocked, &R::ips);
SKETVANE_WIRE_FIELDS(ServerAnswer::Code, &R::code);
SKETVANE_WIRE_ONE(ServerAnswer::Owned, &R::files);
SKETVANE_WIRE_FIELDS(LibraryAnswer::Ready, &R::access);
SKETVANE_WIRE_FIELDS(LibraryAnswer::Library, &R::version, &R::archive);
SKETVANE_WIRE_FIELDS(LibraryAnswer::Unchanged, &R::version);
SKETVANE_WIRE_FIELDS(LibraryAnswer::Published, &R::version);
SKETVANE_WIRE_ONE(LibraryAnswer::Usage, &R::files);
SKETVANE_WIRE_FIELDS(LibraryAnswer::Failed, &R::reason);
SKETVANE_WIRE_FIELDS(PluginAnswer::Ready, &R::publisher);
SKETVANE_WIRE_ONE(PluginAnswer::List, &R::entries);
SKETVANE_WIRE_FIELDS(PluginAnswer::Bundle, &R::entry, &R::bundle);
SKETVANE_WIRE_ONE(PluginAnswer::Published, &R::entry);
SKETVANE_WIRE_ONE(PluginAnswer::Removed, &R::versions);
SKETVANE_WIRE_FIELDS(PluginAnswer::Failed, &R::reason);

SKETVANE_WIRE_FIELDS(ClientMessage::Hello, &R::protocol, &R::file, &R::token, &R::name, &R::color, &R::client,
                     &R::resume);
SKETVANE_WIRE_FIELDS(ClientMessage::Batch, &R::base, &R::batch_id, &R::ops);
SKETVANE_WIRE_ONE(ClientMessage::PresenceUpdate, &R::presence);
SKETVANE_WIRE_FIELDS(ClientMessage::Ack, &R::seq);
SKETVANE_WIRE_FIELDS(ClientMessage::ManageHello, &R::protocol, &R::key, &R::version);
SKETVANE_WIRE_ONE(ClientMessage::Admin, &R::request);
SKETVANE_WIRE_FIELDS(ClientMessage::LibraryHello, &R::protocol, &R::file, &R::token, &R::version);
SKETVANE_WIRE_ONE(ClientMessage::Library, &R::request);
SKETVANE_WIRE_ONE(ClientMessage::SignalMessage, &R::signal);
SKETVANE_WIRE_FIELDS(ClientMessage::PluginsHello, &R::protocol, &R::key, &R::version);
SKETVANE_WIRE_ONE(ClientMessage::Plugins, &R::request);
SKETVANE_WIRE_FIELDS(ClientMessage::PublishHello, &R::protocol, &R::client, &R::file, &R::token);
SKETVANE_WIRE_FIELDS(ClientMessage::Report, &R::reason);
SKETVANE_WIRE_FIELDS(ClientMessage::ResolveCode, &R::protocol, &R::client, &R::code);

SKETVANE_WIRE_FIELDS(ServerMessage::Welcome, &R::session, &R::client_id, &R::seq, &R::catch_up, &R::processed,
                     &R::peers, &R::access);
SKETVANE_WIRE_ONE(ServerMessage::Changes, &R::accepted);
SKETVANE_WIRE_FIELDS(ServerMessage::Reject, &R::batch_id, &R::reason, &R::fixes);
SKETVANE_WIRE_FIELDS(ServerMessage::PresenceOf, &R::client_id, &R::presence);
SKETVANE_WIRE_ONE(ServerMessage::PeerJoined, &R::peer);
SKETVANE_WIRE_FIELDS(ServerMessage::PeerLeft, &R::client_id);
SKETVANE_WIRE_FIELDS(ServerMessage::Refused, &R::reason);
SKETVANE_WIRE_ONE(ServerMessage::Admin, &R::answer);
SKETVANE_WIRE_ONE(ServerMessage::Library, &R::answer);
SKETVANE_WIRE_FIELDS(ServerMessage::SignalFrom, &R::client_id, &R::signal);
SKETVANE_WIRE_ONE(ServerMessage::Plugins, &R::answer);
SKETVANE_WIRE_ONE(ServerMessage::Hosting, &R::info);
SKETVANE_WIRE_FIELDS(ServerMessage::Reported, &R::error);
SKETVANE_WIRE_FIELDS(ServerMessage::Resolved, &R::file, &R::token);

#undef SKETVANE_WIRE_UNIT
#undef SKETVANE_WIRE_TUPLE
#undef SKETVANE_WIRE_ONE
#undef SKETVANE_WIRE_FIELDS
#undef SKETVANE_WIRE_SHAPE

// The fields (by index, as bits) whose unsigned 64-bit numbers are node ids,
// also inside lists, options and pairs.
template <class T>
inline constexpr unsigned kNodeIdFields = 0;
template <>
inline constexpr unsigned kNodeIdFields<EditingText> = 0b1;
template <>
inline constexpr unsigned kNodeIdFields<Presence::Cursor> = 0b1;
template <>
inline constexpr unsigned kNodeIdFields<Presence::Viewport> = 0b1;
template <>
inline constexpr unsigned kNodeIdFields<Presence> = 0b10;
template <>
inline constexpr unsigned kNodeIdFields<RecordOp::Create> = 0b101;
template <>
inline constexpr unsigned kNodeIdFields<RecordOp::Set> = 0b1;
template <>
inline constexpr unsigned kNodeIdFields<RecordOp::Delete> = 0b1;
template <>
inline constexpr unsigned kNodeIdFields<EntryKey::DevSnapshot> = 0b1;
// A usage's component ids are the keys of the library's manifest, which a
// library command shows as the plain numbers it lists its components by.

// A record is a type with a field list; variants without fields have an
// empty one, so a record left out of the lists does not compile.
template <class T>
concept Record = requires { Fields<T>::list; };

template <class T>
struct IsVariant : std::false_type {};
template <class... A>
struct IsVariant<std::variant<A...>> : std::true_type {};

// An enumeration with fields: a record whose only member `value` is the
// variant of its alternatives, in wire order.
template <class T>
concept Enumeration = IsVariant<decltype(T::value)>::value;

// The number of values of each plain enumeration on the wire.
template <class E>
inline constexpr std::uint32_t kEnumCount = 0;
template <>
inline constexpr std::uint32_t kEnumCount<Access> = 2;
template <>
inline constexpr std::uint32_t kEnumCount<NodeField> = doc::kNodeFieldCount;
template <>
inline constexpr std::uint32_t kEnumCount<DocField> = kDocFieldCount;

// A value to decode into, made by aggregate initialisation: the standard
// traits may judge a record nested in a class and having member initialisers
// not default-constructible, and an enumeration whose first alternative has
// them (`RecordOp`) has no default constructor. An enumeration starts as
// its first alternative.
template <class T>
T blank() {
  if constexpr (Enumeration<T>) {
    return T{std::variant_alternative_t<0, decltype(T::value)>{}};
  } else {
    return T{};
  }
}

template <class T, class F>
void for_each_field(T& record, F&& f) {
  std::apply([&](auto... member) { (f(record.*member), ...); }, Fields<std::remove_const_t<T>>::list);
}

}  // namespace sketvane::collab::wire_detail
