// Checks of the request an operation sent, shared by the operation tables.
#ifndef JEX_TESTS_SUPPORT_REQUESTCHECKS_H
#define JEX_TESTS_SUPPORT_REQUESTCHECKS_H

#include <string>
#include <vector>

#include "support/ScriptedServer.h"

namespace jextest {

// Expects the last request the server received to be method's SOAP request
// (its SOAPMethodName header line, a Content-length of its body and its
// request element) carrying exactly the
// argument elements given, in order; returns the request body.
std::string expectOperationRequest(const ScriptedServer& server, const char* method,
                                   const std::vector<std::string>& arguments);

}  // namespace jextest

#endif
