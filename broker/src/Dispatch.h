// From a request body to a reply: envelope, method lookup, the operation with
// its transaction, and the error replies (SOAP faults with HTTP 500, null or
// empty out-values for error results).
#pragma once

#include <string>
#include <string_view>

#include "Call.h"

namespace jexbroker {

struct Outcome {
  int status = 200;
  std::string body;
  std::string method = "-";  // for the log line
  std::string result = "-";  // the wire string, "FAULT" for a fault
};

// soapMethodName: the SOAPMethodName header value, or null when absent.
Outcome handleRequest(BrokerEnv& env, std::string_view body, const std::string* soapMethodName,
                      const std::string& peerIp);

}  // namespace jexbroker
