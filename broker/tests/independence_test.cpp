// jexbroker is built from none of the library's code: its symbol table names
// no class of the library.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "BrokerProcess.h"
#include "ChildProcess.h"

namespace {

// A library class at global scope: the name not preceded by "::" or by a
// character of an identifier (the broker's own records live in namespace
// jexbroker, so "jexbroker::JobInfo" and "writeJobInfo" are not matches).
// Destructors are read without their "~" (see isLibrarySymbol).
const std::regex& librarySymbol() {
  static const std::regex re(
      "(^|[^:A-Za-z0-9_])(BaseConstruct|JexString|JexInteger|JexBoolean|JexLong|JexDouble|"
      "JexDate|JexList|JexVector|JexResult|SOAP_Message|SOAP_Exception|Fault|HttpClient|"
      "TcpClient|BrokerProxy|ConnectionID|JobID|MessageID|MessageType|ConnectionInfo|Password|"
      "UserInfo|Parameter|ParameterList|JobParameterList|ServiceParameterList|"
      "ParameterConstraints|ParameterType|JobInfo|JobStatus|JobError|NotifyInfo|JobStuff|"
      "JobStuffList|Recipient|MessageInfo|SimpleXML|ServiceInfo|ProviderInfo|Profile|Version|"
      "DOM_Element|DOM_Node|DOM_Document|DOMString)($|[^A-Za-z0-9_])");
  return re;
}

bool isLibrarySymbol(std::string line) {
  for (std::size_t at = line.find("::~"); at != std::string::npos; at = line.find("::~", at)) line.erase(at + 2, 1);
  return std::regex_search(line, librarySymbol());
}

TEST(Independence, TheMatcherFindsLibrarySymbols) {
  for (const char* s :
       {"BaseConstruct::genericEncode(DOM_Element&)", "vtable for JexString", "SOAP_Message::Encode(char*, int, ...)",
        "typeinfo for JobInfo", "foo(DOM_Element const&)", "JobStuff::~JobStuff()"})
    EXPECT_TRUE(isLibrarySymbol(s)) << s;
  for (const char* s :
       {"jexbroker::JobInfo::~JobInfo()", "jexbroker::writeJobInfo(jexbroker::Emitter&)",
        "std::vector<jexbroker::Param> x", "pugi::xml_node::name() const", "jexbroker::JobStuff::~JobStuff()"})
    EXPECT_FALSE(isLibrarySymbol(s)) << s;
}

TEST(Independence, NmListsNoLibrarySymbol) {
  jextest::Launch nm("nm", {"-C", jexbroker::brokerBinary()});
  nm.captureStdout = nm.captureStderr = true;
  const jextest::RunResult run = jextest::runToExit(nm, 60000);
  int lines = 0;
  std::vector<std::string> hits;
  std::istringstream symbols(run.output);
  for (std::string line; std::getline(symbols, line);) {
    ++lines;
    if (isLibrarySymbol(line)) hits.push_back(line);
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(lines, 100) << "nm printed too little to judge";
  for (const auto& h : hits) ADD_FAILURE() << "library symbol in jexbroker: " << h;
}

}  // namespace
