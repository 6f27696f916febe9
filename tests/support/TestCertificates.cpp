/*
 * Builds a throwaway certificate authority and four key-and-certificate pairs with OpenSSL, turns
 * them into PEM text, and writes the CA certificate and the good pair to a fresh folder under
 * /tmp. The first call of get() does all this through a function-local static, and later calls
 * hand back the same object. Its destructor, run at normal process exit, deletes the files and
 * then the folder. The steps checked through need() throw std::runtime_error on failure.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace jextest {
namespace {

struct Freer {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* x) const { X509_free(x); }
  void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer>;
using Cert = std::unique_ptr<X509, Freer>;

void need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  need(key != nullptr, "no key");
  return key;
}

// value is in OpenSSL's configuration syntax. For a self-signed certificate issuer is the
// certificate itself. The "hash" form of the key identifier is computed from the public key, so
// that key must be set before this runs.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  need(ext != nullptr, "bad extension");
  // X509_add_ext stores a copy (-1 appends it), so ext still belongs to this function and is freed
  // here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key, named cn, valid from fromDays to toDays (relative
// to now), signed by issuerKey (issuer null: by itself).
Cert makeCertificate(EVP_PKEY* key, const char* cn, const char* altNames, bool ca, long fromDays, long toDays,
                     X509* issuer, EVP_PKEY* issuerKey) {
  // Counts across the whole process, so certificates signed by the same CA get different serial
  // numbers.
  static long serial = 1;
  Cert cert(X509_new());
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Days become seconds: -3 and -1 give -259200 and -86400, a validity that ended a day ago, while
  // -1 and 30 cover the present.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromDays * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), toDays * 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // A self-signed certificate reuses its own subject as issuer, so the CN entry has to be in place
  // by now.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert.get();
  addExtension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (ca) addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (altNames) addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  // Signing comes last because the signature covers the fields and extensions set above. X509_sign
  // returns the signature's length, or 0 on failure.
  need(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "cannot sign");
  return cert;
}

std::string pemOf(X509* cert) {
  std::unique_ptr<BIO, Freer> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // data points into the BIO's own memory, so the text is copied into the string before bio is
  // freed.
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, Freer> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open leaves the stream in a failed state too, so this one check covers both opening
  // and writing.
  need(static_cast<bool>(out), "cannot write a file");
}

TestCertificates make() {
  TestCertificates t;
  Key caKey = newKey();
  Cert ca = makeCertificate(caKey.get(), "Jex test CA", nullptr, true, -1, 30, nullptr, nullptr);
  t.caPem = pemOf(ca.get());
  // Each call makes a new key and has the CA sign for it, so ca and caKey must outlive the calls.
  auto signedPair = [&](const char* cn, const char* names, long from, long to) {
    Key key = newKey();
    Cert cert = makeCertificate(key.get(), cn, names, false, from, to, ca.get(), caKey.get());
    return KeyAndCertificate{pemOf(cert.get()), pemOf(key.get())};
  };
  t.good = signedPair("localhost", "DNS:localhost,IP:127.0.0.1,IP:::1", -1, 30);
  t.wrongName = signedPair("other.example", "DNS:other.example", -1, 30);
  t.expired = signedPair("localhost", "DNS:localhost,IP:127.0.0.1", -3, -1);
  Key selfKey = newKey();
  Cert self =
      makeCertificate(selfKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", false, -1, 30, nullptr, nullptr);
  t.selfSigned = {pemOf(self.get()), pemOf(selfKey.get())};

  // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
  // literal.
  char folder[] = "/tmp/jextls.XXXXXX";
  need(mkdtemp(folder) != nullptr, "no temporary folder");
  t.caFile = std::string(folder) + "/ca.pem";
  writeText(t.caFile, t.caPem);
  t.goodCertificateFile = std::string(folder) + "/good-cert.pem";
  t.goodKeyFile = std::string(folder) + "/good-key.pem";
  writeText(t.goodCertificateFile, t.good.certificatePem);
  writeText(t.goodKeyFile, t.good.keyPem);
  return t;
}

// Removes the CA file and its folder when the test process ends.
struct MadeCertificates {
  TestCertificates certificates = make();
  ~MadeCertificates() {
    // rmdir removes nothing but an empty folder, so every file that make() writes there has to be
    // deleted first.
    std::remove(certificates.caFile.c_str());
    std::remove(certificates.goodCertificateFile.c_str());
    std::remove(certificates.goodKeyFile.c_str());
    ::rmdir(certificates.caFile.substr(0, certificates.caFile.rfind('/')).c_str());
  }
};

}  // namespace

const TestCertificates& TestCertificates::get() {
  // Initialised once even when threads race for it. If make() throws, nothing is kept and the next
  // call tries again.
  static const MadeCertificates made;
  return made.certificates;
}

void TestCertificates::writeFiles(const KeyAndCertificate& pair, const std::string& folder) {
  writeText(folder + "/cert.pem", pair.certificatePem);
  writeText(folder + "/key.pem", pair.keyPem);
}

}  // namespace jextest
