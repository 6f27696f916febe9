// The service and profile operations: reading a service's parameter lists
// and record, registering, changing and deleting services, listing them,
// and reading, storing, deleting and listing a service's profiles.
// Queries convert the service name they send from UTF-8 to local text (on a
// copy); the operations that change the broker's catalog send their names
// as the caller holds them. A profile name travels Base64-coded when a
// profile is stored (AddProfile, UpdateProfile) and as the caller holds it
// otherwise.
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/ServiceRecords.h"

using jex::detail::Call;

// ---- Services

const JexResult& BrokerProxy::GetServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                           ServiceParameterList* parameters) {
  return Call(*this, "GetServiceInputParameterList")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::GetOfflineServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                                  ServiceParameterList* parameters) {
  return Call(*this, "GetOfflineServiceInputParameterList")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::GetRawServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                              ServiceParameterList* parameters) {
  return Call(*this, "GetRawServiceInputParameterList")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::GetServiceOutputParameterList(ConnectionID& connection, JexString& serviceName,
                                                            ServiceParameterList* parameters) {
  return Call(*this, "GetServiceOutputParameterList")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::GetServiceInfo(ConnectionID& connection, JexString& serviceName, ServiceInfo* info) {
  return Call(*this, "GetServiceInfo")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .out("serviceInfoAsString", info)
      .run();
}

const JexResult& BrokerProxy::SetServiceInfo(ConnectionID& connection, JexString& serviceName, ServiceInfo& info) {
  return Call(*this, "SetServiceInfo")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("serviceInfoAsString", info)
      .run();
}

const JexResult& BrokerProxy::AddService(ConnectionID& connection, JexString& serviceName, ServiceInfo& info) {
  return Call(*this, "AddService")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("serviceInfoAsString", info)
      .run();
}

const JexResult& BrokerProxy::DeleteService(ConnectionID& connection, JexString& serviceName) {
  return Call(*this, "DeleteService").arg("connectionID", connection).arg("serviceName", serviceName).run();
}

const JexResult& BrokerProxy::SetServiceParameterList(ConnectionID& connection, JexString& serviceName,
                                                      ServiceParameterList& inputs, ServiceParameterList& outputs) {
  return Call(*this, "SetServiceParameterList")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("inListAsString", inputs)
      .arg("outListAsString", outputs)
      .run();
}

const JexResult& BrokerProxy::ListServicesInfo(ConnectionID& connection, OutVector* services) {
  return Call(*this, "ListServicesInfo")
      .arg("connectionID", connection)
      .outList("servicesAsString", "ServiceInfo", "ServiceInfo", services)
      .run();
}

const JexResult& BrokerProxy::ListServices(ConnectionID& connection, OutVector* services) {
  return Call(*this, "ListServices")
      .arg("connectionID", connection)
      .outList("servicesAsString", "Name", "string", services)
      .run();
}

const JexResult& BrokerProxy::ListConnectedServices(ConnectionID& connection, OutVector* services) {
  return Call(*this, "ListConnectedServices")
      .arg("connectionID", connection)
      .outList("servicesAsString", "Name", "string", services)
      .run();
}

// ---- Profiles

const JexResult& BrokerProxy::GetProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                                         Profile* profile) {
  return Call(*this, "GetProfile")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("profileName", profileName)
      .out("profileAsString", profile)
      .run();
}

const JexResult& BrokerProxy::AddProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                                         Profile& profile) {
  return Call(*this, "AddProfile")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .base64Copy("profileName", profileName)
      .arg("profileAsString", profile)
      .run();
}

const JexResult& BrokerProxy::UpdateProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                                            Profile& profile) {
  return Call(*this, "UpdateProfile")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .base64Copy("profileName", profileName)
      .arg("profileAsString", profile)
      .run();
}

const JexResult& BrokerProxy::DeleteProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName) {
  return Call(*this, "DeleteProfile")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("profileName", profileName)
      .run();
}

const JexResult& BrokerProxy::ListProfiles(ConnectionID& connection, JexString& serviceName, OutVector* profiles) {
  return Call(*this, "ListProfiles")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("profilesAsString", "Name", "string", profiles)
      .run();
}

const JexResult& BrokerProxy::ListProfilesInfo(ConnectionID& connection, JexString& serviceName, OutVector* profiles) {
  return Call(*this, "ListProfilesInfo")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("profilesAsString", "Profile", "Profile", profiles)
      .run();
}
