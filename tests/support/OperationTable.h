// The harness of the operation tables. Each operation test file describes
// its operations as rows and runs every row here against a scripted server
// that answers once, so the files hold only what differs: the rows, the
// caller's objects and the checks of what a call sent and filled.
//
// A row is any struct with these members:
//   const char* method;                  the operation ("Connect")
//   std::vector<std::string> arguments;  the request's argument elements, in order
//   std::string members;                 reply members inside the response element
//   std::string multiRefs;               reply elements after it
//   call(BrokerProxy&, Objects&)         makes the call; returns the
//                                        JexResult (reference or pointer)
// Objects holds the caller's objects of one call and is made afresh (after
// the proxy) for every run of a row; NoObjects serves rows that need none.
#ifndef JEX_TESTS_SUPPORT_OPERATIONTABLE_H
#define JEX_TESTS_SUPPORT_OPERATIONTABLE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/RequestChecks.h"
#include "support/ScriptedServer.h"

namespace jextest {

// A result string the server answers with, and the result the call must
// return for it.
struct WireResult {
  const char* wire;
  const JexResult* result;
};

// The Objects of rows whose calls keep their objects to themselves.
struct NoObjects {};

inline const JexResult* resultOf(const JexResult& result) { return &result; }
inline const JexResult* resultOf(const JexResult* result) { return result; }

// One run of a row: the server answers with the row's reply under the
// result string, a new BrokerProxy makes the row's call with fresh Objects,
// the call must return the expected result, and the request must be the
// row's method with the row's arguments in order. Then check(row, objects,
// body) looks at the rest, with the request body.
template <class Objects, class Row, class Check>
void runOperation(const Row& row, const WireResult& result, Check check) {
  ScriptedServer server;
  server.reply(httpOk(replyEnvelope(row.method, row.members, row.multiRefs, result.wire)));
  BrokerProxy proxy(server.url().c_str());
  Objects objects;
  EXPECT_EQ(resultOf(row.call(proxy, objects)), result.result);
  const std::string body = expectOperationRequest(server, row.method, row.arguments);
  check(row, objects, body);
}

// Every row under every result, each run traced as "method / result".
template <class Objects, class Row, class Check>
void runOperationTable(const std::vector<Row>& rows, const std::vector<WireResult>& results, Check check) {
  for (const Row& row : rows) {
    for (const WireResult& result : results) {
      SCOPED_TRACE(std::string(row.method) + " / " + result.wire);
      runOperation<Objects>(row, result, check);
    }
  }
}

}  // namespace jextest

#endif
