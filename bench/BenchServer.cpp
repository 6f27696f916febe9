/*
 * Builds a fixed SOAP reply once and puts it, with a thread count and optional TLS key pair, into
 * the options for a local server.
 */
#include "BenchServer.h"

#include "support/TestCertificates.h"

namespace jexbench {

const std::string& heartbeatReply() {
  static const std::string reply = [] {
    // The result is not inline: jexresult points by href "#sid1" to the element with id "sid1", so
    // the two must match.
    const std::string body =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
        "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
        "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:HeartbeatResponse>"
        "<jexresult s:href=\"#sid1\"/></ns2:HeartbeatResponse><ns2:JexResult s:id=\"sid1\">"
        "<resultString>NOERR</resultString></ns2:JexResult></s:Body></s:Envelope>\n";
    return jextest::httpOk(body);
  }();
  return reply;
}

jextest::ServerOptions heartbeatServerOptions(int threads, bool tls) {
  jextest::ServerOptions options;
  if (tls) {
    const jextest::KeyAndCertificate& pair = jextest::TestCertificates::get().good;
    options = jextest::tlsOptions(pair.certificatePem, pair.keyPem);
  }
  // Set after the TLS branch, whose assignment replaces the whole options object and would discard
  // earlier settings.
  options.defaultReply = heartbeatReply();
  options.threads = threads;
  options.keepFirstRequestOnly = true;
  options.clientClosesFirst = true;
  return options;
}

}  // namespace jexbench
