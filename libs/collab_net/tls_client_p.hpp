#pragma once

// The client side of TLS for secure hubs and team servers: one
// configuration for the whole process (the system's public authorities and
// those of the PEM file that SKETVANE_CA_FILE names), the name a server's
// certificate is checked against, and one sentence for every way a
// handshake fails.

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::collab_net {

inline constexpr std::string_view kCaFileVariable = "SKETVANE_CA_FILE";

using TlsConfiguration = std::shared_ptr<boost::asio::ssl::context>;

// A configuration that trusts the system's authorities and, with a path,
// every usable certificate of that PEM file.
[[nodiscard]] std::expected<TlsConfiguration, std::string> build_tls_configuration(
    const std::optional<std::string>& ca_file);

// Adds every usable certificate of the PEM file at `ca_file` to `store`:
// the number added, or the sentence that names the file (SKETVANE_CA_FILE
// (path)) and says why it cannot be read. The system's authorities are
// not touched.
[[nodiscard]] std::expected<int, std::string> add_ca_file_authorities(X509_STORE* store, const std::string& ca_file);

// The process's configuration, built at the first call from the environment
// and kept, failure included, until the program ends: a file changed or
// created later is not read again.
[[nodiscard]] const std::expected<TlsConfiguration, std::string>& tls_configuration();

// What a certificate must name for `address` ("host:port", an IPv6 host in
// brackets): a DNS name or an IP address.
struct TlsServerName {
  std::string name;
  bool ip = false;
};
[[nodiscard]] std::expected<TlsServerName, std::string> tls_server_name(std::string_view address);

// The sentence for a failed handshake with `address`: `verify_result` is
// the certificate check's outcome (X509_V_OK when it never ran).
[[nodiscard]] std::string tls_failure_text(std::string_view address, const boost::system::error_code& ec,
                                           long verify_result);

}  // namespace sketvane::collab_net
