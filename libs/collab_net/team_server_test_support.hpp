#pragma once

// A stand-in team server for tests, speaking the real wire: each connection
// opens with a hello, gets its opening answer and then its requests'
// answers, as a team server gives them. It keeps team libraries under file
// links (published to it or put there by the test), usage reports sent
// with fetches, and files kept with its key, whose edit and view links open
// their libraries too. Each kept file is also a live session: a guest's
// Hello with one of the file's links joins it, and its batches are
// confirmed by the shared history's hub side and sent to every member, as
// a server hosting the file would. A test may hold the answers to requests
// back until it releases them, or script the answer to any message.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collab/history.hpp"
#include "collab/hub_checks.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_start.hpp"
#include "doc/tree/record_ids.hpp"
#include "collab/record.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/plugin_directory_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net::testing {

class FakeTeamServer {
 public:
  // The key that opens a file-management connection.
  static constexpr std::string_view kKey = "stand-in-key";
  // The token of every library link `library_link` writes, and of the edit
  // link of every kept file.
  static constexpr std::string_view kToken = "stand-in-token-0001";
  // The token of a kept file's view link.
  static constexpr std::string_view kViewToken = "stand-in-view-0001";
  // The owner token of every file kept without the key.
  static constexpr std::string_view kOwner = "stand-in-owner-0001";

  // Messages to send instead of the stand-in's own answer; none to let it
  // answer.
  using Script = std::function<std::optional<std::vector<collab::ServerMessage>>(int connection,
                                                                                 const collab::ClientMessage&)>;

  // Frames to send instead of the stand-in's own answer, and what to do
  // then (go on reading, hold the connection silent, or end it): closes
  // with and without a reason, text messages, silence.
  using FrameScript = std::function<std::optional<Reply>(int connection, const collab::ClientMessage&)>;

  explicit FakeTeamServer(FrameScript frames) : FakeTeamServer(Script{}, std::move(frames)) {}
  explicit FakeTeamServer(Script script = {}, FrameScript frames = {})
      : script_(std::move(script)),
        frames_(std::move(frames)),
        server_([this](int connection, const std::vector<std::uint8_t>& bytes) { return respond(connection, bytes); }) {
    server_.on_end([this](int connection) { leave(connection); });
  }
  ~FakeTeamServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      holding_ = false;
    }
    released_.notify_all();
  }
  FakeTeamServer(const FakeTeamServer&) = delete;
  FakeTeamServer& operator=(const FakeTeamServer&) = delete;

  std::uint16_t port() const { return server_.port(); }
  // The server's address for keeping files: with its key.
  std::string address() const { return server_.url() + "?key=" + std::string(kKey); }
  // A library link of the file `file` on this server.
  std::string library_link(std::string_view file = "lib1") const {
    return server_.url() + "?file=" + std::string(file) + "&token=" + std::string(kToken);
  }
  int connections() const { return server_.connections(); }
  // Whether a session member gets the server's hosting terms right after
  // its welcome, as a server that takes reports sends them; off by default.
  void send_hosting_to_members(bool on) {
    std::lock_guard lock(mutex_);
    hosting_to_members_ = on;
  }
  // The reports that session members sent, with their file ids.
  std::vector<std::pair<std::string, std::string>> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  // The ids of the links a kept file has now.
  std::vector<std::string> link_ids(std::string_view file) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (auto it = files_.find(std::string(file)); it != files_.end())
      for (const auto& [id, link] : it->second.links) out.push_back(id);
    return out;
  }
  // Its plugin directory; uploads and removals need the key in the hello.
  FakePluginDirectory& directory() { return directory_; }
  const WebSocketTestServer& sockets() const { return server_; }

  // Keeps a library under `file` at `version`.
  void put_library(std::string_view file, std::uint64_t version, std::vector<std::uint8_t> archive) {
    std::lock_guard lock(mutex_);
    libraries_[std::string(file)] = {.version = version, .archive = std::move(archive)};
  }
  std::optional<std::pair<std::uint64_t, std::vector<std::uint8_t>>> library(std::string_view file) const {
    std::lock_guard lock(mutex_);
    auto it = libraries_.find(std::string(file));
    if (it == libraries_.end()) return std::nullopt;
    return std::pair{it->second.version, it->second.archive};
  }

  // Requests after the hello wait for `release_answers` before their
  // answer goes out.
  void hold_answers() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release_answers() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    released_.notify_all();
  }
  // How many requests wait for `release_answers`.
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

  // Every message received, decoded, with its connection's number.
  std::vector<std::pair<int, collab::ClientMessage>> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // The names and operation counts of the files kept with the key.
  std::vector<std::pair<std::string, std::size_t>> kept_files() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const auto& [id, file] : files_) out.emplace_back(file.name, file.ops);
    return out;
  }
  // The ids of the kept files, in the order they were kept.
  std::vector<std::string> kept_file_ids() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [order, id] : file_order_) out.push_back(id);
    return out;
  }
  // Keeps `document` as a file without a publish request: its id. Its edit
  // link is `session_link(id)`.
  std::string keep_document(const doc::Document& document, std::string name = "Kept") {
    auto ops = collab::snapshot_operations(collab::keyed_document(document));
    std::lock_guard lock(mutex_);
    return keep(std::move(name), ops ? *ops : std::vector<collab::RecordOp>{}).value_or("");
  }
  // The invite link that joins the kept file's session, with edit access or
  // view only.
  std::string session_link(std::string_view file, bool view_only = false) const {
    return server_.url() + "?file=" + std::string(file) + "&token=" +
           std::string(view_only ? kViewToken : kToken);
  }
  // The kept file's confirmed sequence number and its members' client ids.
  std::pair<std::uint64_t, std::vector<std::uint32_t>> session_state(std::string_view file) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(std::string(file));
    if (it == files_.end()) return {};
    std::vector<std::uint32_t> members;
    for (const auto& [client, peer] : it->second.hub.peers) members.push_back(client);
    return {it->second.hub.seq, members};
  }
  // Changes a kept file as the server's own operations would: renamed, its
  // links dropped, or gone; and the expiry it reports for kept files.
  void rename_kept_file(std::string_view file, std::string name) {
    std::lock_guard lock(mutex_);
    if (auto it = files_.find(std::string(file)); it != files_.end()) it->second.name = std::move(name);
  }
  void drop_kept_links(std::string_view file) {
    std::lock_guard lock(mutex_);
    if (auto it = files_.find(std::string(file)); it != files_.end()) it->second.links.clear();
  }
  void drop_kept_file(std::string_view file) {
    std::lock_guard lock(mutex_);
    files_.erase(std::string(file));
  }
  void set_kept_expiry(std::optional<std::uint64_t> expires) {
    std::lock_guard lock(mutex_);
    kept_expiry_ = expires;
  }

  // The kept file as its session has it now.
  std::optional<collab::KeyedDocument> session_document(std::string_view file) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(std::string(file));
    if (it == files_.end()) return std::nullopt;
    return it->second.hub.document;
  }

 private:
  struct Library {
    std::uint64_t version = 0;
    std::vector<std::uint8_t> archive;
  };
  // A kept file and its live session.
  struct KeptFile {
    std::string name;
    std::size_t ops = 0;
    collab::HubDocument hub;
    // The connection of each member.
    std::map<std::uint32_t, int> members;
    // The links made for it, by id.
    std::map<std::string, collab::NewLink> links;
  };
  enum class Role { None, Manage, Publish, Library, Plugins, Session };
  struct Connection {
    Role role = Role::None;
    std::string file;  // of a library or session connection
    bool publisher = false;  // a plugin-directory connection with the key
    std::uint32_t client = 0;  // of a session connection
    std::string owner;  // of a server connection
  };

  static Reply send(const std::vector<collab::ServerMessage>& messages, Reply::Then then = Reply::Then::Read) {
    Reply reply{.frames = {}, .then = then};
    for (const collab::ServerMessage& m : messages) {
      auto frame = collab::frame_server_message(m);
      if (frame) reply.frames.push_back({.opcode = opcode::kBinary, .payload = std::move(*frame), .announced = {}});
    }
    return reply;
  }
  static Reply refuse(std::string reason) {
    Reply reply = send({collab::ServerMessage{collab::ServerMessage::Refused{.reason = reason}}});
    reply.frames.push_back({.opcode = opcode::kClose, .payload = {0x03, 0xF0}, .announced = {}});
    reply.then = Reply::Then::End;
    return reply;
  }

  static collab::HostInfo host_info() {
    return collab::HostInfo{
        .open = true, .operator_name = "stand-in", .terms = "", .idle_secs = 86400, .max_file_mb = 64, .expires = {}};
  }

  collab::NewLink new_link(const std::string& file, collab::Access access, std::string label) {
    collab::NewLink link;
    link.link.id = "link" + std::to_string(++counter_);
    link.link.file = file;
    link.link.access = access;
    link.link.label = std::move(label);
    link.token = std::string(access == collab::Access::View ? kViewToken : kToken);
    if (auto it = files_.find(file); it != files_.end()) it->second.links[link.link.id] = link;
    return link;
  }

  Reply respond(int number, const std::vector<std::uint8_t>& bytes) {
    auto message = collab::decode_client_message(bytes, 64ull << 20);
    if (!message) return refuse("that message couldn't be read");
    std::unique_lock lock(mutex_);
    messages_.emplace_back(number, *message);
    if (script_ || frames_) {
      lock.unlock();
      if (script_)
        if (auto scripted = script_(number, *message)) return send(*scripted);
      if (frames_)
        if (auto reply = frames_(number, *message)) return *reply;
      lock.lock();
    }
    Connection& c = connections_[number];
    using CM = collab::ClientMessage;
    using SM = collab::ServerMessage;
    if (c.role == Role::None) {
      if (const auto* m = std::get_if<CM::ManageHello>(&message->value)) {
        if (m->key != kKey) return refuse("wrong server key");
        c.role = Role::Manage;
        return send({SM{SM::Admin{collab::ServerAnswer{collab::ServerAnswer::Ready{}}}}});
      }
      if (const auto* m = std::get_if<CM::PublishHello>(&message->value)) {
        c.role = Role::Publish;
        c.owner = m->token;
        return send({SM{SM::Hosting{host_info()}}});
      }
      if (const auto* m = std::get_if<CM::LibraryHello>(&message->value)) {
        if (m->token != kToken && m->token != kViewToken) return refuse("no such library link");
        c.role = Role::Library;
        c.file = m->file;
        return send({SM{SM::Library{collab::LibraryAnswer{collab::LibraryAnswer::Ready{.access = collab::Access::Edit}}}}});
      }
      if (const auto* m = std::get_if<CM::PluginsHello>(&message->value)) {
        c.role = Role::Plugins;
        c.publisher = m->key == kKey;
        return send({SM{SM::Plugins{collab::PluginAnswer{collab::PluginAnswer::Ready{.publisher = c.publisher}}}}});
      }
      if (const auto* m = std::get_if<CM::Hello>(&message->value)) return join(number, c, *m);
      return refuse("say hello first");
    }
    // Session traffic is never held back.
    if (c.role == Role::Session) {
      auto kept = files_.find(c.file);
      // The file was removed: its members are sent away.
      if (kept == files_.end()) return Reply{.frames = {}, .then = Reply::Then::End};
      KeptFile& file = kept->second;
      if (const auto* report = std::get_if<CM::Report>(&message->value)) {
        reports_.emplace_back(c.file, report->reason);
        return send({SM{SM::Reported{.error = std::nullopt}}});
      }
      return route(number, file, collab::hub_handle_message(file.hub, c.client, *message));
    }
    // A request: its answer may have to wait for the test.
    ++waiting_;
    released_.wait(lock, [&] { return !holding_ || stopping_; });
    --waiting_;
    if (stopping_) return Reply{.frames = {}, .then = Reply::Then::End};
    if (c.role == Role::Library) {
      const auto* request = std::get_if<CM::Library>(&message->value);
      if (!request) return refuse("a library connection takes library requests");
      return send({SM{SM::Library{library_answer(c.file, request->request)}}});
    }
    if (c.role == Role::Manage || c.role == Role::Publish) {
      const auto* request = std::get_if<CM::Admin>(&message->value);
      if (!request) return refuse("this connection takes file requests");
      // Without the key, only a file's owner manages it.
      // Asking after owned files carries each file's own token.
      if (c.role == Role::Publish && !std::holds_alternative<collab::AdminRequest::Publish>(request->request.value) &&
          !std::holds_alternative<collab::AdminRequest::OwnedFiles>(request->request.value) && c.owner != kOwner)
        return send({SM{SM::Admin{collab::ServerAnswer{collab::ServerAnswer::Failed{.reason = "not the file's owner"}}}}});
      return send({SM{SM::Admin{admin_answer(c.role, request->request)}}});
    }
    const auto* plugins = std::get_if<CM::Plugins>(&message->value);
    if (!plugins) return refuse("a plugin-directory connection takes directory requests");
    return send({SM{SM::Plugins{directory_.answer(plugins->request, c.publisher)}}});
  }

  collab::LibraryAnswer library_answer(const std::string& file, const collab::LibraryRequest& request) {
    using LA = collab::LibraryAnswer;
    if (const auto* fetch = std::get_if<collab::LibraryRequest::Fetch>(&request.value)) {
      if (fetch->usage) usage_[file][fetch->usage->file] = {.usage = *fetch->usage, .updated = ++counter_};
      auto it = libraries_.find(file);
      if (it == libraries_.end()) return LA{LA::Empty{}};
      if (fetch->have == it->second.version) return LA{LA::Unchanged{.version = it->second.version}};
      return LA{LA::Library{.version = it->second.version, .archive = it->second.archive}};
    }
    if (const auto* publish = std::get_if<collab::LibraryRequest::Publish>(&request.value)) {
      Library& library = libraries_[file];
      library.version += 1;
      library.archive = publish->archive;
      return LA{LA::Published{.version = library.version}};
    }
    LA::Usage usage;
    for (const auto& [name, report] : usage_[file]) usage.files.push_back(report);
    return LA{std::move(usage)};
  }

  // Keeps a file whose session starts from `ops`; its id, or why the
  // operations don't make a document.
  std::expected<std::string, std::string> keep(std::string name, const std::vector<collab::RecordOp>& ops) {
    KeptFile file;
    file.name = std::move(name);
    file.ops = ops.size();
    auto document = collab::document_from_snapshot(ops);
    if (!document) return std::unexpected(document.error().to_string());
    file.hub.document = std::move(*document);
    const std::uint32_t highest = doc::max_client_number(file.hub.document.document);
    file.hub.next_client = highest == UINT32_MAX ? highest : highest + 1;
    file.hub.session = 1000 + counter_;
    const std::string id = "file" + std::to_string(++counter_);
    files_.emplace(id, std::move(file));
    file_order_.emplace(counter_, id);
    return id;
  }

  // A Hello with one of a kept file's links joins its session.
  Reply join(int number, Connection& c, collab::ClientMessage::Hello hello) {
    auto it = files_.find(hello.file);
    if (it == files_.end()) return refuse("this invite is for another file or an earlier session");
    if (hello.token != kToken && hello.token != kViewToken) return refuse("wrong session token");
    const bool view_only = hello.token == kViewToken;
    KeptFile& file = it->second;
    hello.token.clear();
    hello.color = "#" + std::string(6, static_cast<char>('1' + file.members.size() % 9));
    if (hello.name.empty()) hello.name = "Guest";
    auto joined = collab::hub_join(file.hub, hello, view_only, static_cast<collab::ConnectionId>(number));
    if (!joined) return refuse(joined.error());
    c.role = Role::Session;
    c.file = hello.file;
    c.client = joined->client;
    file.members[joined->client] = number;
    std::vector<collab::HubEvent> events = std::move(joined->events);
    if (auto peer = file.hub.peers.find(joined->client); peer != file.hub.peers.end())
      events.push_back({collab::HubTarget::ToClient, joined->client,
                        collab::ServerMessage{collab::ServerMessage::PeerJoined{peer->second}}});
    if (hosting_to_members_ && hello.client.find("hosting") != std::string::npos)
      events.push_back({collab::HubTarget::ToClient, joined->client,
                        collab::ServerMessage{collab::ServerMessage::Hosting{host_info()}}});
    return route(number, file, std::move(events));
  }

  // The events for this connection as its reply; the others' queued to
  // their connections.
  Reply route(int number, KeptFile& file, const std::vector<collab::HubEvent>& events) {
    Reply reply{.frames = {}, .then = Reply::Then::Read};
    for (const collab::HubEvent& event : events) {
      auto frame = collab::frame_server_message(event.message);
      if (!frame) continue;
      const Frame f{.opcode = opcode::kBinary, .payload = std::move(*frame), .announced = {}};
      for (const auto& [client, connection] : file.members) {
        const bool to = event.target == collab::HubTarget::ToAll ||
                        (event.target == collab::HubTarget::ToClient) == (client == event.client);
        if (!to) continue;
        if (connection == number) reply.frames.push_back(f);
        else server_.send_to(connection, {f});
      }
    }
    return reply;
  }

  // A session connection's end takes its member out.
  void leave(int number) {
    std::lock_guard lock(mutex_);
    auto c = connections_.find(number);
    if (c == connections_.end() || c->second.role != Role::Session) return;
    auto file = files_.find(c->second.file);
    if (file == files_.end()) return;
    const std::uint32_t client = c->second.client;
    auto events = collab::hub_leave(file->second.hub, client, static_cast<collab::ConnectionId>(number));
    if (auto member = file->second.members.find(client); member != file->second.members.end() && member->second == number)
      file->second.members.erase(member);
    route(number, file->second, events);
  }

  collab::ServerAnswer admin_answer(Role role, const collab::AdminRequest& request) {
    using SA = collab::ServerAnswer;
    using AR = collab::AdminRequest;
    const auto file_of = [&](const std::string& id) -> KeptFile* {
      auto it = files_.find(id);
      return it == files_.end() ? nullptr : &it->second;
    };
    if (const auto* make = std::get_if<AR::MakeLink>(&request.value)) {
      if (!file_of(make->file)) return SA{SA::Failed{.reason = "no such file"}};
      return SA{SA::Link{new_link(make->file, make->access, make->label)}};
    }
    if (const auto* drop = std::get_if<AR::DropLink>(&request.value)) {
      KeptFile* file = file_of(drop->file);
      if (!file || file->links.erase(drop->link) == 0) return SA{SA::Failed{.reason = "no such link"}};
      return SA{SA::Done{}};
    }
    if (const auto* list = std::get_if<AR::ListLinks>(&request.value)) {
      KeptFile* file = file_of(list->file);
      if (!file) return SA{SA::Failed{.reason = "no such file"}};
      SA::Links links;
      for (const auto& [id, link] : file->links) links.links.push_back(link.link);
      return SA{std::move(links)};
    }
    if (const auto* rename = std::get_if<AR::RenameFile>(&request.value)) {
      KeptFile* file = file_of(rename->file);
      if (!file) return SA{SA::Failed{.reason = "no such file"}};
      file->name = rename->name;
      return SA{SA::Done{}};
    }
    if (const auto* remove = std::get_if<AR::RemoveFile>(&request.value)) {
      if (files_.erase(remove->file) == 0) return SA{SA::Failed{.reason = "no such file"}};
      std::erase_if(file_order_, [&](const auto& entry) { return entry.second == remove->file; });
      return SA{SA::Done{}};
    }
    if (const auto* code = std::get_if<AR::MakeCode>(&request.value)) {
      if (!file_of(code->file)) return SA{SA::Failed{.reason = "no such file"}};
      return SA{SA::Code{.code = (code->token == kViewToken ? "VIEWCODE" : "EDITCODE") + std::to_string(counter_ % 10)}};
    }
    if (const auto* owned = std::get_if<AR::OwnedFiles>(&request.value)) return owned_answer(*owned);
    const auto* publish = std::get_if<AR::Publish>(&request.value);
    if (!publish) return SA{SA::Failed{.reason = "the stand-in doesn't do that"}};
    auto kept = keep(publish->name, publish->ops);
    if (!kept) return SA{SA::Failed{.reason = "the stand-in can't read the file: " + kept.error()}};
    const std::string& id = *kept;
    collab::FileInfo info;
    info.id = id;
    info.name = publish->name;
    collab::NewLink edit = new_link(id, collab::Access::Edit, "edit");
    collab::NewLink view = new_link(id, collab::Access::View, "view");
    if (role == Role::Manage) return SA{SA::Published{.file = info, .edit = edit, .view = view}};
    return SA{SA::Hosted{.file = info, .edit = edit, .view = view, .owner = std::string(kOwner), .expires = {}}};
  }

  // What became of each file asked about: the ones kept here whose owner
  // token is right, with their name and the ids of their links.
  collab::ServerAnswer owned_answer(const collab::AdminRequest::OwnedFiles& request) const {
    collab::ServerAnswer::Owned owned;
    for (const auto& [id, token] : request.files) {
      auto it = files_.find(id);
      if (it == files_.end() || token != kOwner) {
        owned.files.emplace_back();
        continue;
      }
      collab::OwnedFile file{.name = it->second.name, .links = {}, .expires = kept_expiry_};
      for (const auto& [link, made] : it->second.links) file.links.push_back(link);
      owned.files.emplace_back(std::move(file));
    }
    return collab::ServerAnswer{std::move(owned)};
  }

  Script script_;
  FrameScript frames_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  bool stopping_ = false;
  bool hosting_to_members_ = false;
  std::vector<std::pair<std::string, std::string>> reports_;
  int waiting_ = 0;
  std::uint64_t counter_ = 0;
  std::optional<std::uint64_t> kept_expiry_;
  std::map<int, Connection> connections_;
  std::map<std::string, Library> libraries_;
  std::map<std::string, std::map<std::string, collab::FileUsage>> usage_;
  std::map<std::string, KeptFile> files_;
  std::map<std::uint64_t, std::string> file_order_;
  std::vector<std::pair<int, collab::ClientMessage>> messages_;
  FakePluginDirectory directory_;
  // Last: its threads call into the members above until it is destroyed.
  WebSocketTestServer server_;
};

}  // namespace sketvane::collab_net::testing
