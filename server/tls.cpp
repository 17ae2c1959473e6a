/*
 * Makes a self-signed certificate for a server on the local machine and builds an OpenSSL server
 * context from certificate and key files. ensure_certificate keeps an existing pair unless
 * is_our_old_authority recognizes the certificate; otherwise it creates a P-256 key, fills in and
 * signs a certificate, and writes both as PEM. make_tls_context loads files of that kind. The
 * former reports failure by throwing, the latter by returning null.
 */
#include "tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/atomic_file.h"

namespace korrin::server {
namespace {

// Also the mark is_our_old_authority looks for; another name here would leave old authority files
// in use.
constexpr const char* kCommonName = "korrin-server 127.0.0.1";

// Free has to return void: BIO_free_all fits, while BIO_free returns int and would not.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making the certificate failed: ") + what);
}

std::vector<std::uint8_t> pem(const std::function<int(BIO*)>& write) {
  Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
  check(bio && write(bio.get()) == 1, "PEM encoding");
  char* data = nullptr;
  // data points into the BIO's own buffer, so the bytes are copied out before bio frees it.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return {data, data + size};
}

void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// The authority certificate earlier versions made: trusted by development builds, its key could
// have vouched for any host.
bool is_our_old_authority(const std::filesystem::path& cert_path) {
  // A file that can't be opened or parsed counts as not ours, and ensure_certificate then leaves
  // an existing pair in place.
  Owned<BIO, BIO_free_all> bio(BIO_new_file(cert_path.c_str(), "r"));
  if (!bio) return false;
  Owned<X509, X509_free> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) return false;
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, name, sizeof name);
  return std::string(name) == kCommonName && X509_check_ca(cert.get()) != 0;
}

}  // namespace

void ensure_certificate(const std::filesystem::path& dir) {
  const auto cert_path = dir / "cert.pem", key_path = dir / "key.pem";
  if (std::filesystem::exists(cert_path) && std::filesystem::exists(key_path) &&
      !is_our_old_authority(cert_path)) {
    return;
  }
  std::filesystem::create_directories(dir);

  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  Owned<X509, X509_free> cert(X509_new());
  check(cert != nullptr, "certificate");
  // Versions count from 0: 2 means X.509 v3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  std::uint8_t serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // DER puts a zero byte before a first byte of 0x80 or more; clearing the top bit keeps the
  // serial within 16 bytes.
  serial[0] &= 0x7F;
  Owned<BIGNUM, BN_free> serial_bn(BN_bin2bn(serial, sizeof serial, nullptr));
  BN_to_ASN1_INTEGER(serial_bn.get(), X509_get_serialNumber(cert.get()));
  // Valid from an hour ago, which tolerates clients whose clock runs a little behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(kCommonName), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // CA:FALSE also keeps is_our_old_authority from matching this certificate, which bears the same
  // name and would otherwise be made anew on each call.
  add_extension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(cert.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(cert.get(), NID_ext_key_usage, "serverAuth");
  add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_extension(cert.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  const auto key_pem = pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  const auto cert_pem = pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
  const mode_t old_mask = umask(077);  // the key is readable by its owner only
  // The key goes first: if writing the certificate then fails in a new directory, cert.pem is
  // absent and the next call makes both again.
  const auto key_written = write_file_atomically(key_path, key_pem);
  // Restored before check, which may throw and would leave 077 in force for the whole process.
  umask(old_mask);
  check(key_written.ok(), key_written.ok() ? "" : key_written.error().c_str());
  const auto cert_written = write_file_atomically(cert_path, cert_pem);
  check(cert_written.ok(), cert_written.ok() ? "" : cert_written.error().c_str());
}

// The caller owns the returned context and has to free it with SSL_CTX_free.
SSL_CTX* make_tls_context(const std::string& cert_file, const std::string& key_file) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // Renegotiation would let one client make the server redo handshakes at will.
  SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  // SSL_write may report part of the data as written, and a retry may pass a buffer at another
  // address as long as the bytes are the same.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // The last of these tests confirms that the key belongs to the certificate.
  if (SSL_CTX_use_certificate_chain_file(context, cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

}  // namespace korrin::server
