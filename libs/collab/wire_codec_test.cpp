/*
 * These tests pin the byte form of the codec from three sides: every message kind survives a round
 * trip, chosen small messages have exact bytes, and malformed frames are refused with an exact
 * text. The builders supply filled-in messages, and small helpers write expected bytes by hand, so
 * that an expectation does not come from the encoder under test. Both directions of the codec walk
 * a record through the same field list, so a round trip alone would still pass after two fields of
 * a record changed places; the hand-written bytes are what would show it. A new message, request
 * or answer kind needs an entry in its builder and a new count in the coverage checks.
 */
#include "collab/wire_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/reader.hpp"

namespace sketvane::collab {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Throws when the text does not parse, so a mistyped literal stops the test that uses it instead
// of passing on an empty value.
base::json::Value json(std::string_view text) { return base::json::parse(text).value(); }

// Expected bytes written as numbers and texts (a text stands for its bytes
// alone, without a length).
Bytes bytes(std::initializer_list<std::variant<int, std::string_view>> parts) {
  // The caller writes every length itself: bytes({1, 13, 1, 2, "no"}) gives 1, 13, 1, 2, 'n', 'o',
  // where the 2 is the text's length and must be kept in step by hand.
  Bytes out;
  for (const auto& part : parts) {
    if (const int* b = std::get_if<int>(&part)) {
      // Numbers are cut to one byte, so a value above 255 would lose its upper bits without a
      // word. A character such as 'a' also arrives here, as an int.
      out.push_back(static_cast<std::uint8_t>(*b));
    } else {
      // A view made from a literal ends at the first zero byte, so zero bytes have to be given as
      // numbers.
      const std::string_view text = std::get<std::string_view>(part);
      out.insert(out.end(), text.begin(), text.end());
    }
  }
  return out;
}

// Puts the version byte in front by hand, apart from the framing functions, so that their result
// can be compared with it.
Bytes with_version(const Bytes& body) {
  Bytes out{kWireVersion};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// For messages that must encode: a refusal makes value() throw. A test that expects a refusal
// calls the framing function itself.
Bytes frame(const ClientMessage& m) { return frame_client_message(m).value(); }
Bytes frame(const ServerMessage& m) { return frame_server_message(m).value(); }

// A frame that is wrongly accepted comes back as a marker text, so the comparison at the caller
// fails and shows it, and error() is not called on a result that holds a message.
std::string decode_failure(const Bytes& frame, std::uint64_t limit = 1 << 20) {
  auto r = decode_client_message(frame, limit);
  return r ? "<decoded>" : r.error().to_string();
}

// ---- Values with every field set, for the round trips ------------------------

const FileInfo kFile{"f1", "Fichier \u00e9", 1700000000, 1700000300, 41, 1u << 20, 3};
const NewLink kEdit{{"l1", "f1", Access::Edit, "edit link", 1700000001}, "tok-e"};
const NewLink kView{{"l2", "f1", Access::View, "view link", 1700000002}, "tok-v"};
// The first number needs more than 32 bits and the last is the 32-bit maximum, so a field narrowed
// on its way through would no longer compare equal.
const Usage kUsage{"f1", {{(std::uint64_t{7} << 32) + 3, 12}, {300, std::numeric_limits<std::uint32_t>::max()}}};
const PluginEntry kPlugin{"p.id", "Plug", "1.2.0", "does things", "Ann", 3, "current-page", {"node.get", "node.set"},
                          true, 4096, "ab12", 1700000400, {"1.0.0", "1.2.0"}};

// One operation of every kind, over every kind of entry key, with values of
// every JSON kind.
std::vector<RecordOp> every_op() {
  // The two creations cover both states of the optional parent, and a filled and an empty override
  // list. Two of the JSON numbers are the lowest signed and the highest unsigned 64-bit integers,
  // which a detour through a double would not keep exactly. The number of entries matters as well:
  // the test that builds a batch by hand writes it as a single byte.
  return {
      {RecordOp::Create{(std::uint64_t{2} << 32) + 9, json(R"({"type":"frame","clip":true})"), 5, "a0V",
                        {{NodeField::Name, json(R"("Card")")}, {NodeField::DevResources, json("[1,-2,0.5,null]")}}}},
      {RecordOp::Create{1, json(R"({"type":"page"})"), std::nullopt, "", {}}},
      {RecordOp::Set{9, NodeField::Opacity, json("0.25")}},
      {RecordOp::Delete{std::numeric_limits<std::uint64_t>::max()}},
      {RecordOp::SetDoc{DocField::VariableOrder, json(R"(["v1","v2"])")}},
      {RecordOp::Put{{EntryKey::Style{"S:1"}}, json(R"({"name":"Primary"})")}},
      {RecordOp::Put{{EntryKey::Comment{77}}, json(R"({"text":"tab\tand \"quote\""})")}},
      {RecordOp::Put{{EntryKey::Collection{"C:1"}}, json("{}")}},
      {RecordOp::Put{{EntryKey::Variable{"V:1"}}, json("-9223372036854775808")}},
      {RecordOp::Put{{EntryKey::DevSnapshot{300}}, json("false")}},
      {RecordOp::Put{{EntryKey::Image{"cafe"}}, json("18446744073709551615")}},
      {RecordOp::Remove{{EntryKey::Image{"cafe"}}}},
  };
}

// The numbers depend on seq, so neighbouring entries of a list differ: 41 gives 41, 4, 410 and 42
// gives 42, 4, 420. Entries that were swapped or repeated would not compare equal.
Accepted accepted(std::uint64_t seq) { return Accepted{seq, 4, seq * 10, every_op()}; }

// The doubles are picked to be hard to keep: 1e300 does not fit a float, 0.1 has no exact binary
// form, and -0.0 compares equal to 0.0. A lost sign on the last would therefore only be seen where
// the re-encoded bytes are compared.
Presence full_presence() {
  return Presence{Presence::Cursor{1, -12.5, 1e300},
                  std::vector<NodeId>{3, 4, (std::uint64_t{9} << 32) + 1},
                  Presence::Viewport{1, 0.1, -0.0, 1920, 1080},
                  EditingText{12, 5, std::pair<std::uint64_t, std::uint64_t>{2, 8}}};
}

std::vector<ClientMessage> every_client_message() {
  std::vector<ClientMessage> all = {
      {ClientMessage::Hello{2, "file", "token", "Ann", "#ff0000", "0.6.3 signals hosting", ResumeRecord{77, 3, 41}}},
      {ClientMessage::Hello{2, "file", "", "B\u00f6b", "", "0.6.3", std::nullopt}},
      {ClientMessage::Batch{40, 7, every_op()}},
      {ClientMessage::PresenceUpdate{full_presence()}},
      {ClientMessage::PresenceUpdate{Presence{}}},
      {ClientMessage::Ack{std::numeric_limits<std::uint64_t>::max()}},
      {ClientMessage::Ping{}},
      {ClientMessage::ManageHello{2, "server-key", "0.6.3"}},
      {ClientMessage::LibraryHello{2, "lib", "tok", "0.6.3"}},
      {ClientMessage::SignalMessage{Signal{"spotlight", "on"}}},
      {ClientMessage::PluginsHello{2, "", "0.6.3"}},
      {ClientMessage::PublishHello{2, "0.6.3 signals hosting", "f1", "owner"}},
      {ClientMessage::Report{"spam \u2014 really"}},
      {ClientMessage::ResolveCode{2, "0.6.3 signals hosting", "ABCD-EFGH-J"}},
  };
  // One entry for each kind of admin request. The coverage check counts distinct kinds, so
  // dropping one fails it even though the remaining round trips would pass.
  const std::vector<AdminRequest> admin = {
      {AdminRequest::Publish{"Doc", every_op()}},
      {AdminRequest::ListFiles{}},
      {AdminRequest::ListLinks{"f1"}},
      {AdminRequest::MakeLink{"f1", Access::View, "for review"}},
      {AdminRequest::DropLink{"f1", "l2"}},
      {AdminRequest::RemoveFile{"f1"}},
      {AdminRequest::RenameFile{"f1", "New name"}},
      {AdminRequest::ListAll{}},
      {AdminRequest::ListReports{}},
      {AdminRequest::Block{"10.0.0.1"}},
      {AdminRequest::Unblock{"::1"}},
      {AdminRequest::ListBlocked{}},
      {AdminRequest::MakeCode{"f1", "tok-v"}},
      {AdminRequest::OwnedFiles{{{"f1", "o1"}, {"f2", ""}}}},
  };
  for (const auto& request : admin) all.push_back({ClientMessage::Admin{request}});
  // Fetch stands twice, once with both optionals and once with neither, so these four messages
  // cover three kinds. The bytes of Publish include 0, 255 and 0x80, which must pass through as
  // raw data, without the UTF-8 check that texts get.
  const std::vector<LibraryRequest> library = {
      {LibraryRequest::Fetch{5, kUsage}},
      {LibraryRequest::Fetch{std::nullopt, std::nullopt}},
      {LibraryRequest::Publish{{0, 1, 255, 0x80}}},
      {LibraryRequest::Usage{}},
  };
  for (const auto& request : library) all.push_back({ClientMessage::Library{request}});
  // Five messages for four kinds: Install is written with a version and without one.
  const std::vector<PluginRequest> plugins = {
      {PluginRequest::List{"icons"}},
      {PluginRequest::Install{"p.id", "1.2.0"}},
      {PluginRequest::Install{"p.id", std::nullopt}},
      {PluginRequest::Publish{{'P', 'K', 3, 4}}},
      {PluginRequest::Unpublish{"p.id", std::nullopt}},
  };
  for (const auto& request : plugins) all.push_back({ClientMessage::Plugins{request}});
  return all;
}

std::vector<ServerMessage> every_server_message() {
  // The two welcomes carry the two forms of catch-up, a snapshot and a delta. The coverage check
  // does not tell them apart, since both count as {0, 0}, so both have to be kept here by hand.
  std::vector<ServerMessage> all = {
      {ServerMessage::Welcome{std::numeric_limits<std::uint64_t>::max(), 3, 41, CatchUp{CatchUp::Snapshot{every_op()}},
                              Processed{9, {2, 5}}, {{1, "Ann", "#ff0000"}, {3, "Bo", "#00ff00"}}, Access::View}},
      {ServerMessage::Welcome{77, 4, 42, CatchUp{CatchUp::Delta{{accepted(41), accepted(42)}}}, Processed{}, {},
                              Access::Edit}},
      {ServerMessage::Changes{accepted(43)}},
      {ServerMessage::Reject{7, "more than 10 layers", every_op()}},
      {ServerMessage::PresenceOf{3, full_presence()}},
      {ServerMessage::PeerJoined{Peer{5, "Cy", "#0000ff"}}},
      {ServerMessage::PeerLeft{5}},
      {ServerMessage::Refused{"wrong session token"}},
      {ServerMessage::Pong{}},
      {ServerMessage::SignalFrom{3, Signal{"chat", "hi\n"}}},
      {ServerMessage::Hosting{HostInfo{true, "Team", "https://example.test/terms", 86400 * 30, 64, 1800000000}}},
      {ServerMessage::Hosting{HostInfo{}}},
      {ServerMessage::Reported{std::nullopt}},
      {ServerMessage::Reported{"no reports here"}},
      {ServerMessage::Resolved{"f1", "tok-v"}},
  };
  // Default-made records stand beside filled ones, so that zeros, empty texts and absent optionals
  // are read back in the middle of a list, where a byte too many or too few would shift everything
  // after it. The owned files hold an absent entry between two present ones for the same reason.
  const std::vector<ServerAnswer> admin = {
      {ServerAnswer::Ready{}},
      {ServerAnswer::Published{kFile, kEdit, kView}},
      {ServerAnswer::Files{{kFile, FileInfo{}}}},
      {ServerAnswer::Links{{kEdit.link, kView.link}}},
      {ServerAnswer::Link{kView}},
      {ServerAnswer::Done{}},
      {ServerAnswer::Failed{"no such link"}},
      {ServerAnswer::Hosted{kFile, kEdit, kView, "owner-token", 1800000000}},
      {ServerAnswer::Listing{{FileRow{kFile, 1700000500, 1800000000, true, "10.0.0.2", 2}, FileRow{}}}},
      {ServerAnswer::Reports{{ReportInfo{1700000600, "f1", "Doc", "l2", "10.0.0.3", "spam"}}}},
      {ServerAnswer::Blocked{{"10.0.0.1", "::1"}}},
      {ServerAnswer::Code{"ABCD-EFGH-J"}},
      {ServerAnswer::Owned{{OwnedFile{"Doc", {"l1", "l2"}, 1800000000}, std::nullopt, OwnedFile{}}}},
  };
  for (const auto& answer : admin) all.push_back({ServerMessage::Admin{answer}});
  // These same answers can also be written outside a message, which a test of its own covers
  // further down.
  const std::vector<LibraryAnswer> library = {
      {LibraryAnswer::Ready{Access::View}},
      {LibraryAnswer::Library{300, {0, 1, 2, 255}}},
      {LibraryAnswer::Unchanged{4}},
      {LibraryAnswer::Empty{}},
      {LibraryAnswer::Published{5}},
      {LibraryAnswer::Usage{{FileUsage{kUsage, 1700000700}, FileUsage{}}}},
      {LibraryAnswer::Failed{"not a library"}},
  };
  for (const auto& answer : library) all.push_back({ServerMessage::Library{answer}});
  const std::vector<PluginAnswer> plugins = {
      {PluginAnswer::Ready{true}},
      {PluginAnswer::List{{kPlugin, PluginEntry{}}}},
      {PluginAnswer::Bundle{kPlugin, {1, 2, 3}}},
      {PluginAnswer::Published{kPlugin}},
      {PluginAnswer::Removed{{"1.0.0", "1.2.0"}}},
      {PluginAnswer::Failed{"not yours"}},
  };
  for (const auto& answer : plugins) all.push_back({ServerMessage::Plugins{answer}});
  return all;
}

// The variant indices a list of messages covers, nested ones included.
template <class M>
std::set<std::pair<std::size_t, std::size_t>> covered(const std::vector<M>& messages) {
  // Pairs of the outer index and the inner one. It is a set, so two messages of one kind count
  // once: both library fetches give {8, 0}.
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (const M& m : messages) {
    // Stays 0 for a message that wraps no request or answer, so a plain message such as Ping is
    // recorded as {4, 0}.
    std::size_t inner = 0;
    std::visit(
        [&](const auto& v) {
          // The check happens at compile time for each alternative, so one without such a member
          // skips the line instead of failing to compile.
          if constexpr (requires { v.request.value; }) inner = v.request.value.index();
          if constexpr (requires { v.answer.value; }) inner = v.answer.value.index();
        },
        m.value);
    seen.insert({m.value.index(), inner});
  }
  return seen;
}

// Coverage is checked before the round trips, since a kind missing from the builders would
// otherwise go untested without any failure.
TEST(WireCodec, EveryVariantRoundTrips) {
  const auto client = every_client_message();
  const auto server = every_server_message();
  // Every top-level variant, and every request and answer inside them.
  const auto client_seen = covered(client);
  const auto server_seen = covered(server);
  // Both message types have 15 top-level kinds, 0 to 14; the failure tests show that 15 is
  // refused. For the kinds that wrap a request or answer, {i, 0} also asks for the first inner
  // kind.
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_TRUE(client_seen.contains({i, 0})) << "client " << i;
    EXPECT_TRUE(server_seen.contains({i, 0})) << "server " << i;
  }
  // Each number is the count of inner kinds, and so also the first inner index that a decoder must
  // refuse: 14 admin requests have indices 0 to 13. The two have to change together when a kind is
  // added.
  EXPECT_EQ(std::count_if(client_seen.begin(), client_seen.end(), [](auto p) { return p.first == 6; }), 14);
  EXPECT_EQ(std::count_if(client_seen.begin(), client_seen.end(), [](auto p) { return p.first == 8; }), 3);
  EXPECT_EQ(std::count_if(client_seen.begin(), client_seen.end(), [](auto p) { return p.first == 11; }), 4);
  EXPECT_EQ(std::count_if(server_seen.begin(), server_seen.end(), [](auto p) { return p.first == 8; }), 13);
  EXPECT_EQ(std::count_if(server_seen.begin(), server_seen.end(), [](auto p) { return p.first == 9; }), 7);
  EXPECT_EQ(std::count_if(server_seen.begin(), server_seen.end(), [](auto p) { return p.first == 11; }), 6);

  for (std::size_t i = 0; i < client.size(); ++i) {
    SCOPED_TRACE("client message " + std::to_string(i));
    // The frame and the bare body come from different entry points, and the frame must be the body
    // behind one version byte. The body starts out empty because the encoder appends to what is
    // there.
    const Bytes f = frame(client[i]);
    Bytes body;
    ASSERT_TRUE(encode_client_message(client[i], body).has_value());
    EXPECT_EQ(f, with_version(body));
    // The limit is the frame's own size, which also shows that a frame exactly at the limit is
    // taken.
    auto back = decode_client_message(f, f.size());
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, client[i]);
    // Encoding the decoded message again catches what equality lets through, such as the sign of a
    // zero.
    EXPECT_EQ(frame(*back), f);
  }
  // The same steps for the other direction, which has its own encode, frame and decode functions.
  for (std::size_t i = 0; i < server.size(); ++i) {
    SCOPED_TRACE("server message " + std::to_string(i));
    const Bytes f = frame(server[i]);
    Bytes body;
    ASSERT_TRUE(encode_server_message(server[i], body).has_value());
    EXPECT_EQ(f, with_version(body));
    auto back = decode_server_message(f, f.size());
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, server[i]);
    EXPECT_EQ(frame(*back), f);
  }
}

// The exact bytes of small messages, version byte included.
TEST(WireCodec, ExactBytes) {
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
  // Such a message always starts with 1, 1, 0, 0, 1: the version, the batch's index, its two
  // numbers and a count of one. What follows in an expectation is the operation alone.
  const auto batch_of = [](RecordOp op) { return ClientMessage{ClientMessage::Batch{0, 0, {std::move(op)}}}; };
  ClientMessage::Hello hello{2, "f", "t", "n", "", "c", std::nullopt};
  ClientMessage::Hello resuming = hello;
  // The three numbers show varints of different lengths side by side: 300 is 0xAC 0x02, 5 is one
  // byte and 128 is 0x80 0x01. They follow the option tag 1, where the plain hello ends with a 0.
  resuming.resume = ResumeRecord{300, 5, 128};
  struct Case {
    const char* what;
    Bytes frame;
    Bytes expected;
  };
  // 300 is 2 * 128 + 44, so its first byte is 44 + 128 = 0xAC and its second is 2. The double 1.0
  // has the bits 0x3FF0000000000000, which lowest byte first is six zeros, 0xF0, 0x3F. In the
  // hosted answer, seven empty file fields and twice six empty link fields make 19 zero bytes,
  // since an empty text, a zero and the first enumerator each take one. A difference here means
  // that peers holding to the old bytes no longer agree, which calls for a new wire version.
  const Case cases[] = {
      // Variable-length integers, in `Ack` (64 bits) and `PeerLeft` (32).
      {"0", frame(ClientMessage{ClientMessage::Ack{0}}), bytes({1, 3, 0x00})},
      {"127", frame(ClientMessage{ClientMessage::Ack{127}}), bytes({1, 3, 0x7F})},
      {"128", frame(ClientMessage{ClientMessage::Ack{128}}), bytes({1, 3, 0x80, 0x01})},
      {"300", frame(ClientMessage{ClientMessage::Ack{300}}), bytes({1, 3, 0xAC, 0x02})},
      {"16384", frame(ClientMessage{ClientMessage::Ack{16384}}), bytes({1, 3, 0x80, 0x80, 0x01})},
      {"u32 max", frame(ServerMessage{ServerMessage::PeerLeft{kU32Max}}), bytes({1, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"u64 max", frame(ClientMessage{ClientMessage::Ack{kU64Max}}),
       bytes({1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      // Empty text, list and byte array; absent and present optionals.
      {"empty text", frame(ServerMessage{ServerMessage::Refused{""}}), bytes({1, 6, 0})},
      {"empty list", frame(ServerMessage{ServerMessage::Admin{{ServerAnswer::Blocked{}}}}), bytes({1, 8, 10, 0})},
      {"empty bytes", frame(ClientMessage{ClientMessage::Library{{LibraryRequest::Publish{}}}}), bytes({1, 8, 1, 0})},
      {"fetch having 5", frame(ClientMessage{ClientMessage::Library{{LibraryRequest::Fetch{5, std::nullopt}}}}),
       bytes({1, 8, 0, 1, 5, 0})},
      // Document values as compact JSON text: members in key order, a float
      // with a fraction part, control characters escaped.
      {"json 1.5", frame(batch_of({RecordOp::SetDoc{DocField::Name, json("1.5")}})),
       bytes({1, 1, 0, 0, 1, 3, 0, 3, "1.5"})},
      {"json keys", frame(batch_of({RecordOp::SetDoc{DocField::Name, json(R"({"b":1,"a":2})")}})),
       bytes({1, 1, 0, 0, 1, 3, 0, 13, R"({"a":2,"b":1})"})},
      {"json texts", frame(batch_of({RecordOp::SetDoc{DocField::Name, json(R"({"b":"\u0001\b\u007f","a":0.0})")}})),
       bytes({1, 1, 0, 0, 1, 3, 0, 25, R"({"a":0.0,"b":"\u0001\b)", 0x7F, R"("})"})},
      // A float field, and a presence with nothing known.
      {"float 1.0", frame(ClientMessage{ClientMessage::PresenceUpdate{{.cursor = Presence::Cursor{2, 1.0, 0}}}}),
       bytes({1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"empty presence", frame(ServerMessage{ServerMessage::PresenceOf{9, {}}}), bytes({1, 3, 9, 0, 0, 0, 0})},
      // Variants without fields are their index alone.
      {"ping", frame(ClientMessage{ClientMessage::Ping{}}), bytes({1, 4})},
      {"pong", frame(ServerMessage{ServerMessage::Pong{}}), bytes({1, 7})},
      {"list all", frame(ClientMessage{ClientMessage::Admin{{AdminRequest::ListAll{}}}}), bytes({1, 6, 7})},
      {"library usage", frame(ClientMessage{ClientMessage::Library{{LibraryRequest::Usage{}}}}), bytes({1, 8, 2})},
      {"hello", frame(ClientMessage{hello}), bytes({1, 0, 2, 1, "f", 1, "t", 1, "n", 0, 1, "c", 0})},
      {"resuming hello", frame(ClientMessage{resuming}),
       bytes({1, 0, 2, 1, "f", 1, "t", 1, "n", 0, 1, "c", 1, 0xAC, 0x02, 5, 0x80, 0x01})},
      {"publish hello, no file", frame(ClientMessage{ClientMessage::PublishHello{2, "v", "", ""}}),
       bytes({1, 12, 2, 1, "v", 0, 0})},
      {"owned files, none", frame(ClientMessage{ClientMessage::Admin{{AdminRequest::OwnedFiles{}}}}), bytes({1, 6, 13, 0})},
      {"install latest", frame(ClientMessage{ClientMessage::Plugins{{PluginRequest::Install{"p", std::nullopt}}}}),
       bytes({1, 11, 1, 1, "p", 0})},
      {"snapshot welcome",
       frame(ServerMessage{ServerMessage::Welcome{1, 2, 3, CatchUp{CatchUp::Snapshot{}}, Processed{}, {}, Access::View}}),
       bytes({1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1})},
      {"delta welcome",
       frame(ServerMessage{ServerMessage::Welcome{1, 2, 3, CatchUp{CatchUp::Delta{{Accepted{3, 4, 5, {}}}}}, Processed{},
                                                  {}, Access::Edit}}),
       bytes({1, 0, 1, 2, 3, 1, 1, 3, 4, 5, 0, 0, 0, 0, 0})},
      {"report taken", frame(ServerMessage{ServerMessage::Reported{}}), bytes({1, 13, 0})},
      {"report refused", frame(ServerMessage{ServerMessage::Reported{"no"}}), bytes({1, 13, 1, 2, "no"})},
      {"create without parent", frame(batch_of({RecordOp::Create{7, json("1"), std::nullopt, "a0", {}}})),
       bytes({1, 1, 0, 0, 1, 0, 7, 1, "1", 0, 2, "a0", 0})},
      {"comment key", frame(batch_of({RecordOp::Remove{{EntryKey::Comment{5}}}})), bytes({1, 1, 0, 0, 1, 5, 1, 5})},
      {"dev snapshot key", frame(batch_of({RecordOp::Remove{{EntryKey::DevSnapshot{300}}}})),
       bytes({1, 1, 0, 0, 1, 5, 4, 0xAC, 0x02})},
      {"admin ready", frame(ServerMessage{ServerMessage::Admin{{ServerAnswer::Ready{}}}}), bytes({1, 8, 0})},
      {"library ready", frame(ServerMessage{ServerMessage::Library{{LibraryAnswer::Ready{Access::View}}}}),
       bytes({1, 9, 0, 1})},
      {"plugins ready", frame(ServerMessage{ServerMessage::Plugins{{PluginAnswer::Ready{false}}}}), bytes({1, 11, 0, 0})},
      {"owned, second gone",
       frame(ServerMessage{ServerMessage::Admin{{ServerAnswer::Owned{{OwnedFile{"d", {"l"}, std::nullopt}, std::nullopt}}}}}),
       bytes({1, 8, 12, 2, 1, 1, "d", 1, 1, "l", 0, 0})},
      {"hosted, no expiry",
       frame(ServerMessage{ServerMessage::Admin{{ServerAnswer::Hosted{FileInfo{}, NewLink{}, NewLink{}, "o", std::nullopt}}}}),
       bytes({1, 8, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, "o", 0})},
  };
  // EXPECT rather than ASSERT, so one run lists every case that changed, each by its name.
  for (const Case& c : cases) EXPECT_EQ(c.frame, c.expected) << c.what;
}

// A document value nested deeper than any reader takes is refused when
// written, so no peer gets a message it cannot read.
TEST(WireCodec, TooDeepDocumentValueIsNotWritten) {
  base::json::Value value;
  // Each turn wraps the value in one more array. The test depends on 200 levels being more than
  // the writer's limit, which is one below the JSON depth budget; a budget raised past that would
  // need a deeper value here.
  for (int i = 0; i < 200; ++i) value = base::json::Value(base::json::Array{std::move(value)});
  auto framed = frame_client_message(ClientMessage{ClientMessage::Batch{0, 1, {{RecordOp::SetDoc{DocField::Name, value}}}}});
  ASSERT_FALSE(framed.has_value());
  // Only the prefix is compared, because the rest of the text comes from the JSON writer.
  EXPECT_TRUE(framed.error().to_string().starts_with("can't encode: ")) << framed.error().to_string();
}

// One operation alone is the bytes it takes inside a message: a batch is
// its header, the count and each operation's bytes in turn.
TEST(WireCodec, OneRecordOperationIsItsBytesInAMessage) {
  // The header is written by hand: version, batch index 1, then 40, 7 and the count. Each takes
  // one byte only because it is below 128; with 128 operations or more the count would need a real
  // varint.
  Bytes expected{kWireVersion, 1, 40, 7, static_cast<std::uint8_t>(every_op().size())};
  for (const RecordOp& op : every_op()) {
    // A fresh buffer for each operation, since the encoder appends to what it is given.
    Bytes alone;
    ASSERT_TRUE(encode_record_op(op, alone).has_value());
    expected.insert(expected.end(), alone.begin(), alone.end());
  }
  EXPECT_EQ(frame(ClientMessage{ClientMessage::Batch{40, 7, every_op()}}), expected);

  base::json::Value deep;
  for (int i = 0; i < 200; ++i) deep = base::json::Value(base::json::Array{std::move(deep)});
  Bytes out;
  auto refused = encode_record_op(RecordOp{RecordOp::SetDoc{DocField::Name, deep}}, out);
  ASSERT_FALSE(refused.has_value());
  // The message alone: the caller puts its own "can't encode: " in front.
  EXPECT_FALSE(refused.error().starts_with("can't encode")) << refused.error();
  // With the prefix gone, the reason itself must still be there for the caller to pass on.
  EXPECT_FALSE(refused.error().empty());
}

TEST(WireCodec, DecodingFailures) {
  // Adds the prefix that the error's own text puts before a decoder's reason, so the cases can
  // name the shared constants.
  const auto detail = [](std::string_view text) { return "can't decode: " + std::string(text); };
  const std::string end = detail(kWireEndOfBuffer), rejected = detail(kWireRejectedValue),
                    too_long = detail(kWireVarintTooLong);
  // A refusal of n text bytes is a frame of n + 5 bytes (for n of three
  // length bytes).
  const auto refused_frame = [](std::size_t n) { return frame(ServerMessage{ServerMessage::Refused{std::string(n, 'x')}}); };
  // Version, index and a three-byte length make five bytes, so 65531 text bytes fill 65536
  // exactly. This pins the arithmetic that both limit checks below rely on.
  ASSERT_EQ(refused_frame(65531).size(), 65536u);
  {
    auto at_limit = decode_server_message(refused_frame(65531), 65536);
    ASSERT_TRUE(at_limit.has_value()) << at_limit.error().to_string();
    // One text byte more is the smallest frame over the limit, and it has to be refused by size
    // before its body is looked at.
    auto over = decode_server_message(refused_frame(65532), 65536);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().to_string(), "can't decode: message of 65537 bytes is over the 65536-byte limit");
  }
  struct Case {
    Bytes frame;
    std::uint64_t limit;
    std::string error;
  };
  // A 32-bit integer may end in a fifth byte of at most 15, so 0x10 there is too long; a 64-bit
  // one may end in a tenth byte of at most 1, so 2 is. A length that fits its type but exceeds the
  // bytes left is the end of the buffer instead: a text of 5 with one byte following fails that
  // way. The first case is oversized and also has the wrong version, and only the size is
  // reported, which fixes the order of the checks.
  const Case cases[] = {
      // Size, then emptiness, then version, before anything else.
      {bytes({2, 4, 0}), 2, "can't decode: message of 3 bytes is over the 2-byte limit"},
      {{}, 0, "can't decode: empty message"},
      {{}, 100, "can't decode: empty message"},
      {bytes({0, 4}), 100, "can't decode: wire version 0, expected 1"},
      {bytes({2, 4}), 100, "can't decode: wire version 2, expected 1"},
      {bytes({0xFF}), 100, "can't decode: wire version 255, expected 1"},
      {bytes({1}), 100, end},
      {bytes({1, 4, 0}), 100, "can't decode: 1 bytes after the message"},
      {bytes({1, 4, 0, 0}), 100, "can't decode: 2 bytes after the message"},
      {bytes({1, 15}), 100, rejected},
      // Variable-length integers past their width.
      {bytes({1, 0x80, 0x80, 0x80, 0x80, 0x10}), 100, too_long},
      {bytes({1, 3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}), 100, too_long},
      {bytes({1, 3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x01}), 100, too_long},
      {bytes({1, 3, 0x80}), 100, end},
      // Texts: not UTF-8, or longer than the frame.
      {bytes({1, 13, 2, 0xC3, 0x28}), 100, detail(kWireBadUtf8)},
      {bytes({1, 13, 5, 'a'}), 100, end},
      {bytes({1, 13, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), 100, end},
      // A count far above the bytes left: no list of that size is made.
      {bytes({1, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 4, 1}), 100, end},
      // Nested indices past their enumerations.
      {bytes({1, 6, 14}), 100, rejected},
      {bytes({1, 8, 3}), 100, rejected},
      {bytes({1, 11, 4}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 6}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 1, 7, 44, 1, "1"}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 3, 15, 1, "1"}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 5, 6, 0}), 100, rejected},
      {bytes({1, 6, 3, 0, 2, 0}), 100, rejected},
      // Option tags; document values that are not one JSON value.
      {bytes({1, 0, 2, 0, 0, 0, 0, 0, 2}), 100, detail(kWireBadOption)},
      {bytes({1, 1, 0, 0, 1, 3, 0, 1, "{"}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 3, 0, 3, "1 x"}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 3, 0, 3, "1 2"}), 100, rejected},
      {bytes({1, 1, 0, 0, 1, 3, 0, 0}), 100, rejected},
  };
  // The frame's bytes are printed on failure, as the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(decode_failure(c.frame, c.limit), c.error) << testing::PrintToString(c.frame);

  // A bool byte other than 0 or 1 (the publisher flag), in a server message.
  auto bad_bool = decode_server_message(bytes({1, 11, 0, 2}), 100);
  ASSERT_FALSE(bad_bool.has_value());
  EXPECT_EQ(bad_bool.error().to_string(), detail(kWireBadBool));

  // Accepted as they stand: a longer varint than needed, white space around
  // a document value.
  struct Accepted {
    // Within this test the struct hides the record type of the same name, and the array below
    // hides the helper function.
    Bytes frame;
    ClientMessage message;
  };
  // 0x84 0x00 reads as 4 plus an empty higher group, so it is Ping like the plain 4, and 0x85 0x80
  // 0x00 is 5 in the same way. The encoder writes the short form, so these frames would not come
  // back byte for byte and are compared as messages.
  const Accepted accepted[] = {
      {bytes({1, 0x84, 0x00}), ClientMessage{ClientMessage::Ping{}}},
      {bytes({1, 4}), ClientMessage{ClientMessage::Ping{}}},
      {bytes({1, 3, 0x85, 0x80, 0x00}), ClientMessage{ClientMessage::Ack{5}}},
      {bytes({1, 1, 0, 0, 1, 3, 0, 5, " 1\t\r\n"}),
       ClientMessage{ClientMessage::Batch{0, 0, {{RecordOp::SetDoc{DocField::Name, json("1")}}}}}},
  };
  for (const auto& a : accepted) {
    auto r = decode_client_message(a.frame, 100);
    ASSERT_TRUE(r.has_value()) << testing::PrintToString(a.frame) << ": " << r.error().to_string();
    EXPECT_EQ(*r, a.message);
  }
}

// What a hub or team server sends is read as strictly as what it is sent:
// an index one past any enumeration of the server's messages and answers,
// or a tag byte other than 0 or 1, refuses the whole message; the last
// index of each is read.
TEST(WireCodec, ServerMessagesRefuseWhatTheirTypesDoNotHave) {
  // Uses the same marker for an accepted frame, which here is also the expected result of the last
  // cases.
  const auto failure = [](const Bytes& frame) {
    auto r = decode_server_message(frame, 100);
    return r ? std::string("<decoded>") : r.error().to_string();
  };
  const std::string rejected = "can't decode: " + std::string(kWireRejectedValue);
  // In the welcome that ends in 2, the bytes after the version and index are 1, 2, 3, an empty
  // snapshot (0, 0), two zeros for what was processed, no peers, and then the access, whose
  // highest index is 1. The hosting case has its bad flag first and zeros behind it: the first
  // fault stops the reading, so nothing is said of the rest.
  const struct {
    Bytes frame;
    std::string error;
  } cases[] = {
      {bytes({1, 15}), rejected},
      {bytes({1, 8, 13}), rejected},
      {bytes({1, 9, 7}), rejected},
      {bytes({1, 11, 6}), rejected},
      // `Access` in a library's opening answer and in a welcome; `CatchUp`.
      {bytes({1, 9, 0, 2}), rejected},
      {bytes({1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 2}), rejected},
      {bytes({1, 0, 1, 2, 3, 2, 0}), rejected},
      {bytes({1, 13, 2}), "can't decode: " + std::string(kWireBadOption)},
      {bytes({1, 12, 2, 0, 0, 0, 0, 0}), "can't decode: " + std::string(kWireBadBool)},
      // The last variant of each reads.
      {bytes({1, 14, 1, "f", 1, "t"}), "<decoded>"},
      {bytes({1, 8, 12, 0}), "<decoded>"},
      {bytes({1, 9, 6, 0}), "<decoded>"},
      {bytes({1, 11, 5, 0}), "<decoded>"},
      {bytes({1, 0, 1, 2, 3, 1, 0, 0, 0, 0, 1}), "<decoded>"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.frame), c.error) << testing::PrintToString(c.frame);
}

// The library answer alone is the bytes that follow `09` in its message.
TEST(WireCodec, LibraryAnswerAloneIsItsMessageBody) {
  const LibraryAnswer answer{LibraryAnswer::Usage{{FileUsage{kUsage, 9}}}};
  Bytes alone;
  encode_library_answer(answer, alone);
  const Bytes framed = frame(ServerMessage{ServerMessage::Library{answer}});
  // 9 is the index of the library message, the one byte between the version and the answer.
  Bytes expected = with_version(bytes({9}));
  expected.insert(expected.end(), alone.begin(), alone.end());
  EXPECT_EQ(framed, expected);
  auto back = decode_library_answer(alone);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  EXPECT_EQ(*back, answer);
  // The answer still reads in full, which leaves one byte over. The decoder has to refuse that,
  // because the answer carries no length of its own that would mark its end.
  alone.push_back(0);
  EXPECT_EQ(decode_library_answer(alone).error().to_string(), "can't decode: 1 bytes after the message");
}

}  // namespace
}  // namespace sketvane::collab
