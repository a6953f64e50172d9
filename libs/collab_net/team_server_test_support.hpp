#pragma once

// A stand-in team server for tests, speaking the real wire: each connection
// opens with a hello, gets its opening answer and then its requests'
// answers, as a team server gives them. It keeps team libraries under file
// links (published to it or put there by the test), usage reports sent
// with fetches, and files kept with its key, whose edit and view links open
// their libraries too. A test may hold the answers to requests back until
// it releases them, or script the answer to any message.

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

#include "collab/wire_codec.hpp"
#include "collab_net/plugin_directory_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net::testing {

class FakeTeamServer {
 public:
  // The key that opens a file-management connection.
  static constexpr std::string_view kKey = "stand-in-key";
  // The token of every library link `library_link` writes.
  static constexpr std::string_view kToken = "stand-in-token-0001";

  // Messages to send instead of the stand-in's own answer; none to let it
  // answer.
  using Script = std::function<std::optional<std::vector<collab::ServerMessage>>(int connection,
                                                                                 const collab::ClientMessage&)>;

  explicit FakeTeamServer(Script script = {})
      : script_(std::move(script)),
        server_([this](int connection, const std::vector<std::uint8_t>& bytes) { return respond(connection, bytes); }) {}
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

 private:
  struct Library {
    std::uint64_t version = 0;
    std::vector<std::uint8_t> archive;
  };
  struct KeptFile {
    std::string name;
    std::size_t ops = 0;
  };
  enum class Role { None, Manage, Publish, Library, Plugins };
  struct Connection {
    Role role = Role::None;
    std::string file;  // of a library connection
    bool publisher = false;  // a plugin-directory connection with the key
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

  collab::NewLink new_link(const std::string& file, collab::Access access, std::string label) {
    collab::NewLink link;
    link.link.id = "link" + std::to_string(++counter_);
    link.link.file = file;
    link.link.access = access;
    link.link.label = std::move(label);
    link.token = std::string(kToken);
    return link;
  }

  Reply respond(int number, const std::vector<std::uint8_t>& bytes) {
    auto message = collab::decode_client_message(bytes, 64ull << 20);
    if (!message) return refuse("that message couldn't be read");
    std::unique_lock lock(mutex_);
    messages_.emplace_back(number, *message);
    if (script_) {
      lock.unlock();
      if (auto scripted = script_(number, *message)) return send(*scripted);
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
      if (std::holds_alternative<CM::PublishHello>(message->value)) {
        c.role = Role::Publish;
        return send({SM{SM::Hosting{collab::HostInfo{
            .open = true, .operator_name = "stand-in", .terms = "", .idle_secs = 86400, .max_file_mb = 64, .expires = {}}}}});
      }
      if (const auto* m = std::get_if<CM::LibraryHello>(&message->value)) {
        if (m->token != kToken) return refuse("no such library link");
        c.role = Role::Library;
        c.file = m->file;
        return send({SM{SM::Library{collab::LibraryAnswer{collab::LibraryAnswer::Ready{.access = collab::Access::Edit}}}}});
      }
      if (const auto* m = std::get_if<CM::PluginsHello>(&message->value)) {
        c.role = Role::Plugins;
        c.publisher = m->key == kKey;
        return send({SM{SM::Plugins{collab::PluginAnswer{collab::PluginAnswer::Ready{.publisher = c.publisher}}}}});
      }
      return refuse("say hello first");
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

  collab::ServerAnswer admin_answer(Role role, const collab::AdminRequest& request) {
    using SA = collab::ServerAnswer;
    const auto* publish = std::get_if<collab::AdminRequest::Publish>(&request.value);
    if (!publish) return SA{SA::Failed{.reason = "the stand-in keeps files only"}};
    const std::string id = "file" + std::to_string(++counter_);
    files_[id] = {.name = publish->name, .ops = publish->ops.size()};
    collab::FileInfo info;
    info.id = id;
    info.name = publish->name;
    collab::NewLink edit = new_link(id, collab::Access::Edit, "edit");
    collab::NewLink view = new_link(id, collab::Access::View, "view");
    if (role == Role::Manage) return SA{SA::Published{.file = info, .edit = edit, .view = view}};
    return SA{SA::Hosted{.file = info, .edit = edit, .view = view, .owner = "owner-token", .expires = {}}};
  }

  Script script_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  bool stopping_ = false;
  int waiting_ = 0;
  std::uint64_t counter_ = 0;
  std::map<int, Connection> connections_;
  std::map<std::string, Library> libraries_;
  std::map<std::string, std::map<std::string, collab::FileUsage>> usage_;
  std::map<std::string, KeptFile> files_;
  std::vector<std::pair<int, collab::ClientMessage>> messages_;
  FakePluginDirectory directory_;
  // Last: its threads call into the members above until it is destroyed.
  WebSocketTestServer server_;
};

}  // namespace sketvane::collab_net::testing
