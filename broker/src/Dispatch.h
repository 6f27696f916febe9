// From a request body to a reply: envelope, method lookup, the operation with
// its transaction, and the error replies (SOAP faults with HTTP 500, null or
// empty out-values for error results).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Call.h"

namespace jexbroker {

struct Outcome {
  int status = 200;
  std::string body;
  std::string method = "-";  // for the log line
  std::string result = "-";  // the wire string, "FAULT" for a fault
  std::int64_t holdMs = 0;   // the reply waits this long before it is sent (login throttle)
  std::int64_t deferMs = 0;  // no reply: run the request again after this long
  bool unchecked = false;    // refused by the throttle without a password check
};

// A request read as far as its operation, so that the caller can choose
// where it runs: password checks are slow on purpose and go to a queue of
// their own.
struct Parsed {
  std::optional<Outcome> done;             // the reply when the request ends here (a fault, an unknown method)
  std::shared_ptr<const Request> request;  // otherwise the request, for runRequest
  bool checksPassword = false;             // Connect, ChangePassword, AddUser
};

// soapMethodName: the SOAPMethodName header value, or null when absent. The
// request may point into body, which must outlive it.
Parsed parseRequest(std::string_view body, const std::string* soapMethodName);

// Runs a parsed request (done not set). deferredOnce: the request comes back
// after a deferMs it was given, and runs now whatever its address's lock.
Outcome runRequest(BrokerEnv& env, const Parsed& parsed, const std::string& peerIp, bool deferredOnce = false);

// parseRequest and runRequest in one.
// soapMethodName: the SOAPMethodName header value, or null when absent.
// deferredOnce: the request comes back after a deferMs it was given, and
// runs now whatever its address's lock.
Outcome handleRequest(BrokerEnv& env, std::string_view body, const std::string* soapMethodName,
                      const std::string& peerIp, bool deferredOnce = false);

}  // namespace jexbroker
