#include "jex/records/ConnectionRecords.h"

#include "jex/records/internal/MemberTable.h"
#include "jex/records/internal/StreamedMembers.h"

using namespace jex::detail;

// ---- The member tables (wire order)

template <>
struct JexRecordMembers<Password> {
  static constexpr const char* kWrittenType = "ns3:Password";
  static constexpr const char* kReadType = "ns2:Password";
  static constexpr auto kMembers =
      std::make_tuple(plain("iPassword", &Password::fPassword), plain("isEncrypted", &Password::fEncrypted));
};

// "iPassword" names both the Password member and the Password's own text:
// members are read in table order and each finds the first element of its
// name below the record, so the outer one is found first.
template <>
struct JexRecordMembers<ConnectionInfo> {
  static constexpr const char* kWrittenType = "ns3:ConnectionInfo";
  static constexpr const char* kReadType = "ns2:ConnectionInfo";
  static constexpr auto kMembers = std::make_tuple(
      plain("iID", &ConnectionInfo::fID), plain("iLastHeartbeat", &ConnectionInfo::fLastHeartbeat),
      simple("iType", &ConnectionInfo::fType), plain("iUserName", &ConnectionInfo::fUserName),
      plain("iPassword", &ConnectionInfo::fPassword), plain("iService", &ConnectionInfo::fService),
      plain("iProvider", &ConnectionInfo::fProvider), plain("iApplication", &ConnectionInfo::fApplication),
      plain("iMachine", &ConnectionInfo::fMachine), plain("iIP", &ConnectionInfo::fIP),
      simple("iPort", &ConnectionInfo::fPort));
};

// Two users that differ only in their phone are equal.
template <>
struct JexRecordMembers<UserInfo> {
  static constexpr const char* kWrittenType = "ns3:UserInfo";
  static constexpr const char* kReadType = "ns2:UserInfo";
  static constexpr auto kMembers = std::make_tuple(
      plain("iUserName", &UserInfo::fUserName), plain("iPassword", &UserInfo::fPassword),
      simple("iIsAdmin", &UserInfo::fIsAdmin), plain("iRealName", &UserInfo::fRealName),
      plain("iEMailAddress", &UserInfo::fEMailAddress), plain<kNotCompared>("iPhone", &UserInfo::fPhone));
};

// ---- Password

Password::Password() { Init(JexString(), false); }
Password::Password(const JexString& password) { Init(password, false); }
Password::Password(const JexString& password, bool encrypted) { Init(password, encrypted); }
Password::Password(const Password& other) : BaseConstruct() { *this = other; }
Password::~Password() = default;

void Password::Init(const JexString& password, bool encrypted) {
  fPassword = password;
  fEncrypted = JexBoolean(encrypted);
}

const Password& Password::operator=(const Password& other) { return assignRecord(*this, other); }

bool Password::operator==(const Password& other) const { return sameMembers(*this, other); }

bool Password::isValid() const { return fPassword.length() <= 255; }

void Password::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void Password::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- ConnectionInfo

ConnectionInfo::ConnectionInfo() = default;
ConnectionInfo::ConnectionInfo(const ConnectionInfo& other) : BaseConstruct() { *this = other; }
ConnectionInfo::~ConnectionInfo() = default;

const ConnectionInfo& ConnectionInfo::operator=(const ConnectionInfo& other) { return assignRecord(*this, other); }

bool ConnectionInfo::operator==(const ConnectionInfo& other) const { return sameMembers(*this, other); }

void ConnectionInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void ConnectionInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- UserInfo

UserInfo::UserInfo() = default;
UserInfo::UserInfo(const UserInfo& other) : BaseConstruct() { *this = other; }
UserInfo::~UserInfo() = default;

const UserInfo& UserInfo::operator=(const UserInfo& other) { return assignRecord(*this, other); }

bool UserInfo::operator==(const UserInfo& other) const { return sameMembers(*this, other); }

void UserInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void UserInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- Read from list documents in one pass

JEX_STREAMED_RECORD(Password)
JEX_STREAMED_RECORD(ConnectionInfo)
JEX_STREAMED_RECORD(UserInfo)
