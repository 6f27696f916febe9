// Fuzz target: the one pass over list documents against the parser.
//
// The input (UTF-8 bytes) is the text of the CDATA section of a reply
// member. For every element class name of the list-entry table the member
// is decoded twice, with the one pass allowed and through the parser alone;
// both must give the same entries, member for member as the library writes
// them again, or both raise (the pass must take nothing the parser refuses
// or reads otherwise).
#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/value/internal/ListEntries.h"
#include "support/ListPaths.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  jexfuzz::runInput("list paths", [&] {
    const DOM_Element member = jextest::listMember(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& names : jex::detail::listEntryClasses()) {
      const jextest::ListOutcome passed = jextest::decodeListMember(member, names.createdAs, true);
      const jextest::ListOutcome parsed = jextest::decodeListMember(member, names.createdAs, false);
      if (passed.streamed && parsed.raised)
        jexfuzz::fail("the one pass took a list the parser refuses", std::string(names.createdAs) + ": " + parsed.error);
      if (!passed.sameResult(parsed))
        jexfuzz::fail("the one pass read a list otherwise than the parser",
                      std::string(names.createdAs) + "\npass:   " + passed.written + "\nparser: " + parsed.written);
      jexfuzz::checkStateAtRest(names.createdAs);
    }
  });
  return 0;
}
