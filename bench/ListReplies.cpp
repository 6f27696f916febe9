#include "ListReplies.h"

#include <cstring>
#include <vector>


#include <pugixml.hpp>

#include "jex/JexClientLib.h"
#include "jex/port/CodePage.h"
#include "jex/dom/XmlWriter.h"
#include "jex/value/ListEntryInternal.h"

namespace jexbench {
namespace {

// The reply envelope of a list operation whose list member holds the
// document as its CDATA section.
std::string envelope(const std::string& cdata) {
  return std::string("<?xml version='1.0' encoding='UTF-8'?>\n"
                     "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
                     "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
                     "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:") +
         kListMethod + "Response><" + kListMember + "><![CDATA[" + cdata + "]]></" + kListMember +
         "><jexresult s:href=\"#sid1\"/></ns2:" + kListMethod +
         "Response><ns2:JexResult s:id=\"sid1\"><resultString>NOERR</resultString></ns2:JexResult>"
         "</s:Body></s:Envelope>\n";
}

// Sample content of one entry, per class.
void fillSample(JobID& id) { id.setID(JexString("job-20131104-140509-000123")); }

// A job done by a provider, as a broker lists it: every member set, the
// times in the broker's form, a Base64 name, a finished status.
void fillSample(JobInfo& job) {
  job.setID(JobID(JexString("J20131104")));
  job.setBatchID(JobID(JexString("")));
  job.setService(JexString("render"));
  job.setPriority(5);
  job.setState(JobInfo::JOB_STATE_DONE);
  job.setProvider(JexString("p1"));
  job.setPreferredProvider(JexString(""));
  job.setConsumer(JexString("demo-app"));
  job.setUser(JexString("alice"));
  job.setName(JexString("second"));
  job.setIgnoreResults(false);
  JexDate start;
  start.setDate(JexString("2024-05-01T12:00:01.250Z00:00"));
  JexDate submit;
  submit.setDate(JexString("2024-05-01T12:00:00.500Z00:00"));
  JexDate done;
  done.setDate(JexString("2024-05-01T12:00:09.010Z00:00"));
  job.setStartTime(start);
  job.setSubmitTime(submit);
  job.setStateTime(done);
  job.setCompleteTime(done);
  JobStatus status(4, JexString("finished"), JexString(""));
  status.setPercentDone(100.0);
  status.setMillisecondsLeft(0);
  status.setItemsDone(4);
  job.setJobStatus(status);
  job.setJobError(JobError(JexString(""), JobError::ERROR_SEVERITY_BENIGN));
  NotifyInfo notify;
  notify.setAddress(JexString(""));
  notify.setPort(0);
  notify.setType(NotifyInfo::NONE);
  notify.setNotifyOnErrors(false);
  notify.setNotifyOnCompletion(false);
  job.setNotify(notify);
}

// The list document holding n copies of the sample, written in place under
// "com.zarq.jex.utils.{class}List" as a broker writes it, with the entry
// class as tag name (what a list operation gives its vector).
template <class T>
ListReply listReply(const char* className, int n) {
  T sample;
  fillSample(sample);
  std::vector<BaseConstruct*> entries(static_cast<std::size_t>(n), &sample);
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element root = doc.createElement(DOMString((std::string(jex::detail::kPackagePrefix) + className + "List").c_str()));
  doc.appendChild(root);
  JexList list(&entries);
  list.setTagName("iList");
  list.setClassName(JexString(className));
  {
    jex::detail::InVectorScope inVector;
    list.encode(root);
  }
  std::string local = "<?xml version='1.0' encoding='UTF-8'?>";
  jex::detail::writeNode(local, root);

  ListReply reply;
  reply.cdata = jex::detail::localToUtf8(local.data(), local.size());
  reply.body = envelope(reply.cdata);
  return reply;
}

}  // namespace

ListReply referenceListReply(int n) {
  std::string entries;
  std::string targets;
  for (int i = 1; i <= n; ++i) {
    const std::string sid = "sid" + std::to_string(i);
    entries += "<com.zarq.jex.utils.JobID s:href=\"#" + sid + "\"/>";
    targets += "<ns2:JobID s:id=\"" + sid + "\"><iID>job-" + std::to_string(100000 + i) + "</iID></ns2:JobID>";
  }
  ListReply reply;
  reply.cdata = "<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.JobIDList "
                "xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><iList>"
                "<vectorOfcom.zarq.jex.utils.JobID>" + entries + "</vectorOfcom.zarq.jex.utils.JobID></iList>" +
                targets + "</com.zarq.jex.utils.JobIDList>";
  reply.body = envelope(reply.cdata);
  return reply;
}

// One row per entry class.
const ListEntryKind kListEntryKinds[] = {
    {"JobID", listReply<JobID>},
    {"JobInfo", listReply<JobInfo>},
};
const int kListEntryKindCount = sizeof kListEntryKinds / sizeof kListEntryKinds[0];

std::size_t decodeThroughLibrary(const std::string& body, const char* className) {
  const char* freedAs = "";
  for (const auto& names : jex::detail::listEntryClasses())
    if (std::strcmp(names.createdAs, className) == 0) freedAs = names.freedAs;

  SOAP_Message message;
  message.Encode(kListMethod, 0);  // names the response element
  std::string received = body;  // the bytes the HTTP exchange hands over, taken by the reply's document
  jex::detail::decodeReplyBytes(message, std::move(received));
  if (message.bCheckFault()) return 0;
  std::vector<BaseConstruct*>* entries = JexList::getNewOUTVector();
  JexVector list(entries);
  list.setTagName(className);
  list.setClassName(className);
  message.decode(kListMember, &list);
  message.GetJexResult();
  message.GetDOM_Document() = DOM_Document();
  const std::size_t n = entries->size();
  JexList::deleteOUTVector(entries, freedAs);
  return n;
}

std::size_t plainParse(const std::string& bytes, const char* name) {
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) return 0;
  std::size_t n = 0;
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

const ListEntryKind* findListEntryKind(const char* className) {
  for (const ListEntryKind& k : kListEntryKinds)
    if (std::strcmp(k.className, className) == 0) return &k;
  return nullptr;
}

}  // namespace jexbench
