// The list replies read straight into plain values (see FastLists.h).
//
// The list document is parsed by the library's closed parser; its index
// lists the nodes in document order with the end of each subtree, so a
// record's members are found in one walk of its subtree (the first element
// of each member's name), and each entry's subtree is walked a bounded
// number of times: the work is linear in the document's size.
#include "jex/client/internal/FastLists.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "jex/client/internal/Convert.h"
#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/port/internal/CodePage.h"
#include "jex/records/internal/JobMembers.h"
#include "jex/value/internal/Base64.h"
#include "jex/value/internal/ListFrame.h"
#include "jex/value/internal/Numbers.h"
#include "jex/value/internal/ValueSupport.h"

namespace jex::detail {
namespace {

constexpr std::uint32_t kNone = kNoPosition;

// The wire names of a member table's rows, in order.
template <class R, std::size_t... I>
constexpr std::array<const char*, sizeof...(I)> namesOf(std::index_sequence<I...>) {
  return {std::get<I>(JexRecordMembers<R>::kMembers).name...};
}
template <class R>
constexpr auto memberNames() {
  return namesOf<R>(std::make_index_sequence<std::tuple_size_v<decltype(JexRecordMembers<R>::kMembers)>>{});
}

// A parsed list document and the reading of its nodes by position.
class Doc {
 public:
  explicit Doc(DOM_Document document) : fDocument(std::move(document)) {
    DocHolder* holder = JexDomAccess::holder(fDocument);
    if (holder != nullptr && holder->index)
      fEntries = holder->index->entries.data(), fCount = holder->index->entries.size();
  }

  bool valid() const { return fEntries != nullptr; }
  std::uint32_t end(std::uint32_t p) const { return fEntries[p].end; }
  bool isElement(std::uint32_t p) const { return fEntries[p].type == pugi::node_element; }
  bool hasChildren(std::uint32_t p) const { return p != kNone && fEntries[p].end > p + 1; }
  const char* name(std::uint32_t p) const { return pugi::xml_node(fEntries[p].node).name(); }
  const char* attribute(std::uint32_t p, const char* attr) const {
    pugi::xml_attribute a = pugi::xml_node(fEntries[p].node).attribute(attr);
    return a ? a.value() : nullptr;
  }
  // The value of a text node (what a value's own text is read from).
  const char* valueAt(std::uint32_t p) const {
    switch (fEntries[p].type) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
      case pugi::node_comment:
      case pugi::node_pi:
        return pugi::xml_node(fEntries[p].node).value();
      default:
        return nullptr;
    }
  }
  // The value of the first child, or null.
  const char* childValue(std::uint32_t p) const { return hasChildren(p) ? valueAt(p + 1) : nullptr; }

  // The first element named name below p (not p itself), or kNone.
  std::uint32_t first(std::uint32_t p, const char* name) const {
    if (p == kNone) return kNone;
    for (std::uint32_t q = p + 1; q < end(p); ++q)
      if (isElement(q) && std::strcmp(this->name(q), name) == 0) return q;
    return kNone;
  }
  // The first element named name in the document.
  std::uint32_t firstInDocument(const char* name) const {
    for (std::uint32_t q = 0; q < fCount; ++q)
      if (isElement(q) && std::strcmp(this->name(q), name) == 0) return q;
    return kNone;
  }

  // For each of the n names, the first element of that name below p, in one
  // walk of p's subtree.
  template <std::size_t N>
  void members(std::uint32_t p, const std::array<const char*, N>& names, std::array<std::uint32_t, N>& at) const {
    at.fill(kNone);
    if (p == kNone) return;
    std::array<std::size_t, N> lengths;
    for (std::size_t i = 0; i < N; ++i) lengths[i] = std::strlen(names[i]);
    std::size_t missing = N;
    for (std::uint32_t q = p + 1; q < end(p) && missing > 0; ++q) {
      if (!isElement(q)) continue;
      const char* n = name(q);
      const std::size_t len = std::strlen(n);
      for (std::size_t i = 0; i < N; ++i) {
        if (at[i] == kNone && lengths[i] == len && std::memcmp(names[i], n, len) == 0) {
          at[i] = q;
          --missing;
          break;
        }
      }
    }
  }

  // A record element that refers ("s:href") to a multi-reference element of
  // the type gives that element; any other gives itself.
  std::uint32_t follow(std::uint32_t p, const char* type) {
    if (p == kNone) return p;
    const char* href = attribute(p, "s:href");
    if (href == nullptr) return p;
    const char* wanted = std::strstr(href, "sid");
    if (wanted == nullptr) return p;
    if (!fIdsBuilt) {
      for (std::uint32_t q = 0; q < fCount; ++q)
        if (isElement(q))
          if (const char* id = attribute(q, "s:id")) fIds.emplace(std::string(name(q)) + '\n' + id, q);
      fIdsBuilt = true;
    }
    auto it = fIds.find(std::string(type) + '\n' + wanted);
    return it == fIds.end() ? p : it->second;
  }

 private:
  DOM_Document fDocument;
  const DocIndex::Entry* fEntries = nullptr;
  std::size_t fCount = 0;
  bool fIdsBuilt = false;
  std::unordered_map<std::string, std::uint32_t> fIds;
};

// ---- Values, as the value classes read them

std::string textAt(const Doc& d, std::uint32_t p) {
  if (!d.hasChildren(p)) return std::string();
  const char* v = d.childValue(p);
  return v ? std::string(v) : std::string();
}

// A number's text: of its "iValue" element when it has one (the simple
// form), else of its first child.
const char* simpleText(const Doc& d, std::uint32_t p) {
  std::uint32_t q = d.first(p, "iValue");
  if (q == kNone) q = p + 1;
  const char* v = d.hasChildren(q) ? d.childValue(q) : d.valueAt(q);
  return v ? v : "";
}

int integerAt(Doc& d, std::uint32_t p, int otherwise) {
  p = d.follow(p, "ns2:SimpleInteger");
  if (!d.hasChildren(p)) return otherwise;
  return parseInt(simpleText(d, p));
}

bool booleanAt(Doc& d, std::uint32_t p, bool otherwise) {
  p = d.follow(p, "ns2:SimpleBoolean");
  if (!d.hasChildren(p)) return otherwise;
  const int n = parseInt(simpleText(d, p));
  return n == 1 ? true : n == 0 ? false : otherwise;
}

std::int64_t longAt(const Doc& d, std::uint32_t p) {
  const char* v = d.childValue(p);
  return d.hasChildren(p) ? parseInt(v ? v : "") : 0;
}

double doubleAt(const Doc& d, std::uint32_t p) {
  const char* v = d.childValue(p);
  return d.hasChildren(p) ? parseDouble(v ? v : "") : 0;
}

Time timeAt(const Doc& d, std::uint32_t p) {
  if (!d.hasChildren(p)) return std::nullopt;
  const char* v = d.childValue(p);
  JexDate date(1, 1, 1970, 0, 0, 0);
  date.setDate(JexString(v ? v : ""));
  return timeOf(date);
}

// A text that travels Base64-coded: its bytes are local text.
std::string base64At(const Doc& d, std::uint32_t p) {
  if (!d.hasChildren(p)) return std::string();
  const char* v = d.childValue(p);
  int count = 0;
  std::unique_ptr<char[]> bytes(base64Decode(v ? v : "", &count));
  return localToUtf8(bytes.get(), std::strlen(bytes.get()));
}

std::string idAt(Doc& d, std::uint32_t p, const char* type) {
  p = d.follow(p, type);
  if (!d.hasChildren(p)) return std::string();
  return textAt(d, d.first(p, "iID"));
}

// ---- Records

JobInfo jobInfoAt(Doc& d, std::uint32_t entry) {
  static constexpr auto kJob = memberNames<::JobInfo>();
  static constexpr auto kStatus = memberNames<::JobStatus>();
  static constexpr auto kError = memberNames<::JobError>();
  static constexpr auto kNotify = memberNames<::NotifyInfo>();
  JobInfo j;
  j.state = JobState::Limbo;  // a record's state before any is read
  const std::uint32_t p = d.follow(entry, JexRecordMembers<::JobInfo>::kReadType);
  if (!d.hasChildren(p)) return j;
  std::array<std::uint32_t, kJob.size()> m;
  d.members(p, kJob, m);
  j.id = JobId(idAt(d, m[0], "ns2:JobID"));
  j.batchId = JobId(idAt(d, m[1], "ns2:JobID"));
  j.service = textAt(d, m[2]);
  j.priority = integerAt(d, m[3], 0);
  j.state = stateOf(integerAt(d, m[4], 0));
  j.provider = textAt(d, m[5]);
  j.preferredProvider = textAt(d, m[6]);
  j.consumer = textAt(d, m[7]);
  j.user = textAt(d, m[8]);
  j.name = base64At(d, m[9]);
  j.ignoreResults = booleanAt(d, m[10], false);
  j.startTime = timeAt(d, m[11]);
  j.submitTime = timeAt(d, m[12]);
  j.stateTime = timeAt(d, m[13]);
  j.completeTime = timeAt(d, m[14]);
  const std::uint32_t status = d.follow(m[15], JexRecordMembers<::JobStatus>::kReadType);
  if (d.hasChildren(status)) {
    std::array<std::uint32_t, kStatus.size()> s;
    d.members(status, kStatus, s);
    j.status.percentDone = doubleAt(d, s[0]);
    j.status.millisecondsLeft = longAt(d, s[1]);
    j.status.itemsDone = integerAt(d, s[2], 0);
    j.status.totalItems = integerAt(d, s[3], 0);
    j.status.name = textAt(d, s[4]);
    j.status.detail = textAt(d, s[5]);
  }
  const std::uint32_t error = d.follow(m[16], JexRecordMembers<::JobError>::kReadType);
  if (d.hasChildren(error)) {
    std::array<std::uint32_t, kError.size()> e;
    d.members(error, kError, e);
    j.error.description = textAt(d, e[0]);
    j.error.severity = integerAt(d, e[1], 0);
  }
  const std::uint32_t notify = d.follow(m[17], JexRecordMembers<::NotifyInfo>::kReadType);
  if (d.hasChildren(notify)) {
    std::array<std::uint32_t, kNotify.size()> n;
    d.members(notify, kNotify, n);
    j.notify.address = textAt(d, n[0]);
    j.notify.port = integerAt(d, n[1], 0);
    j.notify.kind = static_cast<Notify::Kind>(integerAt(d, n[2], 0));
    j.notify.onErrors = booleanAt(d, n[3], false);
    j.notify.onCompletion = booleanAt(d, n[4], false);
  }
  return j;
}

UserInfo userInfoAt(Doc& d, std::uint32_t entry) {
  static constexpr std::array<const char*, 6> kUser = {"iUserName", "iPassword",     "iIsAdmin",
                                                       "iRealName", "iEMailAddress", "iPhone"};
  UserInfo u;
  const std::uint32_t p = d.follow(entry, "ns2:UserInfo");
  if (!d.hasChildren(p)) return u;
  std::array<std::uint32_t, kUser.size()> m;
  d.members(p, kUser, m);
  u.name = textAt(d, m[0]);
  u.admin = booleanAt(d, m[2], false);
  u.realName = textAt(d, m[3]);
  u.email = textAt(d, m[4]);
  u.phone = textAt(d, m[5]);
  return u;
}

Value parameterAt(Doc& d, std::uint32_t entry) {
  static constexpr std::array<const char*, 2> kParameter = {"iName", "iValue"};
  static constexpr std::array<const char*, 2> kType = {"iType", "iPrimitiveType"};
  const std::uint32_t p = d.follow(entry, "ns2:Parameter");
  if (!d.hasChildren(p)) return Value("", "", ValueKind::String, "");
  std::array<std::uint32_t, 2> m;
  d.members(p, kParameter, m);
  std::string type, primitive;
  const std::uint32_t t = d.follow(d.first(p, "iType"), "ns2:ParameterType");
  if (d.hasChildren(t)) {
    std::array<std::uint32_t, 2> tm;
    d.members(t, kType, tm);
    type = textAt(d, tm[0]);
    primitive = textAt(d, tm[1]);
  }
  // A value of primitive type "STRING" travels Base64-coded.
  std::string text = primitive == "STRING" ? base64At(d, m[1]) : textAt(d, m[1]);
  return Value(textAt(d, m[0]), type, kindOf(primitive), std::move(text));
}

Profile profileAt(Doc& d, std::uint32_t p) {
  static constexpr std::array<const char*, 7> kProfile = {
      "iName",          "iServiceName",           "iParams", "iCompatibleProviders", "iCompatibleConnectedProviders",
      "iProviderNames", "iConnectedProviderNames"};
  Profile profile;
  if (p == kNone || d.attribute(p, "xsi:null") != nullptr) return profile;
  std::array<std::uint32_t, kProfile.size()> m;
  d.members(p, kProfile, m);
  profile.name = base64At(d, m[0]);
  profile.service = textAt(d, m[1]);
  profile.compatibleProviders = integerAt(d, m[3], 0);
  profile.compatibleConnectedProviders = integerAt(d, m[4], 0);
  profile.providerNames = splitNames(textAt(d, m[5]));
  profile.connectedProviderNames = splitNames(textAt(d, m[6]));
  const std::uint32_t list = d.first(m[2], "iList");
  if (list != kNone) {
    for (std::uint32_t q = list + 1; q < d.end(list);) {
      if (d.isElement(q) && std::strcmp(d.name(q), "com.zarq.jex.utils.Parameter") == 0) {
        profile.parameters.add(parameterAt(d, q));
        q = d.end(q);
      } else {
        ++q;
      }
    }
  }
  return profile;
}

// The list document of a list member, parsed, and the position of its list
// element; none when the member is missing, null-marked or empty.
std::unique_ptr<Doc> openList(const DOM_Element& member, const std::string& listElement, std::uint32_t& list) {
  list = kNone;
  if (member.isNull() || attributeValue(member, "xsi:null") != nullptr || !member.hasChildNodes()) return nullptr;
  const char* text = firstChildValue(member);
  if (text == nullptr) text = "";
  auto doc = std::make_unique<Doc>(parseXmlBytes(text, std::strlen(text)));
  if (!doc->valid()) return nullptr;
  list = doc->first(doc->firstInDocument(listElement.c_str()), "iList");
  return doc;
}

// Calls read(doc, position) for each entry element named entry of the list.
template <class Read>
void eachEntry(const DOM_Element& member, const char* itemTag, const char* entry, Read&& read) {
  std::uint32_t list;
  std::unique_ptr<Doc> doc = openList(member, std::string(kPackagePrefix) + itemTag + "List", list);
  if (!doc || list == kNone) return;
  for (std::uint32_t q = list + 1; q < doc->end(list);) {
    if (doc->isElement(q) && std::strcmp(doc->name(q), entry) == 0) {
      read(*doc, q);
      q = doc->end(q);
    } else {
      ++q;
    }
  }
}

}  // namespace

std::vector<std::string> readNameList(const DOM_Element& member) {
  std::vector<std::string> names;
  eachEntry(member, "Name", "string", [&](Doc& d, std::uint32_t q) { names.push_back(textAt(d, q)); });
  return names;
}

std::vector<std::string> readIdList(const DOM_Element& member, const char* itemTag) {
  std::vector<std::string> ids;
  const std::string entry = std::string(kPackagePrefix) + itemTag;
  const std::string type = std::string("ns2:") + itemTag;
  eachEntry(member, itemTag, entry.c_str(), [&](Doc& d, std::uint32_t q) { ids.push_back(idAt(d, q, type.c_str())); });
  return ids;
}

std::vector<JobInfo> readJobInfoList(const DOM_Element& member) {
  std::vector<JobInfo> jobs;
  eachEntry(member, "JobInfo", "com.zarq.jex.utils.JobInfo",
            [&](Doc& d, std::uint32_t q) { jobs.push_back(jobInfoAt(d, q)); });
  return jobs;
}

std::vector<UserInfo> readUserInfoList(const DOM_Element& member) {
  std::vector<UserInfo> users;
  eachEntry(member, "UserInfo", "com.zarq.jex.utils.UserInfo",
            [&](Doc& d, std::uint32_t q) { users.push_back(userInfoAt(d, q)); });
  return users;
}

std::vector<Profile> readProfileList(const DOM_Element& member) {
  std::vector<Profile> profiles;
  eachEntry(member, "Profile", "com.zarq.jex.utils.Profile",
            [&](Doc& d, std::uint32_t q) { profiles.push_back(profileAt(d, q)); });
  return profiles;
}

Profile readProfile(const DOM_Element& member) {
  std::uint32_t unused;
  std::unique_ptr<Doc> doc = openList(member, "com.zarq.jex.utils.Profile", unused);
  if (!doc) return Profile();
  return profileAt(*doc, doc->firstInDocument("com.zarq.jex.utils.Profile"));
}

}  // namespace jex::detail
