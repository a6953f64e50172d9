#pragma once

// The live-session and team-server messages and the records inside them,
// as plain values. Their byte encoding is wire_codec.hpp; fields stand in
// wire order, which is also the order the encoder writes them in.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"

namespace sketvane::collab {

// One batch as the hub confirmed it: the payload of `Changes` and an entry
// of the hub's history.
struct Accepted {
  std::uint64_t seq = 0;  // the confirmed sequence it produced
  std::uint32_t author = 0;
  std::uint64_t batch_id = 0;
  std::vector<RecordOp> changes;
  friend bool operator==(const Accepted&, const Accepted&) = default;
};

// What the hub has processed of one client's batches.
struct Processed {
  std::uint64_t last_batch = 0;
  // Refused batch ids, oldest first; at most kMaxRefusedIds.
  std::vector<std::uint64_t> refused;
  friend bool operator==(const Processed&, const Processed&) = default;
};
inline constexpr std::size_t kMaxRefusedIds = 1024;

// The text layer a participant edits: the caret and the selected range as
// offsets into the layer's text.
struct EditingText {
  NodeId node = 0;
  std::uint64_t caret = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> selection;
  friend bool operator==(const EditingText&, const EditingText&) = default;
};

struct Peer {
  std::uint32_t client_id = 0;
  std::string name;
  std::string color;
  friend bool operator==(const Peer&, const Peer&) = default;
};

// Where one participant is and what it looks at. Every part is absent when
// unknown or hidden; the hub and the history store and relay it without
// looking inside.
struct Presence {
  // The page under the pointer and the pointer in page coordinates.
  struct Cursor {
    NodeId page = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  // The page shown and the visible rectangle in page coordinates.
  struct Viewport {
    NodeId page = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
  };
  std::optional<Cursor> cursor;
  std::optional<std::vector<NodeId>> selection;
  std::optional<Viewport> viewport;
  std::optional<EditingText> editing_text;
  friend bool operator==(const Presence&, const Presence&) = default;
};

struct Signal {
  std::string kind;
  std::string text;
  friend bool operator==(const Signal&, const Signal&) = default;
};

// How a joining client catches up: the operations that build the whole
// document from nothing, or the accepted batches it missed, oldest first.
struct CatchUp {
  struct Snapshot {
    std::vector<RecordOp> ops;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  struct Delta {
    std::vector<Accepted> batches;
    friend bool operator==(const Delta&, const Delta&) = default;
  };
  std::variant<Snapshot, Delta> value;
  friend bool operator==(const CatchUp&, const CatchUp&) = default;
};

// ---- Team-server records ------------------------------------------------
// A team server is an outside program; it fills these records and this
// program reads them as they come. Times are seconds since 1970-01-01 UTC.

// A file kept by a team server.
struct FileInfo {
  std::string id;  // the `file` of its links
  std::string name;
  std::uint64_t created = 0;
  std::uint64_t updated = 0;
  std::uint64_t seq = 0;    // its confirmed sequence number
  std::uint64_t bytes = 0;  // its stored size
  std::uint32_t people = 0;
  friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

// One link to a kept file.
struct LinkInfo {
  std::string id;  // what `DropLink` names
  std::string file;
  Access access = Access::Edit;
  std::string label;
  std::uint64_t created = 0;
  friend bool operator==(const LinkInfo&, const LinkInfo&) = default;
};

// A link just made, with its secret token (the server shows it only now).
struct NewLink {
  LinkInfo link;
  std::string token;
  friend bool operator==(const NewLink&, const NewLink&) = default;
};

// One line of an operator's listing.
struct FileRow {
  FileInfo info;
  std::uint64_t opened = 0;
  std::optional<std::uint64_t> expires;
  bool open = false;
  std::string ip;
  std::uint32_t reports = 0;
  friend bool operator==(const FileRow&, const FileRow&) = default;
};

// One report a guest sent about a session's file.
struct ReportInfo {
  std::uint64_t at = 0;
  std::string file;
  std::string name;
  std::string link;
  std::string ip;
  std::string reason;
  friend bool operator==(const ReportInfo&, const ReportInfo&) = default;
};

// The state of a file that an owner token manages.
struct OwnedFile {
  std::string name;
  std::vector<std::string> links;
  std::optional<std::uint64_t> expires;
  friend bool operator==(const OwnedFile&, const OwnedFile&) = default;
};

// What a server offers: the first answer on a publishing connection.
struct HostInfo {
  bool open = false;  // anyone may publish without the server key
  // Who runs the server (`operator` is a C++ keyword).
  std::string operator_name;
  std::string terms;  // the web address of its terms
  std::uint64_t idle_secs = 0;
  std::uint64_t max_file_mb = 0;
  std::optional<std::uint64_t> expires;
  friend bool operator==(const HostInfo&, const HostInfo&) = default;
};

// The components of a library that one file uses: (component id, count).
struct Usage {
  std::string file;
  std::vector<std::pair<NodeId, std::uint32_t>> components;
  friend bool operator==(const Usage&, const Usage&) = default;
};

struct FileUsage {
  Usage usage;
  std::uint64_t updated = 0;  // when the server last heard of it
  friend bool operator==(const FileUsage&, const FileUsage&) = default;
};

// One plugin of a plugin directory.
struct PluginEntry {
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::string author;
  std::uint32_t api = 0;  // the plugin interface level of its manifest
  std::string access;     // the document access its manifest asks for
  std::vector<std::string> commands;
  bool widget = false;
  std::uint64_t bytes = 0;  // the size of its bundle
  std::string sha256;       // hexadecimal
  std::uint64_t published = 0;
  std::vector<std::string> versions;
  friend bool operator==(const PluginEntry&, const PluginEntry&) = default;
};

// A request on a file-managing or publishing connection, in wire order.
struct AdminRequest {
  // `ops` build the whole document from an empty one.
  struct Publish {
    std::string name;
    std::vector<RecordOp> ops;
    friend bool operator==(const Publish&, const Publish&) = default;
  };
  struct ListFiles {
    friend bool operator==(const ListFiles&, const ListFiles&) = default;
  };
  struct ListLinks {
    std::string file;
    friend bool operator==(const ListLinks&, const ListLinks&) = default;
  };
  struct MakeLink {
    std::string file;
    Access access = Access::Edit;
    std::string label;
    friend bool operator==(const MakeLink&, const MakeLink&) = default;
  };
  struct DropLink {
    std::string file;
    std::string link;  // the link's id
    friend bool operator==(const DropLink&, const DropLink&) = default;
  };
  struct RemoveFile {
    std::string file;
    friend bool operator==(const RemoveFile&, const RemoveFile&) = default;
  };
  struct RenameFile {
    std::string file;
    std::string name;
    friend bool operator==(const RenameFile&, const RenameFile&) = default;
  };
  struct ListAll {
    friend bool operator==(const ListAll&, const ListAll&) = default;
  };
  struct ListReports {
    friend bool operator==(const ListReports&, const ListReports&) = default;
  };
  struct Block {
    std::string ip;
    friend bool operator==(const Block&, const Block&) = default;
  };
  struct Unblock {
    std::string ip;
    friend bool operator==(const Unblock&, const Unblock&) = default;
  };
  struct ListBlocked {
    friend bool operator==(const ListBlocked&, const ListBlocked&) = default;
  };
  struct MakeCode {
    std::string file;
    std::string token;  // a link's token
    friend bool operator==(const MakeCode&, const MakeCode&) = default;
  };
  // (file id, owner token) pairs.
  struct OwnedFiles {
    std::vector<std::pair<std::string, std::string>> files;
    friend bool operator==(const OwnedFiles&, const OwnedFiles&) = default;
  };
  std::variant<Publish, ListFiles, ListLinks, MakeLink, DropLink, RemoveFile, RenameFile, ListAll, ListReports, Block,
               Unblock, ListBlocked, MakeCode, OwnedFiles>
      value;
  friend bool operator==(const AdminRequest&, const AdminRequest&) = default;
};

// A request on a library connection, in wire order.
struct LibraryRequest {
  struct Fetch {
    std::optional<std::uint64_t> have;  // the version the client holds
    std::optional<collab::Usage> usage;  // this file's use of the library
    friend bool operator==(const Fetch&, const Fetch&) = default;
  };
  struct Publish {
    std::vector<std::uint8_t> archive;
    friend bool operator==(const Publish&, const Publish&) = default;
  };
  struct Usage {
    friend bool operator==(const Usage&, const Usage&) = default;
  };
  std::variant<Fetch, Publish, Usage> value;
  friend bool operator==(const LibraryRequest&, const LibraryRequest&) = default;
};

// A request on a plugin-directory connection, in wire order.
struct PluginRequest {
  struct List {
    std::string query;
    friend bool operator==(const List&, const List&) = default;
  };
  struct Install {
    std::string id;
    std::optional<std::string> version;  // absent: the latest
    friend bool operator==(const Install&, const Install&) = default;
  };
  struct Publish {
    std::vector<std::uint8_t> bundle;
    friend bool operator==(const Publish&, const Publish&) = default;
  };
  struct Unpublish {
    std::string id;
    std::optional<std::string> version;  // absent: every version
    friend bool operator==(const Unpublish&, const Unpublish&) = default;
  };
  std::variant<List, Install, Publish, Unpublish> value;
  friend bool operator==(const PluginRequest&, const PluginRequest&) = default;
};

// The answer on a file-managing or publishing connection, in wire order.
struct ServerAnswer {
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Published {
    FileInfo file;
    NewLink edit;
    NewLink view;
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Files {
    std::vector<FileInfo> files;
    friend bool operator==(const Files&, const Files&) = default;
  };
  struct Links {
    std::vector<LinkInfo> links;
    friend bool operator==(const Links&, const Links&) = default;
  };
  struct Link {
    NewLink link;
    friend bool operator==(const Link&, const Link&) = default;
  };
  struct Done {
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // As `Published`, for a file published without the server key: the owner
  // token that manages it later, and its expiry on the server.
  struct Hosted {
    FileInfo file;
    NewLink edit;
    NewLink view;
    std::string owner;
    std::optional<std::uint64_t> expires;
    friend bool operator==(const Hosted&, const Hosted&) = default;
  };
  struct Listing {
    std::vector<FileRow> rows;
    friend bool operator==(const Listing&, const Listing&) = default;
  };
  struct Reports {
    std::vector<ReportInfo> reports;
    friend bool operator==(const Reports&, const Reports&) = default;
  };
  struct Blocked {
    std::vector<std::string> ips;
    friend bool operator==(const Blocked&, const Blocked&) = default;
  };
  struct Code {
    std::string code;
    friend bool operator==(const Code&, const Code&) = default;
  };
  // One element per asked file, in the order asked; absent when the server
  // no longer has that file for that owner token.
  struct Owned {
    std::vector<std::optional<OwnedFile>> files;
    friend bool operator==(const Owned&, const Owned&) = default;
  };
  std::variant<Ready, Published, Files, Links, Link, Done, Failed, Hosted, Listing, Reports, Blocked, Code, Owned> value;
  friend bool operator==(const ServerAnswer&, const ServerAnswer&) = default;
};

// The answer on a library connection, in wire order.
struct LibraryAnswer {
  struct Ready {
    Access access = Access::Edit;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Library {
    std::uint64_t version = 0;
    std::vector<std::uint8_t> archive;
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct Unchanged {
    std::uint64_t version = 0;
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Published {
    std::uint64_t version = 0;
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Usage {
    std::vector<FileUsage> files;
    friend bool operator==(const Usage&, const Usage&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // Initialised: a variant of records with member initialisers has no
  // default constructor of its own inside the enclosing class.
  std::variant<Ready, Library, Unchanged, Empty, Published, Usage, Failed> value = Ready{};
  friend bool operator==(const LibraryAnswer&, const LibraryAnswer&) = default;
};

// The answer on a plugin-directory connection, in wire order.
struct PluginAnswer {
  // Whether the connection counts as a publisher.
  struct Ready {
    bool publisher = false;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct List {
    std::vector<PluginEntry> entries;
    friend bool operator==(const List&, const List&) = default;
  };
  struct Bundle {
    PluginEntry entry;
    std::vector<std::uint8_t> bundle;
    friend bool operator==(const Bundle&, const Bundle&) = default;
  };
  struct Published {
    PluginEntry entry;
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Removed {
    std::vector<std::string> versions;
    friend bool operator==(const Removed&, const Removed&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Ready, List, Bundle, Published, Removed, Failed> value = Ready{};
  friend bool operator==(const PluginAnswer&, const PluginAnswer&) = default;
};

// ---- Messages -------------------------------------------------------------

// What a reconnecting guest names in its `Hello`: the session of the earlier
// welcome, its client id there and the highest confirmed sequence it holds.
struct ResumeRecord {
  std::uint64_t session = 0;
  std::uint32_t client_id = 0;
  std::uint64_t seq = 0;
  friend bool operator==(const ResumeRecord&, const ResumeRecord&) = default;
};

// Guest or client program to hub or team server, in wire order. The
// variants whose record name is taken by their payload are `PresenceUpdate`
// and `SignalMessage`. A connection's first message (`Hello`, a `...Hello`
// or `ResolveCode`) fixes what may follow on it.
struct ClientMessage {
  struct Hello {
    std::uint32_t protocol = 0;
    std::string file;
    std::string token;
    std::string name;
    std::string color;
    // White-space separated words: the client's version, "signals",
    // "hosting".
    std::string client;
    std::optional<ResumeRecord> resume;
    friend bool operator==(const Hello&, const Hello&) = default;
  };
  struct Batch {
    std::uint64_t base = 0;
    std::uint64_t batch_id = 0;
    std::vector<RecordOp> ops;
    friend bool operator==(const Batch&, const Batch&) = default;
  };
  struct PresenceUpdate {
    Presence presence;
    friend bool operator==(const PresenceUpdate&, const PresenceUpdate&) = default;
  };
  struct Ack {
    std::uint64_t seq = 0;
    friend bool operator==(const Ack&, const Ack&) = default;
  };
  struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
  };
  struct ManageHello {
    std::uint32_t protocol = 0;
    std::string key;
    std::string version;
    friend bool operator==(const ManageHello&, const ManageHello&) = default;
  };
  struct Admin {
    AdminRequest request;
    friend bool operator==(const Admin&, const Admin&) = default;
  };
  struct LibraryHello {
    std::uint32_t protocol = 0;
    std::string file;
    std::string token;
    std::string version;
    friend bool operator==(const LibraryHello&, const LibraryHello&) = default;
  };
  struct Library {
    LibraryRequest request;
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct SignalMessage {
    Signal signal;
    friend bool operator==(const SignalMessage&, const SignalMessage&) = default;
  };
  struct PluginsHello {
    std::uint32_t protocol = 0;
    std::string key;  // empty when the server address carries none
    std::string version;
    friend bool operator==(const PluginsHello&, const PluginsHello&) = default;
  };
  struct Plugins {
    PluginRequest request;
    friend bool operator==(const Plugins&, const Plugins&) = default;
  };
  // `file` and `token` are a published file's id and owner token, both
  // empty when the connection concerns no particular file.
  struct PublishHello {
    std::uint32_t protocol = 0;
    std::string client;
    std::string file;
    std::string token;
    friend bool operator==(const PublishHello&, const PublishHello&) = default;
  };
  struct Report {
    std::string reason;
    friend bool operator==(const Report&, const Report&) = default;
  };
  struct ResolveCode {
    std::uint32_t protocol = 0;
    std::string client;
    std::string code;
    friend bool operator==(const ResolveCode&, const ResolveCode&) = default;
  };
  std::variant<Hello, Batch, PresenceUpdate, Ack, Ping, ManageHello, Admin, LibraryHello, Library, SignalMessage,
               PluginsHello, Plugins, PublishHello, Report, ResolveCode>
      value = Hello{};
  friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
};

// Hub or team server to guest or client program, in wire order. `Admin`,
// `Library`, `Plugins`, `Hosting`, `Reported` and `Resolved` are a team
// server's answers; the editor's hub sends few of them.
struct ServerMessage {
  struct Welcome {
    std::uint64_t session = 0;
    std::uint32_t client_id = 0;
    std::uint64_t seq = 0;
    CatchUp catch_up;
    Processed processed;
    std::vector<Peer> peers;
    Access access = Access::Edit;
    friend bool operator==(const Welcome&, const Welcome&) = default;
  };
  struct Changes {
    Accepted accepted;
    friend bool operator==(const Changes&, const Changes&) = default;
  };
  struct Reject {
    std::uint64_t batch_id = 0;
    std::string reason;
    std::vector<RecordOp> fixes;
    friend bool operator==(const Reject&, const Reject&) = default;
  };
  struct PresenceOf {
    std::uint32_t client_id = 0;
    Presence presence;
    friend bool operator==(const PresenceOf&, const PresenceOf&) = default;
  };
  struct PeerJoined {
    Peer peer;
    friend bool operator==(const PeerJoined&, const PeerJoined&) = default;
  };
  struct PeerLeft {
    std::uint32_t client_id = 0;
    friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
  };
  struct Refused {
    std::string reason;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
  };
  struct Admin {
    ServerAnswer answer;
    friend bool operator==(const Admin&, const Admin&) = default;
  };
  struct Library {
    LibraryAnswer answer;
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct SignalFrom {
    std::uint32_t client_id = 0;  // the sender
    Signal signal;
    friend bool operator==(const SignalFrom&, const SignalFrom&) = default;
  };
  struct Plugins {
    PluginAnswer answer;
    friend bool operator==(const Plugins&, const Plugins&) = default;
  };
  struct Hosting {
    HostInfo info;
    friend bool operator==(const Hosting&, const Hosting&) = default;
  };
  // Absent when the report was taken, else why not.
  struct Reported {
    std::optional<std::string> error;
    friend bool operator==(const Reported&, const Reported&) = default;
  };
  // The file and the link token that a join code stands for.
  struct Resolved {
    std::string file;
    std::string token;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  std::variant<Welcome, Changes, Reject, PresenceOf, PeerJoined, PeerLeft, Refused, Pong, Admin, Library,
               SignalFrom, Plugins, Hosting, Reported, Resolved>
      value = Welcome{};
  friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
};

}  // namespace sketvane::collab
