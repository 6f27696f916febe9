/*
 * Checks the last request a ScriptedServer recorded, headers first and then the body's argument
 * names. The checks are non-fatal expectations, so a mismatch still lets the later ones run and
 * the body be returned.
 */
#include "support/RequestChecks.h"

#include <gtest/gtest.h>

namespace jextest {

std::string expectOperationRequest(const ScriptedServer& server, const char* method,
                                   const std::vector<std::string>& arguments) {
  const std::string request = server.lastRequest();
  const std::string body = server.lastBody();
  EXPECT_NE(request.find(std::string("\r\nSOAPMethodName:urn:schemas-zarq-com:jexbroker#") + method + "Request\r\n"),
            std::string::npos);
  EXPECT_NE(request.find("\r\nContent-length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  EXPECT_NE(body.find(std::string("<ns2:") + method + "Request>"), std::string::npos);
  EXPECT_EQ(requestArgumentNames(body), arguments);
  return body;
}

}  // namespace jextest
