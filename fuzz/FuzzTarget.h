// The shape every fuzz target shares.
//
// Each target source defines fuzzOne, which runs one input through the code
// under test and returns 0. The same source is linked twice: into a libFuzzer
// binary (LibFuzzerMain.cpp, fuzz build only) and into a plain replay program
// (ReplayMain.cpp) that the normal test suite runs over the target's seed
// corpus, so the seeds keep passing through the code as it changes.
//
// A target ends the process (abort) on what it finds wrong beyond crashes
// and sanitizer reports: an exception of a kind the code under test never
// raises, process-wide state left raised after an input, or a result that
// breaks the code's own contract. The reply-facing code raises only the
// exceptions that guarded() below accepts.
#ifndef JEX_FUZZ_FUZZTARGET_H
#define JEX_FUZZ_FUZZTARGET_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "jex/dom/DOM_DOMException.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/value/JexList.h"

int fuzzOne(const std::uint8_t* data, std::size_t size);

namespace jexfuzz {

// A new OUT vector for the span of a scope; its entries are freed on every
// exit under the class name freedAs, as a caller frees a list call's output.
class OwnedOut {
 public:
  explicit OwnedOut(const char* freedAs) : fEntries(JexList::getNewOUTVector()), fFreedAs(freedAs) {}
  ~OwnedOut() { JexList::deleteOUTVector(fEntries, fFreedAs); }
  OwnedOut(const OwnedOut&) = delete;
  OwnedOut& operator=(const OwnedOut&) = delete;
  std::vector<BaseConstruct*>* get() const { return fEntries; }

 private:
  std::vector<BaseConstruct*>* fEntries;
  const char* fFreedAs;
};

// Ends the process with a message: a finding that is no crash by itself.
[[noreturn]] void fail(const char* what, const std::string& detail = std::string());

// Runs work, accepting the exceptions that reply-facing code raises by
// contract (the transport and parsing exceptions, DOM exceptions, the XML
// parser's refusals, among them a DOCTYPE and too deep a nesting). Any other
// exception leaves it and ends the input as a crash.
template <class F>
void guarded(F&& work) {
  try {
    work();
  } catch (const SOAP_Exception&) {
  } catch (const DOM_DOMException&) {
  } catch (const jex::detail::XmlParseError&) {
  }
}

// The process-wide state of the value model (recursion count, in-vector
// flag) is back at rest; fail() otherwise.
void checkStateAtRest(const char* where);

// Runs work under guarded() and then checks the state at rest.
template <class F>
void runInput(const char* where, F&& work) {
  guarded(work);
  checkStateAtRest(where);
}

}  // namespace jexfuzz

#endif
