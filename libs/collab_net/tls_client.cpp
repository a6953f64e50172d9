/*
 * Prepares what a TLS client connection needs and words its failures for the user. One
 * configuration is built on first use and shared by the whole process: it trusts the system's
 * authorities and, when an environment variable names a PEM file, those in it as well. Separately,
 * an address is reduced to the name or IP address that the server's certificate must match. When a
 * connection fails, its error code and OpenSSL's verify result become one sentence. Setup problems
 * come back as text in `std::expected`.
 */
#include "collab_net/tls_client_p.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>

#include <cctype>
#include <cstdlib>

#include "base/bounded_read.hpp"

namespace sketvane::collab_net {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// Takes the oldest entry of this thread's OpenSSL error queue, which is nearest the cause, and
// drops the rest so that they can't be mistaken for a later call's errors. An empty queue gives
// the fallback text.
std::string openssl_error_text() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "the file isn't PEM text";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// A bundle of every public authority is a few hundred kilobytes; a file
// of extra authorities larger than this is not one and is never read.
constexpr std::uint64_t kMaxCaFile = 16 << 20;

std::string ca_file_name(const std::string& path) { return std::string(kCaFileVariable) + " (" + path + ")"; }

}  // namespace

// Every certificate section of the file is added; other sections are
// passed over.
std::expected<int, std::string> add_ca_file_authorities(X509_STORE* store, const std::string& path) {
  const auto cannot_read = [&](const std::string& why) {
    return std::unexpected("can't read the certificates in " + ca_file_name(path) + ": " + why);
  };
  auto read = base::read_bounded_text_file(path, {.limit = kMaxCaFile, .what = "a certificates file"});
  if (!read) return cannot_read(read.error().reason);
  const std::string& text = *read;
  // Text without any PEM section isn't an error here: the count is 0, and
  // `build_tls_configuration` words that case itself.
  if (text.find("-----BEGIN") == std::string::npos) return 0;

  // Errors left by earlier calls on this thread would otherwise be reported as the reason this
  // file can't be parsed.
  ERR_clear_error();
  // The BIO reads straight from `text` without copying it, so `text` has to outlive it. The size
  // fits an int, as the read was limited to 16 MiB.
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (!bio) return cannot_read(openssl_error_text());
  STACK_OF(X509_INFO)* sections = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!sections) return cannot_read(openssl_error_text());
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(sections); ++i) {
    X509* cert = sk_X509_INFO_value(sections, i)->x509;
    // A section may carry only a key or a revocation list; its `x509` is then null.
    if (!cert) continue;
    // A certificate without a usable key can anchor nothing.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) continue;
    // The store takes its own reference to the certificate, so freeing `sections` below doesn't
    // remove it.
    if (X509_STORE_add_cert(store, cert) == 1) {
      ++added;
      continue;
    }
    // An authority the store already has still counts as added. Otherwise a file that only repeats
    // a system authority would give 0 and be refused as having no usable certificate. Any other
    // failure skips just this certificate.
    if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_CERT_ALREADY_IN_HASH_TABLE) ++added;
    ERR_clear_error();
  }
  sk_X509_INFO_pop_free(sections, X509_INFO_free);
  return added;
}

std::expected<TlsConfiguration, std::string> build_tls_configuration(const std::optional<std::string>& ca_file) {
  // Creating the context throws when OpenSSL fails; the catch turns that into the same kind of
  // error text as the other failures.
  try {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    error_code ec;
    context->set_default_verify_paths(ec);
    if (ec) return std::unexpected("the system's certificates can't be read: " + ec.message());
    // Versions before 1.2 are deprecated and never offered.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    // Without this a handshake would succeed whatever certificate the server showed.
    context->set_verify_mode(asio::ssl::verify_peer, ec);
    if (ec) return std::unexpected(ec.message());
    if (ca_file) {
      // The store still belongs to the context and must not be freed here. The file's authorities
      // join the system's rather than replace them.
      auto added = add_ca_file_authorities(SSL_CTX_get_cert_store(context->native_handle()), *ca_file);
      if (!added) return std::unexpected(std::move(added.error()));
      // A file that was asked for but adds nothing fails the whole configuration, so the user
      // learns of it here and not from a later certificate error.
      if (*added == 0) return std::unexpected(ca_file_name(*ca_file) + " has no certificate this app can use");
    }
    return context;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

const std::expected<TlsConfiguration, std::string>& tls_configuration() {
  // Initialised once, even when several threads call first together. A failure is kept too, so a
  // change to the variable or its file takes effect only after a restart.
  static const std::expected<TlsConfiguration, std::string> configuration = [] {
    const char* path = std::getenv(std::string(kCaFileVariable).c_str());
    return build_tls_configuration(path ? std::optional<std::string>(path) : std::nullopt);
  }();
  return configuration;
}

std::expected<TlsServerName, std::string> tls_server_name(std::string_view address) {
  // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:443"
  // gives "::1" once the brackets are off, and "example.org:443" gives "example.org".
  const std::size_t colon = address.rfind(':');
  std::string_view host = colon == std::string_view::npos ? address : address.substr(0, colon);
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  const std::string text(host);
  error_code ec;
  asio::ip::make_address(text, ec);
  // IP addresses are marked because certificates list them apart from DNS names and they are
  // matched differently.
  if (!ec) return TlsServerName{.name = text, .ip = true};
  // A DNS name: labels of letters, digits, '-' and '_' between dots.
  bool name = !text.empty() && text.size() <= 253 && text.front() != '.' && text.find("..") == std::string::npos;
  // One bad character settles it, as `name` never turns true again. The cast is needed because
  // `std::isalnum` is undefined for negative values.
  for (const char c : text)
    name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
  if (!name) return std::unexpected(text + " isn't a name a certificate can be for");
  return TlsServerName{.name = text, .ip = false};
}

std::string tls_failure_text(std::string_view address, const error_code& ec, long verify_result) {
  const std::string a(address);
  const bool tls = ec.category() == asio::error::get_ssl_category();
  // Reason codes mean something only within the TLS category, so that is tested first.
  // `verify_result` is used for this one reason and ignored for all others.
  if (tls && ERR_GET_REASON(ec.value()) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
    const std::string of = "the certificate of " + a + " ";
    switch (verify_result) {
      case X509_V_ERR_CERT_HAS_EXPIRED:
        return of + "has expired";
      case X509_V_ERR_CERT_NOT_YET_VALID:
        return of + "isn't valid yet (is this computer's clock right?)";
      case X509_V_ERR_CERT_REVOKED:
        return of + "has been revoked";
      // These five differ in where the chain breaks off, but the remedy is the same: supply the
      // missing authority.
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return of + "isn't signed by an authority this app trusts (for a private or self-signed certificate, set " +
               std::string(kCaFileVariable) + " to its authority's PEM file)";
      case X509_V_ERR_HOSTNAME_MISMATCH:
      case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return of + "is for another name";
      default:
        return of + "isn't valid (" + X509_verify_cert_error_string(verify_result) + ")";
    }
  }
  // A timeout is outside the TLS category, so it ends up in the plain last sentence, as in "no
  // secure connection to example.org:443 (timed out)".
  const std::string why = ec == boost::beast::error::timeout ? std::string("timed out") : ec.message();
  // A stream cut without TLS's closing alert is the stream's failure: it is
  // not in the TLS category.
  if (tls)
    return "no secure connection to " + a + " (" + why + "); is a TLS server answering there?";
  return "no secure connection to " + a + " (" + why + ")";
}

}  // namespace sketvane::collab_net
