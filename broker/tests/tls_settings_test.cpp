// The broker's TLS settings as the OpenSSL command-line client (and sslscan,
// when installed) sees them: TLS 1.2 with ECDHE and AEAD suites only, TLS
// 1.3, the server's cipher order. An RSA certificate, so that suites with
// plain RSA key exchange could be offered at all.
#include <gtest/gtest.h>

#include <sstream>

#include "BrokerTest.h"
#include "ChildProcess.h"

using namespace jexbroker;

namespace {

// Writes a throwaway self-signed key pair into the directory; true only when openssl exits with 0.
// "-nodes" leaves the key without a passphrase, so it can be loaded unattended.
bool makeRsaCertificate(const TempDir& dir) {
  jextest::Launch openssl("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                      "/CN=localhost", "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem")});
  openssl.stdoutFile = openssl.stderrFile = "/dev/null";
  return jextest::runToExit(openssl, 60000).status == 0;
}

// The protocol and suite "openssl s_client" agrees on with these client
// options, or "" when the handshake fails.
std::string negotiated(int port, const std::string& options) {
  // The options are pasted in unquoted, so the shell splits one string into several arguments. The
  // empty stdin ends the client after the handshake, and "2>&1" is needed because "-brief" reports
  // on stderr while only stdout is captured.
  jextest::Launch sh("sh", {"-c", "exec openssl s_client -brief -connect 127.0.0.1:" + std::to_string(port) + " " +
                                      options + " </dev/null 2>&1"});
  sh.captureStdout = true;
  jextest::RunResult r = jextest::runToExit(sh, 20000);
  std::istringstream in(r.output);
  std::string line, protocol, suite;
  while (std::getline(in, line)) {
    // rfind at position 0 is a starts-with test; 18 and 13 below are the lengths of the two
    // prefixes.
    if (line.rfind("Protocol version: ", 0) == 0) protocol = line.substr(18);
    if (line.rfind("Ciphersuite: ", 0) == 0) suite = line.substr(13);
  }
  return r.status == 0 && !suite.empty() ? protocol + " " + suite : "";
}

// "command -v" is a shell builtin, hence the sh around it; its exit status is the answer.
bool installed(const std::string& program) {
  jextest::Launch sh("sh", {"-c", "command -v " + program + " >/dev/null"});
  return jextest::runToExit(sh).status == 0;
}

class TlsSettings : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences an empty
    // broker.
    ASSERT_TRUE(makeRsaCertificate(dir));
    BrokerConfig config;
    config.extraArgs = {"--tls-cert", dir.file("cert.pem"), "--tls-key", dir.file("key.pem")};
    broker.emplace(dir, config);
    ASSERT_TRUE(broker->started());
  }
  // Declared before the broker, so it is destroyed after it and the certificate files outlast the
  // process that was given them.
  TempDir dir;
  std::optional<BrokerProcess> broker;
};

TEST_F(TlsSettings, OnlyForwardSecretAeadSuitesInTheServersOrder) {
  const int port = broker->port();
  // Refused: plain RSA key exchange, CBC with or without ECDHE, finite-field DHE, old protocols.
  for (const char* refused : {"-tls1_2 -cipher AES128-GCM-SHA256", "-tls1_2 -cipher AES256-SHA256",
                              "-tls1_2 -cipher ECDHE-RSA-AES128-SHA", "-tls1_2 -cipher ECDHE-RSA-AES256-SHA384",
                              "-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", "-tls1_1 -cipher ALL@SECLEVEL=0"})
    EXPECT_EQ(negotiated(port, refused), "") << refused;
  // Offered alone, ChaCha20 is agreed on, so the AES-128 results below come from preference and
  // not from a lack of other suites.
  EXPECT_EQ(negotiated(port, "-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305"), "TLSv1.2 ECDHE-RSA-CHACHA20-POLY1305");
  EXPECT_EQ(negotiated(port, "-tls1_3"), "TLSv1.3 TLS_AES_128_GCM_SHA256");
  // The server's order wins over the client's.
  EXPECT_EQ(negotiated(port, "-tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256"),
            "TLSv1.2 ECDHE-RSA-AES128-GCM-SHA256");
  // "-cipher" governs suites up to TLS 1.2 only; the TLS 1.3 list needs "-ciphersuites".
  EXPECT_EQ(negotiated(port, "-tls1_3 -ciphersuites TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256"),
            "TLSv1.3 TLS_AES_128_GCM_SHA256");
}

TEST_F(TlsSettings, SslscanFindsNothingToFlag) {
  if (!installed("sslscan")) GTEST_SKIP() << "sslscan is not installed";
  jextest::Launch scan("sslscan", {"--no-colour", "--no-heartbleed", "127.0.0.1:" + std::to_string(broker->port())});
  scan.captureStdout = true;
  jextest::RunResult r = jextest::runToExit(scan, 120000);
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream in(r.output);
  std::string line;
  int accepted = 0;
  while (std::getline(in, line)) {
    for (const char* old : {"SSLv2 ", "SSLv3 ", "TLSv1.0 ", "TLSv1.1 "}) {
      if (line.rfind(old, 0) == 0) {
        EXPECT_NE(line.find("disabled"), std::string::npos) << line;
      }
    }
    // Only suite lines go further, such as "Accepted TLSv1.2 128 bits
    // ECDHE-RSA-AES128-GCM-SHA256", which splits into the five words read below.
    if (line.rfind("Preferred ", 0) != 0 && line.rfind("Accepted ", 0) != 0) continue;
    ++accepted;
    std::istringstream f(line);
    std::string kind, protocol, bits, unit, suite;
    f >> kind >> protocol >> bits >> unit >> suite;
    if (protocol == "TLSv1.3") {
      // TLS 1.3 suite names do not mention the key exchange, so the ECDHE check below cannot apply
      // to them.
      EXPECT_EQ(suite.rfind("TLS_", 0), 0u) << line;
      continue;
    }
    EXPECT_EQ(protocol, "TLSv1.2") << line;
    EXPECT_EQ(suite.rfind("ECDHE-", 0), 0u) << "no forward secrecy: " << line;
    EXPECT_TRUE(suite.find("-GCM-") != std::string::npos || suite.find("CHACHA20-POLY1305") != std::string::npos)
        << "not an AEAD suite: " << line;
  }
  // Without this, output in which no suite line was recognised would pass, as the checks in the
  // loop would not have run.
  EXPECT_GT(accepted, 0) << r.output;
  for (const char* flagged : {"Insecure session renegotiation", "Compression enabled", "vulnerable"})
    EXPECT_EQ(r.output.find(flagged), std::string::npos) << r.output;
}

}  // namespace
