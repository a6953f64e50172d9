#pragma once

// Requests to team servers, their answers, and the network services that
// carry them. The engine owns these types; the network module implements
// `NetServices` and hands it to each engine through its services object.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/library_texts.hpp"  // collab::LibraryAnswer

namespace sketvane::engine {

// ---- Requests ---------------------------------------------------------------

// What a file sends with a library fetch: its name and how many instances it
// has of each of the library's components (by component key).
struct LibraryLocalState {
  std::string name;
  std::vector<std::pair<std::string, std::uint32_t>> components;
  friend bool operator==(const LibraryLocalState&, const LibraryLocalState&) = default;
};
// The most component keys a local state carries.
inline constexpr std::size_t kLocalStateMaxComponents = 10'000;

struct LibraryFetch {
  std::optional<std::uint64_t> known_version;
  std::optional<LibraryLocalState> local_state;
  friend bool operator==(const LibraryFetch&, const LibraryFetch&) = default;
};
struct LibraryUsage {
  friend bool operator==(const LibraryUsage&, const LibraryUsage&) = default;
};
using LibraryOperation = std::variant<LibraryFetch, LibraryUsage>;

enum class PluginDirectoryOperation : std::uint8_t { List, Install, Publish, Unpublish };

// The five kinds of request, in this order. Each kind says which of its
// fields identify it: a stored answer is reused for a new request of the
// same kind whose identifying fields are equal.
struct ServerRequest {
  // Identified by the server and the kind of operation.
  struct PluginDirectory {
    std::string server;
    PluginDirectoryOperation operation = PluginDirectoryOperation::List;
    base::json::Value data;
  };
  // Identified by the link and the kind of library operation.
  struct Library {
    std::string link;
    LibraryOperation operation;
  };
  // Identified by its server text.
  struct PublishLibrary {
    std::string server;
    std::vector<std::uint8_t> pack;
  };
  // Keeps a document as a file on a server: `server` is the address (with
  // its key in the text, or `key` apart), `file` the document's name.
  // Identified by server, key, file and flag; the document itself is not
  // compared, so a command run again after an edit finds its answer. The
  // answer is a JSON body: {"file", "edit", "view"} (the kept file's id and
  // its edit and view links), or {"refused": message}.
  struct OnlineFile {
    std::string server;
    std::string file;
    bool flag = false;
    base::json::Value data;
    std::optional<std::string> key;
    std::shared_ptr<const doc::Document> document;
  };
  // Identified by server, file and value.
  struct OnlineFileValue {
    std::string server;
    std::string file;
    std::optional<std::string> value;
    base::json::Value data;
  };
  std::variant<PluginDirectory, Library, PublishLibrary, OnlineFile, OnlineFileValue> value;

  std::size_t kind() const { return value.index(); }
};

// Whether a stored answer to `stored` answers `wanted` too.
bool same_request(const ServerRequest& stored, const ServerRequest& wanted);

// A team server's answer: a library answer, or the JSON body of the other
// kinds.
struct ServerAnswer {
  struct Json {
    base::json::Value body;
  };
  struct Library {
    collab::LibraryAnswer answer;
  };
  std::variant<Json, Library> value;
};

// A finished request: the answer, or why there is none (the server could
// not be reached, answered with an error status or sent something
// unreadable).
using ServerReply = std::expected<ServerAnswer, std::string>;

// ---- Network services -------------------------------------------------------

// One library that a background fetch asks for.
struct LibraryFetchJob {
  std::string link;
  std::optional<std::uint64_t> known_version;
  std::optional<LibraryLocalState> local_state;
};

// What the network services report from their threads, in arrival order.
struct RequestFinished {
  std::uint64_t job_id = 0;
  ServerReply reply;
};
struct LibraryFetched {
  std::string link;
  // The library answer, or an error text.
  std::expected<collab::LibraryAnswer, std::string> reply;
};
using NetResult = std::variant<RequestFinished, LibraryFetched>;

class NetServices {
 public:
  virtual ~NetServices() = default;
  // Runs the request on the calling thread.
  virtual ServerReply run_request(ServerRequest request) = 0;
  // Starts the request on a "server-request" thread; false when it did not
  // start. The reply arrives later as `RequestFinished` with the job id.
  virtual bool spawn_request(std::uint64_t job_id, ServerRequest request) = 0;
  // Fetches each library on a "library-fetch" thread; each answer arrives
  // as `LibraryFetched`.
  virtual void fetch_team_libraries(std::vector<LibraryFetchJob> libraries) = 0;
  // Ends one live session and its threads.
  virtual void stop_session(SessionId session) = 0;
  // Everything finished since the last call, in the order it finished.
  virtual std::vector<NetResult> take_results() = 0;
};

// ---- Waiting commands -------------------------------------------------------

// One command run that waits for team-server answers.
struct WaitingCommand {
  // The tab that was active when the command started.
  std::optional<TabId> tab;
  std::string command;
  // Received so far, in arrival order.
  std::vector<std::pair<ServerRequest, ServerReply>> answers;
  std::optional<ServerRequest> pending;
  base::json::Value params;
  std::uint64_t job_id = 0;
};

// Present only while a waiting command runs.
struct RequestContext {
  std::vector<std::pair<ServerRequest, ServerReply>> answers;
  std::vector<bool> used;
  std::optional<ServerRequest> started;
  std::uint64_t job_id = 0;
};

}  // namespace sketvane::engine
