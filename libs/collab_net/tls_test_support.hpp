#pragma once

// TLS for tests: certificates made on the spot with OpenSSL (a private
// authority, servers signed by it for given names and times, a self-signed
// one) and a TLS front on 127.0.0.1 that serves one of them and passes the
// decrypted bytes to a plain server behind it, as a terminating proxy
// would. Put in front of the stand-in team server or a real hub, it makes
// either a secure server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collab_net/loopback_test_support.hpp"

namespace sketvane::collab_net::testing {

struct TestKey {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), EVP_PKEY_free};
};

struct TestCert {
  std::unique_ptr<X509, decltype(&X509_free)> cert{X509_new(), X509_free};
  TestKey key;

  std::string pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert.get());
    return drain(bio);
  }
  std::string key_pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio);
  }

 private:
  static std::string drain(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
  }
};

struct CertSpec {
  std::string common_name = "sketvane test";
  // "DNS:localhost,IP:127.0.0.1" and the like; empty for none.
  std::string names;
  // Validity from now, in seconds.
  long not_before = -3600;
  long not_after = 3600;
  bool authority = false;
};

// A certificate for `spec`, signed by `issuer` or, without one, by itself.
inline std::unique_ptr<TestCert> make_test_cert(const CertSpec& spec, const TestCert* issuer = nullptr) {
  static std::atomic<long> serial{1};
  auto out = std::make_unique<TestCert>();
  X509* cert = out->cert.get();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), spec.not_before);
  X509_gmtime_adj(X509_getm_notAfter(cert), spec.not_after);
  X509_set_pubkey(cert, out->key.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(spec.common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert.get()) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer->cert.get() : cert, cert, nullptr, nullptr, 0);
  const auto add = [&](int nid, const std::string& value) {
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str())) {
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
  };
  add(NID_basic_constraints, spec.authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
  if (spec.authority) add(NID_key_usage, "critical,keyCertSign,cRLSign");
  add(NID_subject_key_identifier, "hash");
  if (issuer) add(NID_authority_key_identifier, "keyid:always");
  if (!spec.names.empty()) add(NID_subject_alt_name, spec.names);
  X509_sign(cert, issuer ? issuer->key.key.get() : out->key.key.get(), EVP_sha256());
  return out;
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Serves `cert` over TLS on an ephemeral port of 127.0.0.1 and relays each
// connection's bytes to the plain server at 127.0.0.1:`backend`.
class TlsTestFront {
 public:
  TlsTestFront(const TestCert& cert, std::uint16_t backend) : backend_(backend) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert.cert.get());
    SSL_CTX_use_PrivateKey(ctx_, cert.key.key.get());
    const LoopbackListener listener = listen_on_loopback();
    listener_ = listener.fd;
    port_ = listener.port;
    if (port_ == 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsTestFront() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : threads_) t.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
  }
  TlsTestFront(const TlsTestFront&) = delete;
  TlsTestFront& operator=(const TlsTestFront&) = delete;

  std::uint16_t port() const { return port_; }
  // Handshakes that went through.
  int accepted() const { return accepted_.load(); }

 private:
  bool wait(int fd, short events) {
    while (!stop_) {
      pollfd p{fd, events, 0};
      const int r = ::poll(&p, 1, 20);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }
  void serve() {
    while (wait(listener_, POLLIN)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      threads_.emplace_back([this, fd] {
        relay(fd);
        ::close(fd);
      });
    }
  }
  void relay(int fd) {
    // As a proxy would: small records go out at once both ways, so Nagle's
    // delay doesn't meet the peer's delayed acknowledgement.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (wait(fd, POLLIN) && SSL_accept(ssl) == 1) {
      ++accepted_;
      const int back = connect_to_loopback(backend_);
      if (back >= 0) {
        ::setsockopt(back, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        pump(ssl, fd, back);
        ::close(back);
      }
    }
    SSL_free(ssl);
  }
  void pump(SSL* ssl, int fd, int back) {
    char buffer[16384];
    while (!stop_) {
      if (SSL_pending(ssl) == 0) {
        pollfd p[2] = {{fd, POLLIN, 0}, {back, POLLIN, 0}};
        if (::poll(p, 2, 20) < 0) return;
        if (p[1].revents) {
          const ssize_t got = ::recv(back, buffer, sizeof buffer, 0);
          if (got <= 0 || SSL_write(ssl, buffer, static_cast<int>(got)) <= 0) return;
        }
        if (!p[0].revents) continue;
      }
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) {
        if (SSL_get_error(ssl, got) == SSL_ERROR_WANT_READ) continue;
        return;
      }
      if (::send(back, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
    }
  }

  std::uint16_t backend_;
  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::list<std::thread> threads_;
  std::thread thread_;
};

}  // namespace sketvane::collab_net::testing
