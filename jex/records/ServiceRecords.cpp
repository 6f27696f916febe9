#include "jex/records/ServiceRecords.h"

#include "jex/records/internal/ListEntryMaker.h"
#include "jex/records/internal/MemberTable.h"
#include "jex/value/internal/ListFrame.h"

using namespace jex::detail;

namespace {

constexpr const char* kServiceInfoClass = "com.zarq.jex.utils.ServiceInfo";
constexpr const char* kProfileClass = "com.zarq.jex.utils.Profile";

}  // namespace

// ---- The member tables (wire order) -------------------------------------

// Written into and read from the class element of the record's list
// document; equality also asks for equal null flags (ServiceInfo::operator==).
template <>
struct JexRecordMembers<ServiceInfo> {
  static constexpr auto kMembers = std::make_tuple(
      plain("iName", &ServiceInfo::fName), plain("iUIName", &ServiceInfo::fUIName),
      plain("iUIDescription", &ServiceInfo::fUIDescription), plain("iVersion", &ServiceInfo::fVersion),
      plain("iManufacturer", &ServiceInfo::fManufacturer), plain("iGUIURL", &ServiceInfo::fGUIURL),
      plain("iSuperclass", &ServiceInfo::fSuperclass), plain("iSuperclassVersion", &ServiceInfo::fSuperclassVersion),
      list("iRequiredParameterTypes", &ServiceInfo::fRequiredParameterTypes, "ParameterType"));
};

template <>
struct JexRecordMembers<ProviderInfo> {
  static constexpr const char* kWrittenType = "ns3:ProviderInfo";
  static constexpr const char* kReadType = "ns2:ProviderInfo";
  static constexpr auto kMembers = std::make_tuple(
      plain("iProviderName", &ProviderInfo::fProviderName), plain("iServiceName", &ProviderInfo::fServiceName),
      plain("iMachineName", &ProviderInfo::fMachineName), plain("iApplicationName", &ProviderInfo::fApplicationName),
      plain("iMachineIP", &ProviderInfo::fMachineIP), base64("iPrivateInfo", &ProviderInfo::fPrivateInfo),
      plain("iConnected", &ProviderInfo::fConnected));
};

// Written into and read from the class element of the profile's list
// document, the parameter list in place there; the parameters are read after
// the other members.
template <>
struct JexRecordMembers<Profile> {
  static constexpr auto kMembers =
      std::make_tuple(base64("iName", &Profile::fName), plain("iServiceName", &Profile::fServiceName),
                      list<kEveryUse | kReadLast>("iParams", &Profile::fParams, "Parameter"),
                      simple("iCompatibleProviders", &Profile::fCompatibleProviders),
                      simple("iCompatibleConnectedProviders", &Profile::fCompatibleConnectedProviders),
                      plain("iProviderNames", &Profile::fProviderNames),
                      plain("iConnectedProviderNames", &Profile::fConnectedProviderNames));
};

template <>
struct JexRecordMembers<Version> {
  static constexpr const char* kWrittenType = "ns3:Version";
  static constexpr const char* kReadType = "ns2:Version";
  static constexpr auto kMembers =
      std::make_tuple(plain("iMajorRev", &Version::fMajorRev), plain("iMinorRev", &Version::fMinorRev),
                      plain("iInfo", &Version::fInfo));
};

// ---- ServiceInfo ----------------------------------------------------------

ServiceInfo::ServiceInfo(std::vector<BaseConstruct*>* requiredTypes) : fRequiredParameterTypes(requiredTypes) {}

ServiceInfo::ServiceInfo(std::unique_ptr<std::vector<BaseConstruct*>> ownTypes)
    : fOwnTypes(std::move(ownTypes)), fRequiredParameterTypes(fOwnTypes.get()) {}

ServiceInfo::ServiceInfo(const ServiceInfo& other)
    : BaseConstruct(), fRequiredParameterTypes(other.fRequiredParameterTypes) {
  *this = other;
}

ServiceInfo::~ServiceInfo() = default;

const ServiceInfo& ServiceInfo::operator=(const ServiceInfo& other) { return assignRecord(*this, other); }

bool ServiceInfo::operator==(const ServiceInfo& other) const {
  return fNull == other.fNull && sameMembers(*this, other);
}

void ServiceInfo::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, fRequiredParameterTypes, kServiceInfoClass, parent,
                               [this](DOM_Element& into) { writeMembers(*this, into); });
}

void ServiceInfo::decode(DOM_Element element) {
  DOM_Element from = jex::detail::openListFrame(*this, fRequiredParameterTypes, kServiceInfoClass, element);
  if (from.isNull()) return;
  readMembers(*this, from);
}

// ---- ProviderInfo ---------------------------------------------------------

ProviderInfo::ProviderInfo() = default;

ProviderInfo::ProviderInfo(const ProviderInfo& other) : BaseConstruct() { *this = other; }

ProviderInfo::~ProviderInfo() = default;

const ProviderInfo& ProviderInfo::operator=(const ProviderInfo& other) { return assignRecord(*this, other); }

bool ProviderInfo::operator==(const ProviderInfo& other) const { return sameMembers(*this, other); }

void ProviderInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void ProviderInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- Profile --------------------------------------------------------------

const char* const Profile::separator = "\\";

Profile::Profile(std::vector<BaseConstruct*>* parameters) : fParams(parameters) {}

Profile::Profile(std::shared_ptr<std::vector<BaseConstruct*>> ownParameters)
    : fOwnParameters(std::move(ownParameters)), fParams(fOwnParameters.get()) {}

Profile::Profile(const Profile& other) : BaseConstruct(), fOwnParameters(other.fOwnParameters), fParams(other.fParams) {
  *this = other;
}

Profile::~Profile() = default;

const Profile& Profile::operator=(const Profile& other) { return assignRecord(*this, other); }

bool Profile::operator==(const Profile& other) const { return sameMembers(*this, other); }

// The parameter list goes in place into the profile's own document, so the
// count of lists being written or read stays raised while the members are.
void Profile::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, fParams, kProfileClass, parent, [this](DOM_Element& into) {
    jex::detail::RecurScope nested;
    writeMembers(*this, into);
  });
}

void Profile::decode(DOM_Element element) {
  DOM_Element from = jex::detail::openListFrame(*this, fParams, kProfileClass, element);
  if (from.isNull()) return;
  jex::detail::RecurScope nested;
  readMembers(*this, from);
}

// ---- Version --------------------------------------------------------------

Version::Version() = default;

Version::Version(int majorRev, int minorRev, const JexString& info)
    : BaseConstruct(), fMajorRev(majorRev), fMinorRev(minorRev) {
  fInfo.setString(info);
}

Version::Version(const Version& other) : BaseConstruct() { *this = other; }

Version::~Version() = default;

const Version& Version::operator=(const Version& other) { return assignRecord(*this, other); }

bool Version::operator==(const Version& other) const { return sameMembers(*this, other); }

void Version::setRevision(int majorRev, int minorRev) {
  setMajorRev(majorRev);
  setMinorRev(minorRev);
}

void Version::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void Version::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- List entries ---------------------------------------------------------

BaseConstruct* JexListEntryMaker::serviceInfo() {
  return new ServiceInfo(std::make_unique<std::vector<BaseConstruct*>>());
}

BaseConstruct* JexListEntryMaker::profile() { return new Profile(std::make_shared<std::vector<BaseConstruct*>>()); }
