#include "jex/records/ServiceRecords.h"

#include "jex/records/RecordSupport.h"

using jex::detail::decodeBase64Member;
using jex::detail::encodeBase64Member;
using jex::detail::encodeMember;
using jex::detail::encodeSimpleMember;

namespace {

constexpr const char* kServiceInfoClass = "com.zarq.jex.utils.ServiceInfo";
constexpr const char* kProfileClass = "com.zarq.jex.utils.Profile";

}  // namespace

// ---- ServiceInfo ----------------------------------------------------------

ServiceInfo::ServiceInfo(std::vector<BaseConstruct*>* requiredTypes) : fRequiredParameterTypes(requiredTypes) {}

ServiceInfo::ServiceInfo(std::unique_ptr<std::vector<BaseConstruct*>> ownTypes)
    : fOwnTypes(std::move(ownTypes)), fRequiredParameterTypes(fOwnTypes.get()) {}

ServiceInfo::ServiceInfo(const ServiceInfo& other)
    : BaseConstruct(), fRequiredParameterTypes(other.fRequiredParameterTypes) {
  copyTexts(other);
}

ServiceInfo::~ServiceInfo() = default;

void ServiceInfo::copyTexts(const ServiceInfo& other) {
  fName = other.fName;
  fUIName = other.fUIName;
  fUIDescription = other.fUIDescription;
  fVersion = other.fVersion;
  fManufacturer = other.fManufacturer;
  fGUIURL = other.fGUIURL;
  fSuperclass = other.fSuperclass;
  fSuperclassVersion = other.fSuperclassVersion;
  fNull = other.fNull;
}

const ServiceInfo& ServiceInfo::operator=(const ServiceInfo& other) {
  if (this == &other) return *this;
  copyTexts(other);
  fRequiredParameterTypes = other.fRequiredParameterTypes;
  return *this;
}

bool ServiceInfo::operator==(const ServiceInfo& other) const {
  return fNull == other.fNull && fName == other.fName && fVersion == other.fVersion &&
         fManufacturer == other.fManufacturer && fGUIURL == other.fGUIURL && fSuperclass == other.fSuperclass &&
         fSuperclassVersion == other.fSuperclassVersion && fUIDescription == other.fUIDescription &&
         fUIName == other.fUIName && fRequiredParameterTypes == other.fRequiredParameterTypes;
}

void ServiceInfo::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, fRequiredParameterTypes, kServiceInfoClass, parent, [this](DOM_Element& into) {
    encodeMember(fName, "iName", into);
    encodeMember(fUIName, "iUIName", into);
    encodeMember(fUIDescription, "iUIDescription", into);
    encodeMember(fVersion, "iVersion", into);
    encodeMember(fManufacturer, "iManufacturer", into);
    encodeMember(fGUIURL, "iGUIURL", into);
    encodeMember(fSuperclass, "iSuperclass", into);
    encodeMember(fSuperclassVersion, "iSuperclassVersion", into);
    fRequiredParameterTypes.setClassName(JexString("ParameterType"));
    fRequiredParameterTypes.setTagName("iRequiredParameterTypes");
    fRequiredParameterTypes.encode(into);
  });
}

void ServiceInfo::decode(DOM_Element element) {
  DOM_Element from = jex::detail::openListFrame(*this, fRequiredParameterTypes, kServiceInfoClass, element);
  if (from.isNull()) return;
  decodeMember(from, "iName", fName);
  decodeMember(from, "iUIName", fUIName);
  decodeMember(from, "iUIDescription", fUIDescription);
  decodeMember(from, "iVersion", fVersion);
  decodeMember(from, "iManufacturer", fManufacturer);
  decodeMember(from, "iGUIURL", fGUIURL);
  decodeMember(from, "iSuperclass", fSuperclass);
  decodeMember(from, "iSuperclassVersion", fSuperclassVersion);
  const DOM_Element types = from.getFirstElementByTagName(DOMString("iRequiredParameterTypes"));
  fRequiredParameterTypes.setClassName(JexString("ParameterType"));
  if (!types.isNull()) fRequiredParameterTypes.decode(types);
}

// ---- ProviderInfo ---------------------------------------------------------

ProviderInfo::ProviderInfo() = default;

ProviderInfo::ProviderInfo(const ProviderInfo& other) : BaseConstruct() { *this = other; }

ProviderInfo::~ProviderInfo() = default;

const ProviderInfo& ProviderInfo::operator=(const ProviderInfo& other) {
  if (this == &other) return *this;
  fProviderName = other.fProviderName;
  fServiceName = other.fServiceName;
  fMachineName = other.fMachineName;
  fApplicationName = other.fApplicationName;
  fMachineIP = other.fMachineIP;
  fPrivateInfo = other.fPrivateInfo;
  fConnected = other.fConnected;
  fNull = other.fNull;
  return *this;
}

bool ProviderInfo::operator==(const ProviderInfo& other) const {
  return fProviderName == other.fProviderName && fServiceName == other.fServiceName &&
         fMachineName == other.fMachineName && fApplicationName == other.fApplicationName &&
         fMachineIP == other.fMachineIP && fPrivateInfo == other.fPrivateInfo && fConnected == other.fConnected;
}

void ProviderInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:ProviderInfo", parent);
  if (fNull) return;
  encodeMember(fProviderName, "iProviderName", into);
  encodeMember(fServiceName, "iServiceName", into);
  encodeMember(fMachineName, "iMachineName", into);
  encodeMember(fApplicationName, "iApplicationName", into);
  encodeMember(fMachineIP, "iMachineIP", into);
  encodeBase64Member(fPrivateInfo, "iPrivateInfo", into);
  encodeMember(fConnected, "iConnected", into);
}

void ProviderInfo::decode(DOM_Element element) {
  genericDecode("ns2:ProviderInfo", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iProviderName", fProviderName);
  decodeMember(element, "iServiceName", fServiceName);
  decodeMember(element, "iMachineName", fMachineName);
  decodeMember(element, "iApplicationName", fApplicationName);
  decodeMember(element, "iMachineIP", fMachineIP);
  decodeBase64Member(element, "iPrivateInfo", fPrivateInfo);
  decodeMember(element, "iConnected", fConnected);
}

// ---- Profile --------------------------------------------------------------

const char* const Profile::separator = "\\";

Profile::Profile(std::vector<BaseConstruct*>* parameters) : fParams(parameters) {}

Profile::Profile(std::shared_ptr<std::vector<BaseConstruct*>> ownParameters)
    : fOwnParameters(std::move(ownParameters)), fParams(fOwnParameters.get()) {}

Profile::Profile(const Profile& other)
    : BaseConstruct(), fOwnParameters(other.fOwnParameters), fParams(other.fParams) {
  copyMembers(other);
}

Profile::~Profile() = default;

void Profile::copyMembers(const Profile& other) {
  fName = other.fName;
  fServiceName = other.fServiceName;
  fCompatibleProviders = other.fCompatibleProviders;
  fCompatibleConnectedProviders = other.fCompatibleConnectedProviders;
  fProviderNames = other.fProviderNames;
  fConnectedProviderNames = other.fConnectedProviderNames;
  fNull = other.fNull;
}

const Profile& Profile::operator=(const Profile& other) {
  if (this == &other) return *this;
  copyMembers(other);
  fParams = other.fParams;
  return *this;
}

bool Profile::operator==(const Profile& other) const {
  return fName == other.fName && fServiceName == other.fServiceName && fParams == other.fParams &&
         fCompatibleProviders == other.fCompatibleProviders &&
         fCompatibleConnectedProviders == other.fCompatibleConnectedProviders &&
         fProviderNames == other.fProviderNames && fConnectedProviderNames == other.fConnectedProviderNames;
}

void Profile::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, fParams, kProfileClass, parent, [this](DOM_Element& into) {
    // The parameter list goes in place into the profile's own document, so
    // the count of lists being written stays raised while the members are.
    jex::detail::RecurScope nested;
    encodeBase64Member(fName, "iName", into);
    encodeMember(fServiceName, "iServiceName", into);
    fParams.setClassName(JexString("Parameter"));
    fParams.setTagName("iParams");
    fParams.encode(into);
    encodeSimpleMember(fCompatibleProviders, "iCompatibleProviders", into);
    encodeSimpleMember(fCompatibleConnectedProviders, "iCompatibleConnectedProviders", into);
    encodeMember(fProviderNames, "iProviderNames", into);
    encodeMember(fConnectedProviderNames, "iConnectedProviderNames", into);
  });
}

void Profile::decode(DOM_Element element) {
  DOM_Element from = jex::detail::openListFrame(*this, fParams, kProfileClass, element);
  if (from.isNull()) return;
  // The parameter list is read in place from the profile's document.
  jex::detail::RecurScope nested;
  decodeBase64Member(from, "iName", fName);
  decodeMember(from, "iServiceName", fServiceName);
  decodeMember(from, "iCompatibleProviders", fCompatibleProviders);
  decodeMember(from, "iCompatibleConnectedProviders", fCompatibleConnectedProviders);
  decodeMember(from, "iProviderNames", fProviderNames);
  decodeMember(from, "iConnectedProviderNames", fConnectedProviderNames);
  const DOM_Element params = from.getFirstElementByTagName(DOMString("iParams"));
  fParams.setClassName(JexString("Parameter"));
  if (!params.isNull()) fParams.decode(params);
}

// ---- Version --------------------------------------------------------------

Version::Version() = default;

Version::Version(int majorRev, int minorRev, const JexString& info)
    : BaseConstruct(), fMajorRev(majorRev), fMinorRev(minorRev) {
  fInfo.setString(info);
}

Version::Version(const Version& other) : BaseConstruct() { *this = other; }

Version::~Version() = default;

const Version& Version::operator=(const Version& other) {
  if (this == &other) return *this;
  fMajorRev = other.fMajorRev;
  fMinorRev = other.fMinorRev;
  fInfo = other.fInfo;
  fNull = other.fNull;
  return *this;
}

bool Version::operator==(const Version& other) const {
  return fMajorRev == other.fMajorRev && fMinorRev == other.fMinorRev && fInfo == other.fInfo;
}

void Version::setRevision(int majorRev, int minorRev) {
  setMajorRev(majorRev);
  setMinorRev(minorRev);
}

void Version::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:Version", parent);
  if (fNull) return;
  encodeMember(fMajorRev, "iMajorRev", into);
  encodeMember(fMinorRev, "iMinorRev", into);
  encodeMember(fInfo, "iInfo", into);
}

void Version::decode(DOM_Element element) {
  genericDecode("ns2:Version", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iMajorRev", fMajorRev);
  decodeMember(element, "iMinorRev", fMinorRev);
  decodeMember(element, "iInfo", fInfo);
}

// ---- List entries ---------------------------------------------------------

namespace jex::detail {

ServiceInfo* newServiceInfoEntry() { return new ServiceInfo(std::make_unique<std::vector<BaseConstruct*>>()); }

Profile* newProfileEntry() { return new Profile(std::make_shared<std::vector<BaseConstruct*>>()); }

}  // namespace jex::detail
