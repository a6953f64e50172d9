#include "collab_net/tls_client_p.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>

#include "base/test_paths.hpp"
#include "collab_net/hub_test_support.hpp"
#include "collab_net/net_services.hpp"
#include "collab_net/server_channel.hpp"
#include "collab_net/tls_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net {
namespace {

using testing::CertSpec;
using testing::make_test_cert;
using testing::TestCert;
using testing::TlsTestFront;
using testing::WebSocketTestServer;
using Bytes = std::vector<std::uint8_t>;

// The end of the sentence after "the certificate of <address> ". A certificate from an unknown
// authority and a self-signed one both get it, so the two tests share the text.
constexpr std::string_view kIssuerText =
    "isn't signed by an authority this app trusts (for a private or self-signed certificate, set SKETVANE_CA_FILE "
    "to its authority's PEM file)";

// The process id keeps test processes that run at the same time out of each other's files; within
// one process the same name gives the same path.
std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("sketvane-tls-" + std::to_string(::getpid()) + "-" + name);
}

// Five seconds for each step, so a server that never answers fails the test instead of hanging it.
// The time to connect is passed separately, as kServerConnectTimeout.
NetLimits quick() {
  NetLimits limits;
  limits.handshake_timeout = limits.write_timeout = limits.read_timeout = std::chrono::milliseconds(5'000);
  return limits;
}

// Sends each message back as one binary frame. With `announced` empty the frame tells its true
// length, and the reply's default `then` keeps the connection reading.
testing::Reply echo(int, const Bytes& m) {
  return {.frames = {{.opcode = testing::opcode::kBinary, .payload = m, .announced = {}}}};
}

TEST(TlsServerName, TheHostOfTheAddressIsANameOrAnAddress) {
  struct Case {
    std::string address, name;
    bool ip;
    std::string error;
  };
  // In the first row the port and the brackets both go: "[::1]:47900" gives "::1", an IP address.
  // ":443" leaves an empty host, so its sentence starts with the space that would follow the name.
  const std::vector<Case> cases = {
      {"[::1]:47900", "::1", true, ""},
      {"127.0.0.1:443", "127.0.0.1", true, ""},
      {"team.example.org:8443", "team.example.org", false, ""},
      {"localhost", "localhost", false, ""},
      {":443", "", false, " isn't a name a certificate can be for"},
      {"bad host!:1", "", false, "bad host! isn't a name a certificate can be for"},
  };
  for (const Case& c : cases) {
    const auto got = tls_server_name(c.address);
    // A row with an error text expects a refusal, and its `name` and `ip` are not looked at.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.address;
      EXPECT_EQ(got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.address << ": " << got.error();
    EXPECT_EQ(got->name, c.name);
    EXPECT_EQ(got->ip, c.ip) << c.address;
  }
}

// The authorities file is read as PEM: certificates are added, other
// sections passed over, and a file that adds nothing is refused.
TEST(TlsConfiguration, TheAuthoritiesFileAddsItsCertificatesOrSaysWhyNot) {
  const auto ca = make_test_cert({.common_name = "test authority", .names = "", .authority = true});
  const std::filesystem::path missing = scratch("missing.pem");
  const std::filesystem::path empty = scratch("empty.pem");
  const std::filesystem::path key_only = scratch("key.pem");
  const std::filesystem::path mixed = scratch("mixed.pem");
  const std::filesystem::path broken = scratch("broken.pem");
  testing::write_file(empty.string(), "");
  // Valid PEM without any certificate: the file can be read but adds nothing, so it gets the same
  // sentence as the empty one.
  testing::write_file(key_only.string(), ca->key_pem());
  // The key comes first, so the certificate is found only if reading goes on past a section of
  // another kind.
  testing::write_file(mixed.string(), ca->key_pem() + ca->pem());
  // The markers are right but the body isn't base64, so reading itself fails; that is a different
  // sentence from a file without certificates.
  testing::write_file(broken.string(), "-----BEGIN CERTIFICATE-----\nnot base64 at all!\n-----END CERTIFICATE-----\n");
  const auto unusable = [](const std::filesystem::path& p) {
    return "SKETVANE_CA_FILE (" + p.string() + ") has no certificate this app can use";
  };
  EXPECT_EQ(build_tls_configuration(missing.string()).error(),
            "can't read the certificates in SKETVANE_CA_FILE (" + missing.string() + "): No such file or directory");
  EXPECT_EQ(build_tls_configuration(empty.string()).error(), unusable(empty));
  EXPECT_EQ(build_tls_configuration(key_only.string()).error(), unusable(key_only));
  const auto bad = build_tls_configuration(broken.string());
  ASSERT_FALSE(bad.has_value());
  // Only the start is compared, because the reason after the colon isn't fixed by this test.
  EXPECT_TRUE(bad.error().starts_with("can't read the certificates in SKETVANE_CA_FILE (" + broken.string() + "): "))
      << bad.error();
  EXPECT_TRUE(build_tls_configuration(mixed.string()).has_value());
  EXPECT_TRUE(build_tls_configuration(std::nullopt).has_value());
  // `missing` isn't in the list because it was never written.
  for (const auto& p : {empty, key_only, mixed, broken}) std::filesystem::remove(p);
}

// Without SKETVANE_CA_FILE only public authorities are trusted: the
// private one's certificates are refused with the sentence that names it.
TEST(TlsHandshake, WithoutTheAuthoritiesFileAPrivateCertificateIsRefused) {
  // With the variable set, the process's configuration would depend on that file, and the refusal
  // could have another cause or another sentence.
  if (std::getenv("SKETVANE_CA_FILE")) GTEST_SKIP() << "SKETVANE_CA_FILE is set for this run";
  const auto ca = make_test_cert({.common_name = "test authority", .names = "", .authority = true});
  // The names cover the address and the validity runs from an hour ago to an hour ahead, so the
  // unknown authority is the only ground left for refusal.
  const auto leaf = make_test_cert({.common_name = "127.0.0.1", .names = "IP:127.0.0.1,DNS:localhost"}, ca.get());
  WebSocketTestServer backend(echo);
  TlsTestFront front(*leaf, backend.port());
  const std::string address = "127.0.0.1:" + std::to_string(front.port());
  auto channel = connect_server_channel(parse_server_address("wss://" + address + "/").value(), quick(),
                                        kServerConnectTimeout);
  ASSERT_FALSE(channel.has_value());
  EXPECT_EQ(channel.error(), "the certificate of " + address + " " + std::string(kIssuerText));
  // The client gave up during the handshake, so the front never finished one and the backend saw
  // no connection.
  EXPECT_EQ(front.accepted(), 0);
}

// A plain server of python3's on 127.0.0.1, on a port it picks and tells
// on its first line: its web server, or a websocket server of another
// library.
class PlainServer {
 public:
  static PlainServer web() {
    // `-u` turns off python's output buffering. Standard output is a pipe here, and a buffered
    // first line could stay unsent while the constructor waits for it.
    return PlainServer(std::vector<std::string>{"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", "/tmp"});
  }
  static PlainServer websocket() {
    return PlainServer(std::vector<std::string>{std::string(SKETVANE_TEST_DATA_DIR) + "/collab_net/echo_ws_server.py"});
  }
  // The source gives up its process id, so only one object ends and reaps the server.
  PlainServer(PlainServer&& o) noexcept : pid_(std::exchange(o.pid_, -1)), port_(o.port_) {}
  // Starts python with its standard output on a pipe and blocks until the first line is complete
  // or the output ends. After a failure `port_` stays 0, which the tests check before they
  // connect.
  explicit PlainServer(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/python3");
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so the program's path had to be inserted
    // before this loop: an insert moves the strings.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    // If the fork fails, `pid_` is -1 and the parent's path below still runs: with the write end
    // closed the read ends at once and the port stays 0.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      // Its request log is noise in the test's output.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::close(out[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
    std::string line;
    // One byte at a time, so nothing after the newline is consumed. A child that exits early
    // closes the pipe, which ends the loop too.
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::size_t at = line.find(" port ");
    if (at != std::string::npos) port_ = static_cast<std::uint16_t>(std::stoi(line.substr(at + 6)));
  }
  ~PlainServer() {
    // Covers a moved-from object and a server that never started. The check matters because kill
    // with -1 would signal every process this user may signal, and with 0 the whole process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// Servers that aren't what the address says: a web server without
// websockets, and plain servers behind wss://: a web server and a websocket
// server answer with HTTP, which the TLS layer can't read; our own hub
// closes on the bytes it can't read, which is a stream cut short.
TEST(TlsHandshake, APlainServerAtASecureAddressIsNamedSo) {
  PlainServer web = PlainServer::web();
  PlainServer websocket = PlainServer::websocket();
  ASSERT_NE(web.port(), 0) << "python3 -m http.server did not start";
  ASSERT_NE(websocket.port(), 0) << "needs python3-websockets (scripts/setup.sh)";
  const std::string web_address = "127.0.0.1:" + std::to_string(web.port());
  auto plain = connect_server_channel(parse_server_address("ws://" + web_address + "/").value(), quick(),
                                      kServerConnectTimeout);
  ASSERT_FALSE(plain.has_value());
  EXPECT_TRUE(plain.error().starts_with(web_address + " doesn't answer as a tallowbay UI server: ")) << plain.error();

  // The text in the brackets may differ between the two servers, so only the parts around it are
  // compared.
  for (const std::string& address : {web_address, "127.0.0.1:" + std::to_string(websocket.port())}) {
    auto secure = connect_server_channel(parse_server_address("wss://" + address + "/").value(), quick(),
                                         kServerConnectTimeout);
    ASSERT_FALSE(secure.has_value()) << address;
    EXPECT_TRUE(secure.error().starts_with("no secure connection to " + address + " (")) << secure.error();
    EXPECT_TRUE(secure.error().ends_with("); is a TLS server answering there?")) << secure.error();
  }
  testing::TestHub hub;
  const std::string hub_address = "127.0.0.1:" + std::to_string(hub.port());
  auto cut = connect_server_channel(parse_server_address("wss://" + hub_address + "/").value(), quick(),
                                    kServerConnectTimeout);
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error(), "no secure connection to " + hub_address + " (stream truncated)");
}

// The authority of every certificate below, written where SKETVANE_CA_FILE
// points before the process makes its first secure connection.
const TestCert& authority() {
  // Built once, at the first call, so every certificate in this process is signed by the same key
  // that the file vouches for. Callers check first that the variable is set, since its value is
  // used here as the path.
  static const std::unique_ptr<TestCert> ca = [] {
    auto made = make_test_cert({.common_name = "sketvane test authority", .names = "", .authority = true});
    testing::write_file(std::getenv("SKETVANE_CA_FILE"), made->pem());
    return made;
  }();
  return *ca;
}

// Each certificate the server may show, and the sentence the client gives
// for it; a good one carries the websocket through.
TEST(TlsWithAuthorityFile, EveryCertificateFailureHasItsSentence) {
  if (!std::getenv("SKETVANE_CA_FILE")) GTEST_SKIP() << "runs only with SKETVANE_CA_FILE set (its own CTest entry)";
  // Has to come before the first connection below: a configuration built without the file would be
  // kept, and every case would fail.
  const TestCert& ca = authority();
  const std::string loopback = "IP:127.0.0.1,DNS:localhost";
  struct Case {
    std::string what;
    std::unique_ptr<TestCert> cert;
    std::string host;
    // After "the certificate of <address> "; empty: the connection works.
    std::string sentence;
  };
  // Filled by push_back because each row owns its certificate: an initializer list can only be
  // copied from, and a unique_ptr can't be copied.
  std::vector<Case> cases;
  cases.push_back({"signed by the file's authority, by address", make_test_cert({.names = loopback}, &ca),
                   "127.0.0.1", ""});
  // The same names as above, but now the DNS entry has to match instead of the IP entry.
  cases.push_back({"signed by the file's authority, by name", make_test_cert({.names = loopback}, &ca), "localhost",
                   ""});
  cases.push_back({"for another name", make_test_cert({.names = "DNS:elsewhere.example"}, &ca), "127.0.0.1",
                   "is for another name"});
  cases.push_back({"another name, asked by name", make_test_cert({.names = "DNS:elsewhere.example"}, &ca),
                   "localhost", "is for another name"});
  // Valid from two hours ago until one hour ago. The names and the authority are right, so the
  // time is the only fault.
  cases.push_back({"expired", make_test_cert({.names = loopback, .not_before = -7200, .not_after = -3600}, &ca),
                   "127.0.0.1", "has expired"});
  cases.push_back({"not yet valid", make_test_cert({.names = loopback, .not_before = 3600, .not_after = 7200}, &ca),
                   "127.0.0.1", "isn't valid yet (is this computer's clock right?)"});
  // Without an issuer the certificate is signed by its own key, which isn't in the authorities
  // file.
  cases.push_back({"self-signed", make_test_cert({.names = loopback}), "127.0.0.1", std::string(kIssuerText)});
  for (const Case& c : cases) {
    WebSocketTestServer backend(echo);
    TlsTestFront front(*c.cert, backend.port());
    const std::string address = c.host + ":" + std::to_string(front.port());
    auto channel =
        connect_server_channel(parse_server_address("wss://" + address + "/").value(), quick(), kServerConnectTimeout);
    if (!c.sentence.empty()) {
      ASSERT_FALSE(channel.has_value()) << c.what;
      EXPECT_EQ(channel.error(), "the certificate of " + address + " " + c.sentence) << c.what;
      continue;
    }
    ASSERT_TRUE(channel.has_value()) << c.what << ": " << channel.error();
    // The two bytes go through the front to the echoing backend and return the same way, so both
    // directions of the relay are tested.
    ASSERT_TRUE(channel->send(Bytes{4, 2}).has_value());
    auto back = channel->read();
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->bytes, (Bytes{4, 2}));
    close_server_channel(std::move(*channel));
  }
}

// A guest joins a hub of this process's through a TLS front whose
// certificate the file's authority signed: the session runs over TLS.
TEST(TlsWithAuthorityFile, AGuestJoinsASecureSession) {
  if (!std::getenv("SKETVANE_CA_FILE")) GTEST_SKIP() << "runs only with SKETVANE_CA_FILE set (its own CTest entry)";
  const auto leaf = make_test_cert({.names = "IP:127.0.0.1"}, &authority());
  TeamServerClient net;
  // One client plays both sides: session 1 hosts the hub, session 2 is the guest.
  auto hosted = net.host(1, testing::test_host_request("Hana"));
  ASSERT_TRUE(hosted.has_value()) << hosted.error();
  Invite invite = parse_invite_link(hosted->invite_link).value();
  // The front needs the hub's port, so hosting comes first. The invite then gets the front's
  // address in place of the hub's and is turned back into a link for the guest.
  TlsTestFront front(*leaf, testing::port_of(invite.server.address));
  invite.server = parse_server_address("wss://127.0.0.1:" + std::to_string(front.port()) + "/").value();
  ASSERT_TRUE(net.join(2, format_invite_link(invite), "Gina", std::nullopt).has_value());
  std::optional<engine::SessionRecord> joined;
  // A successful join() isn't yet a joined session: that is told by a later event, so the results
  // are polled until session 2 reports it.
  ASSERT_TRUE(testing::eventually([&] {
    for (auto& [id, event] : net.take_results())
      if (const auto* j = std::get_if<engine::NetEvent::Joined>(&event.value); j && id == 2) joined = j->record;
    return joined.has_value();
  }));
  EXPECT_EQ(joined->server_text, "wss://127.0.0.1:" + std::to_string(front.port()) + "/");
  // Exactly one handshake: the guest came through the front, and the host's own session didn't.
  EXPECT_EQ(front.accepted(), 1);
  net.stop_session(2);
  net.stop_session(1);
}

// SKETVANE_CA_FILE names a file that isn't there: every secure connection
// of the process fails with that, also once the file exists.
TEST(TlsWithMissingAuthorityFile, TheFirstAnswerStaysUntilRestart) {
  const char* path = std::getenv("SKETVANE_CA_FILE");
  if (!path) GTEST_SKIP() << "runs only with SKETVANE_CA_FILE set (its own CTest entry)";
  // A file left by an earlier run would make the first connection read it, so it goes before
  // anything connects.
  std::filesystem::remove(path);
  const auto ca = make_test_cert({.common_name = "late authority", .names = "", .authority = true});
  const auto leaf = make_test_cert({.names = "IP:127.0.0.1"}, ca.get());
  WebSocketTestServer backend(echo);
  TlsTestFront front(*leaf, backend.port());
  const ServerAddress server = parse_server_address("wss://127.0.0.1:" + std::to_string(front.port()) + "/").value();
  const std::string want =
      "can't read the certificates in SKETVANE_CA_FILE (" + std::string(path) + "): No such file or directory";
  auto first = connect_server_channel(server, quick(), kServerConnectTimeout);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), want);
  // The file now holds the very authority that signed the server's certificate, so a configuration
  // read afresh would let the second connection through. The same sentence again shows that the
  // first failure was kept.
  testing::write_file(path, ca->pem());
  auto second = connect_server_channel(server, quick(), kServerConnectTimeout);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), want);
  // Neither attempt completed a handshake with the front.
  EXPECT_EQ(front.accepted(), 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace sketvane::collab_net
