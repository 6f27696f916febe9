// Entries of a list that refer to multi-reference elements ("s:href"): inside
// a list body the references are found through an index of the document;
// the result must be the walk's: the first element in document order with
// the type name and the id, and no match for another type or a missing id.
#include <gtest/gtest.h>

#include "jex/JexClientLib.h"
#include "support/XmlFixture.h"

using namespace jextest;

class ListReferences : public XmlTest {};

namespace {

std::string entry(const std::string& attributes, const std::string& inner = "") {
  return "<com.zarq.jex.utils.JobID " + attributes + ">" + inner + "</com.zarq.jex.utils.JobID>";
}

// The JobID entries of a list document, decoded as a list call decodes its
// output from the document's CDATA member; freed when the owner goes.
struct DecodedJobIDs {
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  explicit DecodedJobIDs(const std::string& document) {
    SOAP_Message m;
    m.genericDecode(DOMString(("<r><m><![CDATA[" + document + "]]></m></r>").c_str()));
    JexVector list(out);
    list.setTagName("JobID");
    list.setClassName("JobID");
    list.decode(m.GetDOM_Document().getFirstElementByTagName("m"));
  }
  ~DecodedJobIDs() { JexList::deleteOUTVector(out, "JobID"); }
  DecodedJobIDs(const DecodedJobIDs&) = delete;
  DecodedJobIDs& operator=(const DecodedJobIDs&) = delete;
};

}  // namespace

TEST_F(ListReferences, EntriesResolveLikeTheDocumentWalk) {
  const std::string entries = entry("s:href='#sid1'") +                     // the first of two elements with id sid1
                              entry("s:href='x#sid2'") +                    // the part from "sid" on counts
                              entry("s:href='#sid3'", "<iID>own</iID>") +   // only another type carries sid3: kept
                              entry("s:href='#sid9'", "<iID>kept</iID>") +  // no such id: kept
                              entry("s:href='#nothing'", "<iID>plain</iID>") +
                              "<ns2:JobID s:id='sid1'><iID>first</iID></ns2:JobID>"
                              "<ns2:JobID s:id='sid1'><iID>second</iID></ns2:JobID>"
                              "<ns2:JobID s:id='sid2'><iID>two</iID></ns2:JobID>"
                              "<ns2:MessageID s:id='sid3'><iID>wrong type</iID></ns2:MessageID>";
  const std::string document =
      "<?xml version='1.0'?><com.zarq.jex.utils.JobIDList xmlns:s='s' xmlns:ns2='n'><iList>"
      "<vectorOfcom.zarq.jex.utils.JobID>" +
      entries +
      "</vectorOfcom.zarq.jex.utils.JobID></iList>"
      "</com.zarq.jex.utils.JobIDList>";
  DecodedJobIDs decoded(document);
  std::vector<BaseConstruct*>* out = decoded.out;

  const char* expected[] = {"first", "two", "own", "kept", "plain"};
  ASSERT_EQ(out->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_STREQ(static_cast<JobID*>((*out)[i])->getID(), expected[i]) << i;
}

// Two documents with the same ids: each reference resolves in its own
// document, whichever was read first.
TEST_F(ListReferences, ReferencesResolveInTheirOwnDocument) {
  SOAP_Message outer, inner;
  outer.genericDecode(
      DOMString("<r xmlns:s='s' xmlns:ns2='n'><a s:href='#sid1'/><ns2:JobID s:id='sid1'>"
                "<iID>outer</iID></ns2:JobID></r>"));
  inner.genericDecode(
      DOMString("<r xmlns:s='s' xmlns:ns2='n'><a s:href='#sid1'/><ns2:JobID s:id='sid1'>"
                "<iID>inner</iID></ns2:JobID></r>"));
  JobID fromInner, fromOuter;
  fromInner.decode(inner.GetDOM_Document().getFirstElementByTagName("a"));
  fromOuter.decode(outer.GetDOM_Document().getFirstElementByTagName("a"));
  EXPECT_STREQ(fromInner.getID(), "inner");
  EXPECT_STREQ(fromOuter.getID(), "outer");
  JobID again;
  again.decode(outer.GetDOM_Document().getFirstElementByTagName("a"));
  EXPECT_STREQ(again.getID(), "outer");
}

// Entries nested in one another: each entry's member is its first
// descendant of that name, however deep, as the plain walk finds it, also
// once the searches have grown long enough to go through the document's
// order (each level carries thirty other elements, so the outer searches
// pass that length).
TEST_F(ListReferences, NestedEntriesReadTheirFirstDescendantMember) {
  constexpr int kEntries = 250;  // within the parser's nesting limit
  std::string entries;
  for (int i = 0; i < kEntries; ++i) {
    entries += "<com.zarq.jex.utils.JobID>";
    for (int f = 0; f < 30; ++f) entries += "<f/>";
    if (i % 70 == 0) entries += "<other><iID>deep" + std::to_string(i) + "</iID></other>";
    if (i % 100 == 99) entries += "<iID>own" + std::to_string(i) + "</iID>";
  }
  for (int i = 0; i < kEntries; ++i) entries += "</com.zarq.jex.utils.JobID>";
  const std::string document = "<com.zarq.jex.utils.JobIDList><iList><vectorOfcom.zarq.jex.utils.JobID>" + entries +
                               "</vectorOfcom.zarq.jex.utils.JobID></iList></com.zarq.jex.utils.JobIDList>";
  DecodedJobIDs decoded(document);
  std::vector<BaseConstruct*>* out = decoded.out;
  ASSERT_EQ(out->size(), static_cast<std::size_t>(kEntries));

  SOAP_Message plain;
  plain.genericDecode(DOMString(document.c_str()));
  const std::vector<DOM_Element> elements =
      plain.GetDOM_Document().getElementsByTagName(DOMString("com.zarq.jex.utils.JobID"));
  ASSERT_EQ(elements.size(), static_cast<std::size_t>(kEntries));
  int mismatches = 0;
  for (int i = 0; i < kEntries; ++i) {
    const JobID& id = *static_cast<JobID*>((*out)[static_cast<std::size_t>(i)]);
    DOM_Element expected = elements[static_cast<std::size_t>(i)].getFirstElementByTagName(DOMString("iID"));
    const std::string want = expected.isNull() ? "" : expected.getFirstChild().getNodeValue().transcode();
    if (expected.isNull() != id.getID().isNull() || want != static_cast<const char*>(id.getID())) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_STREQ(static_cast<JobID*>((*out)[0])->getID(), "deep0");
  EXPECT_STREQ(static_cast<JobID*>((*out)[141])->getID(), "own199");
  EXPECT_TRUE(static_cast<JobID*>((*out)[211])->getID().isNull());
}
