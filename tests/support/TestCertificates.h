// Certificates made at test time (OpenSSL, P-256 keys): a test CA and the
// server certificates the TLS tests need, all in PEM. Made once per test
// process; the CA certificate and the good certificate with its key are
// also written to files (removed when the process ends).
#ifndef JEX_TESTS_SUPPORT_TESTCERTIFICATES_H
#define JEX_TESTS_SUPPORT_TESTCERTIFICATES_H

#include <string>

namespace jextest {

struct KeyAndCertificate {
  std::string certificatePem;
  std::string keyPem;
};

struct TestCertificates {
  std::string caPem;
  std::string caFile;               // the CA certificate's file
  std::string goodCertificateFile;  // `good` in files, for a server that reads files
  std::string goodKeyFile;
  KeyAndCertificate good;        // signed by the CA for localhost, 127.0.0.1 and ::1
  KeyAndCertificate wrongName;   // signed by the CA for other.example only
  KeyAndCertificate expired;     // signed by the CA for localhost and 127.0.0.1, expired yesterday
  KeyAndCertificate selfSigned;  // for localhost and 127.0.0.1, signed by itself

  static const TestCertificates& get();
  // Writes a certificate and its key to files of a folder (cert.pem,
  // key.pem there), for a server that reads files.
  static void writeFiles(const KeyAndCertificate& pair, const std::string& folder);
};

}  // namespace jextest

#endif
