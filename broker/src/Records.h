// The broker's plain records: what requests carry in and replies carry out.
//
// Texts are UTF-8 as parsed; the fields marked "bytes" hold the decoded bytes
// of a Base64 field, stored and sent back unchanged. Times are milliseconds
// since 1970 UTC, 0 for a time not reached yet.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jexbroker {

// Job states. PAUSED and CANCELLED are the broker's own numbers.
enum JobState : int {
  kLimbo = 0,
  kQueued = 1,
  kProcessing = 2,
  kDone = 3,
  kError = 4,
  kPaused = 5,
  kCancelled = 6,
  kHistory = 1000,
};

inline bool isFinal(int state) { return state == kDone || state == kError || state == kHistory || state == kCancelled; }

// Connection kinds and message party kinds.
enum ConnKind : int { kUserConn = 1, kProviderConn = 2 };
enum PartyKind : int { kPartyUser = 0, kPartyProvider = 1, kPartyBroker = 2 };

struct JobStatus {
  double percent = 0;
  int msLeft = 0;
  int itemsDone = 0;
  int totalItems = 0;
  std::string name;
  std::string detail;
};

struct JobErr {
  std::string description;
  int severity = 0;  // negative: the fatal bit is set
};

struct Notify {
  std::string address;
  int port = 0;
  int type = 0;  // 0 none, 1 e-mail, 2 pop-up
  bool onErrors = false;
  bool onComplete = false;
};

struct JobInfo {
  std::string id;
  std::string batchId;
  std::string service;
  int priority = 0;
  int state = kLimbo;
  std::string provider;
  std::string preferred;
  std::string consumer;
  std::string user;
  std::string name;  // bytes
  bool ignoreResults = false;
  std::int64_t startMs = 0, submitMs = 0, stateMs = 0, completeMs = 0;
  JobStatus status;
  JobErr err;
  Notify notify;
};

struct Param {
  std::string name;
  std::string value;  // bytes when primType is "STRING", else the text
  std::string typeId;
  std::string primType;
  std::string uiName;
  std::string uiDescription;
  bool required = false;
  bool canBeArray = false;
  std::vector<std::string> constraints;  // constraint type first, then its values
};

using Params = std::vector<Param>;

struct JobParamList {
  Params params;
  std::string jobId;
};

struct ServiceParamList {
  Params params;
  int version = 0;
  int direction = 0;  // 0 input, 1 output
  std::string serviceName;
};

struct ParamType {
  std::string typeId;
  std::string primType;
};

struct ServiceInfo {
  std::string name, uiName, uiDescription, version, manufacturer, guiUrl, superclass, superclassVersion;
  std::vector<ParamType> requiredTypes;
};

struct ProviderInfo {
  std::string provider, service, machine, application, machineIp;
  std::string privateInfo;  // bytes
  bool connected = false;
};

struct Profile {
  std::string name;  // bytes (a name, so printable ASCII once checked)
  std::string service;
  Params params;
  int version = 0;
  int compatible = 0, compatibleConnected = 0;
  std::string providerNames, connectedProviderNames;
};

struct ConnInfo {
  std::string id;
  std::int64_t lastSeenMs = 0;
  int type = 0;
  std::string user;
  std::string password;  // only in requests; never written
  bool encrypted = false;
  std::string service, provider, application, machine, ip;
  int port = 0;
};

struct UserInfo {
  std::string name;
  bool admin = false;
  std::string realName, email, phone;
};

struct Party {
  std::string name;
  std::string service;
  int kind = kPartyUser;
};

struct MessageInfo {
  std::string id;
  Party from, to;
  std::string body;  // bytes
  std::string type;
};

struct JobStuff {
  JobInfo info;
  JobParamList params;
  std::string service;
  int priority = 0;
};

}  // namespace jexbroker
