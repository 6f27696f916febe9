/*
 * Builds the SOAP replies that the decode benchmarks read, and decodes them in three ways: into
 * the library's record classes, into jex::JobInfo values, and by a plain pugixml parse. Samples
 * become records in sampleRecords, listDocument encodes these as a list document, and listEnvelope
 * wraps that as CDATA in a reply. The checks compare decoded entries with the same cached records,
 * so writer and checker agree on entry i being record i % kJobSamples. A ListEntryKind ties a
 * class to its names, its reply builder and its check.
 */
#include "ListReplies.h"

#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "JobSamples.h"
#include "jex/JexClientLib.h"
#include "jex/client/internal/Convert.h"
#include "jex/client/internal/FastLists.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/port/internal/CodePage.h"
#include "jex/soap/internal/Reply.h"
#include "jex/value/internal/ListEntries.h"
#include "jex/value/internal/ListFrame.h"
#include "jex/value/internal/ValueSupport.h"

namespace jexbench {
namespace {

// Leaves Body and Envelope open; kEnvelopeEnd closes them, so each reply must end with it.
constexpr const char* kEnvelopeStart =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
    "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body>";
// The target of the jexresult reference "#sid1" in the replies built below, so it has to be in the
// same envelope, and its id must not be used there again.
constexpr const char* kResult = "<ns2:JexResult s:id=\"sid1\"><resultString>NOERR</resultString></ns2:JexResult>";
constexpr const char* kEnvelopeEnd = "</s:Body></s:Envelope>\n";

// The reply of a list operation whose list member holds the document as its
// CDATA section.
std::string listEnvelope(const char* method, const char* member, const std::string& cdata) {
  // The document goes in unescaped, so it must not contain the sequence that ends a CDATA section.
  // The envelope's parser sees it as plain text, and its entries appear only when that text is
  // parsed as a document of its own.
  return std::string(kEnvelopeStart) + "<ns2:" + method + "Response><" + member + "><![CDATA[" + cdata + "]]></" +
         member + "><jexresult s:href=\"#sid1\"/></ns2:" + method + "Response>" + kResult + kEnvelopeEnd;
}

JexString text(const std::string& s) { return JexString(s.c_str()); }

JexDate dateOf(const std::string& s) {
  JexDate d;
  d.setDate(text(s));
  return d;
}

// The record of one sample, per class.
void fillSample(JobID& id, const JobSample& s) { id.setID(text(s.id)); }

// sampleRecords picks the overload by record type, so another entry class needs its own
// fillSample. A member left out here would be missing from both the reply and the expected record,
// and the checks would not notice.
void fillSample(JobInfo& job, const JobSample& s) {
  job.setID(JobID(text(s.id)));
  job.setBatchID(JobID(text(s.batchID)));
  job.setService(text(s.service));
  job.setPriority(s.priority);
  job.setState(s.state);
  job.setProvider(text(s.provider));
  job.setPreferredProvider(text(s.preferredProvider));
  job.setConsumer(text(s.consumer));
  job.setUser(text(s.user));
  job.setName(text(s.name));
  job.setIgnoreResults(s.ignoreResults);
  job.setStartTime(dateOf(s.startTime));
  job.setSubmitTime(dateOf(s.submitTime));
  job.setStateTime(dateOf(s.stateTime));
  job.setCompleteTime(dateOf(s.completeTime));
  JobStatus status(s.totalItems, text(s.statusName), text(s.statusDetail));
  status.setPercentDone(s.percentDone);
  status.setMillisecondsLeft(s.millisecondsLeft);
  status.setItemsDone(s.itemsDone);
  job.setJobStatus(status);
  job.setJobError(JobError(text(s.errorDescription), s.errorSeverity));
  NotifyInfo notify;
  notify.setAddress(text(s.notifyAddress));
  notify.setPort(s.notifyPort);
  notify.setType(s.notifyType);
  notify.setNotifyOnErrors(s.notifyErrors);
  notify.setNotifyOnCompletion(s.notifyComplete);
  job.setNotify(notify);
}

// The records of the samples, made once per class; entry i of a list is
// record i % kJobSamples.
template <class T>
const std::vector<T>& sampleRecords() {
  // Each T has its own static vector. It serves as the expected result of the checks, so it must
  // not be modified.
  static const std::vector<T> records = [] {
    std::vector<T> v(kJobSamples);
    for (int i = 0; i < kJobSamples; ++i) fillSample(v[static_cast<std::size_t>(i)], jobSample(i));
    return v;
  }();
  return records;
}

// The list document holding n entries, written in place under
// "com.zarq.jex.utils.{class}List" as a broker writes it, with the entry
// class as tag name (what a list operation gives its vector).
template <class T>
std::string listDocument(const char* className, int n) {
  std::vector<T> records = sampleRecords<T>();  // encode names the members: a copy of our own
  std::vector<BaseConstruct*> entries;
  entries.reserve(static_cast<std::size_t>(n));
  // Entries past the 64th point at the same records again: entry 64 is records[0]. A list of
  // 100,000 thus needs only 64 records, and records must live until the encoding is done.
  for (int i = 0; i < n; ++i) entries.push_back(&records[static_cast<std::size_t>(i % kJobSamples)]);
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element root =
      doc.createElement(DOMString((std::string(jex::detail::kPackagePrefix) + className + "List").c_str()));
  doc.appendChild(root);
  JexList list(&entries);
  list.setTagName("iList");
  list.setClassName(JexString(className));
  {
    // The braces end this scope as soon as the list is encoded, before the document is turned into
    // text.
    jex::detail::InVectorScope inVector;
    list.encode(root);
  }
  // The text is built in the local code page although its declaration already names UTF-8; the
  // conversion on return makes the declaration true.
  std::string local = "<?xml version='1.0' encoding='UTF-8'?>";
  jex::detail::writeNode(local, root);
  return jex::detail::localToUtf8(local.data(), local.size());
}

template <class T>
ListReply listReply(const ListEntryKind& kind, int n) {
  ListReply reply;
  // Kept beside the envelope so that the inner document can also be parsed on its own.
  reply.cdata = listDocument<T>(kind.className, n);
  reply.body = listEnvelope(kind.method, kind.member, reply.cdata);
  return reply;
}

// The entries as the call hands them to its caller, freed as the caller
// frees them.
struct DecodedList {
  std::vector<BaseConstruct*>* entries = JexList::getNewOUTVector();
  const char* freedAs = "";
  explicit DecodedList(const char* className) {
    // The name a class is created under and the name it is freed under are separate entries in the
    // library's table, so the name for the destructor is looked up by the first.
    for (const auto& names : jex::detail::listEntryClasses())
      if (std::strcmp(names.createdAs, className) == 0) freedAs = names.freedAs;
  }
  // Runs on every way out of the functions that use a DecodedList, so the entries are freed after
  // a failed check too.
  ~DecodedList() { JexList::deleteOUTVector(entries, freedAs); }
  // A copy would hold the same vector, and both destructors would free it.
  DecodedList(const DecodedList&) = delete;
  DecodedList& operator=(const DecodedList&) = delete;
};

// The steps of a list call after the HTTP exchange: the reply parsed,
// checked for a fault, the list decoded into a vector of new entries (handed
// to the caller only once read whole), the result read, the message
// released.
bool decodeInto(const std::string& body, const ListEntryKind& kind, DecodedList& out) {
  auto message = std::make_unique<SOAP_Message>();
  message->Encode(kind.method, 0);  // names the response element
  // body is reused for each iteration, so it is copied and the copy moved in. Every timed decode
  // therefore includes one copy of the reply.
  std::string received = body;      // the bytes the HTTP exchange hands over, taken by the reply's document
  jex::detail::decodeReplyBytes(*message, std::move(received));
  if (message->bCheckFault()) return false;
  // A fault returns before this point and leaves out as it was made. Only pointers are gathered
  // here; after the assignment below, out frees the entries.
  std::vector<BaseConstruct*> entries;
  JexVector list(&entries);
  list.setTagName(kind.itemTag);
  list.setClassName(kind.className);
  message->decode(kind.member, &list);
  *out.entries = entries;
  const JexResult& result = message->GetJexResult();
  message.reset();
  // Success is recognised by identity: the result must be the errNone object itself. The message
  // is already released here, so only the address is used and nothing is read through the
  // reference.
  return &result == &JexResult::errNone;
}

template <class T>
bool checkList(const ListEntryKind& kind, const std::string& body, int n) {
  DecodedList out(kind.className);
  // The size is checked first, so the loop below can index up to n without going past the end.
  if (!decodeInto(body, kind, out) || out.entries->size() != static_cast<std::size_t>(n)) return false;
  const std::vector<T>& records = sampleRecords<T>();
  for (int i = 0; i < n; ++i) {
    // The cast is unchecked: T must be the class that kind.className names. The wrappers below
    // keep the two together.
    const T* entry = static_cast<const T*>((*out.entries)[static_cast<std::size_t>(i)]);
    if (entry == nullptr || !(*entry == records[static_cast<std::size_t>(i % kJobSamples)])) return false;
  }
  return true;
}

// Declared ahead because the table below needs their addresses, while their definitions refer back
// to rows of the table.
ListReply jobIdListReply(int n);
ListReply jobInfoListReply(int n);
bool checkJobIdList(const std::string& body, int n);
bool checkJobInfoList(const std::string& body, int n);
bool checkReferenceList(const std::string& body, int n);

}  // namespace

// One row per entry class: the operation whose reply it is, as the proxy
// names its member and entries.
const ListEntryKind kListEntryKinds[] = {
    {"JobID", "ListJobs", "JobIDsAsString", "JobID", jobIdListReply, checkJobIdList},
    {"JobInfo", "ListJobsInfo", "JobInfosAsString", "JobInfo", jobInfoListReply, checkJobInfoList},
};
const int kListEntryKindCount = sizeof kListEntryKinds / sizeof kListEntryKinds[0];

// The comparison is exact, and an unknown name gives null. The pointer refers to a row of the
// static table, so it need not be freed.
const ListEntryKind* findListEntryKind(const char* className) {
  for (const ListEntryKind& k : kListEntryKinds)
    if (std::strcmp(k.className, className) == 0) return &k;
  return nullptr;
}

namespace {

// The indices here and in the next three functions depend on the order of the rows in
// kListEntryKinds; moving a row means changing them too.
ListReply jobIdListReply(int n) { return listReply<JobID>(kListEntryKinds[0], n); }
ListReply jobInfoListReply(int n) { return listReply<JobInfo>(kListEntryKinds[1], n); }
bool checkJobIdList(const std::string& body, int n) { return checkList<JobID>(kListEntryKinds[0], body, n); }
bool checkJobInfoList(const std::string& body, int n) { return checkList<JobInfo>(kListEntryKinds[1], body, n); }

// The entries of the reference list hold "job-{100000 + i}" (from 1).
bool checkReferenceList(const std::string& body, int n) {
  DecodedList out("JobID");
  if (!decodeInto(body, referenceListKind(), out) || out.entries->size() != static_cast<std::size_t>(n)) return false;
  for (int i = 0; i < n; ++i) {
    const JobID* entry = static_cast<const JobID*>((*out.entries)[static_cast<std::size_t>(i)]);
    // This loop counts from 0 and the one in referenceListReply from 1, so entry 0 must be
    // "job-100001".
    if (entry == nullptr || !(*entry == JobID(text("job-" + std::to_string(100001 + i))))) return false;
  }
  return true;
}

}  // namespace

const ListEntryKind& referenceListKind() {
  // Not a row of kListEntryKinds, so loops over the table pass it by and a search for "JobID"
  // finds the list written in place. As a local static it can name referenceListReply, which in
  // turn calls this function.
  static const ListEntryKind kind{"JobID", "ListJobs",         "JobIDsAsString",
                                  "JobID", referenceListReply, checkReferenceList};
  return kind;
}

ListReply referenceListReply(int n) {
  std::string entries;
  std::string targets;
  for (int i = 1; i <= n; ++i) {
    // For i = 1 the entry refers to "#sid1" and the target with that id holds job-100001. This
    // does not clash with the envelope's own sid1, because the CDATA text is a separate document.
    const std::string sid = "sid" + std::to_string(i);
    entries += "<com.zarq.jex.utils.JobID s:href=\"#" + sid + "\"/>";
    targets += "<ns2:JobID s:id=\"" + sid + "\"><iID>job-" + std::to_string(100000 + i) + "</iID></ns2:JobID>";
  }
  const ListEntryKind& kind = referenceListKind();
  ListReply reply;
  // The prefixes s and ns2 are declared again, since text inside CDATA does not inherit the
  // envelope's namespaces. The targets come after the whole iList, so each entry refers forward to
  // an element the reader has not yet passed.
  reply.cdata =
      "<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.JobIDList "
      "xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><iList>"
      "<vectorOfcom.zarq.jex.utils.JobID>" +
      entries + "</vectorOfcom.zarq.jex.utils.JobID></iList>" + targets + "</com.zarq.jex.utils.JobIDList>";
  reply.body = listEnvelope(kind.method, kind.member, reply.cdata);
  return reply;
}

namespace {

// Hands the reply member to the list reader, as the client's call does.
class ClientListReader final : public BaseConstruct {
 public:
  // Keeps a reference, so the vector must outlive the reader. decode replaces its whole content
  // rather than adding to it.
  explicit ClientListReader(std::vector<jex::JobInfo>& out) : fOut(out) {}
  void encode(DOM_Element&) override {}
  void decode(DOM_Element element) override { fOut = jex::detail::readJobInfoList(element); }

 private:
  std::vector<jex::JobInfo>& fOut;
};

bool clientDecode(const std::string& body, std::vector<jex::JobInfo>& jobs) {
  // The same steps as decodeInto, except that the member goes to a ClientListReader and comes back
  // as values that need no freeing by name.
  auto message = std::make_unique<SOAP_Message>();
  message->Encode("ListJobsInfo", 0);
  std::string received = body;
  jex::detail::decodeReplyBytes(*message, std::move(received));
  if (message->bCheckFault()) return false;
  ClientListReader reader(jobs);
  message->decode("JobInfosAsString", &reader);
  const JexResult& result = message->GetJexResult();
  message.reset();
  return &result == &JexResult::errNone;
}

}  // namespace

std::size_t decodeThroughClient(const std::string& body) {
  std::vector<jex::JobInfo> jobs;
  // A failed decode counts as 0 entries, even if some records had been read by then.
  return clientDecode(body, jobs) ? jobs.size() : 0;
}

bool checkClientDecode(const std::string& body, int n) {
  std::vector<jex::JobInfo> jobs;
  if (!clientDecode(body, jobs) || jobs.size() != static_cast<std::size_t>(n)) return false;
  // The expected records are of the library's class, so each is converted with valueOf before it
  // is compared with the client's value.
  const std::vector<JobInfo>& records = sampleRecords<JobInfo>();
  for (int i = 0; i < n; ++i)
    if (!(jobs[static_cast<std::size_t>(i)] ==
          jex::detail::valueOf(records[static_cast<std::size_t>(i % kJobSamples)])))
      return false;
  return true;
}

std::size_t decodeThroughLibrary(const std::string& body, const ListEntryKind& kind) {
  DecodedList out(kind.className);
  decodeInto(body, kind, out);
  // The size is read before out is destroyed, and the entries are freed before the function
  // returns, so the timing of a call covers both decoding and freeing.
  return out.entries->size();
}

std::string recordReply(int extraMembers, int extraAttributes) {
  // The members of the record in place, as the list document holds them.
  const std::string doc = listDocument<JobInfo>("JobInfo", 1);
  // The ">" is part of the search text: without it the first match would be the root element,
  // whose name goes on with "List".
  const std::string open = std::string("<") + jex::detail::kPackagePrefix + "JobInfo>";
  const std::string close = std::string("</") + jex::detail::kPackagePrefix + "JobInfo>";
  const std::size_t from = doc.find(open) + open.size();
  const std::string members = doc.substr(from, doc.find(close) - from);

  std::string body = std::string(kEnvelopeStart) +
                     "<ns2:GetJobInfoResponse><jobInfo s:href=\"#sid2\"/><jexresult s:href=\"#sid1\"/>"
                     "</ns2:GetJobInfoResponse>" +
                     kResult + "<ns2:JobInfo";
  // The extra attributes come before s:id, and the extra members before the real ones, so a reader
  // meets them first. With 2 extra members the record starts with iExtra elements holding 0 and 1.
  for (int i = 0; i < extraAttributes; ++i) body += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  body += " s:id=\"sid2\">";
  for (int i = 0; i < extraMembers; ++i) body += "<iExtra>" + std::to_string(i) + "</iExtra>";
  body += members + "</ns2:JobInfo>" + kEnvelopeEnd;
  return body;
}

bool decodeRecordThroughLibrary(const std::string& body) {
  JobInfo info;
  auto message = std::make_unique<SOAP_Message>();
  message->Encode("GetJobInfo", 0);
  std::string received = body;
  jex::detail::decodeReplyBytes(*message, std::move(received));
  if (message->bCheckFault()) return false;
  message->decode("jobInfo", &info);
  const JexResult& result = message->GetJexResult();
  message.reset();
  // recordReply writes a list of one entry, which is sample 0. Comparing the whole record also
  // shows that the extra members or attributes changed none of its values.
  return &result == &JexResult::errNone && info == sampleRecords<JobInfo>()[0];
}

std::size_t plainParse(const std::string& bytes, const char* name) {
  pugi::xml_document doc;
  // load_buffer works on a copy, so bytes can be parsed again. A text that does not parse gives 0,
  // which callers expecting a positive count see as wrong.
  if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) return 0;
  std::size_t n = 0;
  // Visits the nodes in document order without recursion, so depth costs no stack: first child,
  // else next sibling, else the next sibling of the nearest ancestor that has one. For a holding b
  // and c, it goes a, b, c, then climbs past a and the document to a null node, which ends the
  // loop.
  for (pugi::xml_node e = doc.first_child(); e;) {
    if (e.type() == pugi::node_element && std::strcmp(e.name(), name) == 0) ++n;
    if (e.first_child()) {
      e = e.first_child();
      continue;
    }
    while (e && !e.next_sibling()) e = e.parent();
    if (e) e = e.next_sibling();
  }
  return n;
}

}  // namespace jexbench
