// The provider-administration operations: reading, changing, registering
// and deleting the providers of a service, and listing their names (all of
// them or the connected ones). Reading a provider's record and listing
// providers convert the names they send from UTF-8 to local text (on
// copies); the operations that change providers send their names as the
// caller holds them.
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/Call.h"
#include "jex/records/ServiceRecords.h"

using jex::detail::Call;

const JexResult& BrokerProxy::GetProviderInfo(ConnectionID& connection, JexString& serviceName,
                                              JexString& providerName, ProviderInfo* info) {
  return Call(*this, "GetProviderInfo")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .convertedCopy("providerName", providerName)
      .out("info", info)
      .run();
}

const JexResult& BrokerProxy::SetProviderInfo(ConnectionID& connection, JexString& serviceName,
                                              JexString& providerName, ProviderInfo& info) {
  return Call(*this, "SetProviderInfo")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .arg("info", info)
      .run();
}

const JexResult& BrokerProxy::AddProvider(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                          JexString& machineName, JexString& appName, ProviderInfo& info) {
  return Call(*this, "AddProvider")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .arg("machineName", machineName)
      .arg("appName", appName)
      .arg("info", info)
      .run();
}

const JexResult& BrokerProxy::DeleteProvider(ConnectionID& connection, JexString& serviceName,
                                             JexString& providerName) {
  return Call(*this, "DeleteProvider")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .run();
}

const JexResult& BrokerProxy::ListProviders(ConnectionID& connection, JexString& serviceName, OutVector* providers) {
  return Call(*this, "ListProviders")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("ProvidersAsString", "Name", "string", providers)
      .run();
}

const JexResult& BrokerProxy::ListConnectedProviders(ConnectionID& connection, JexString& serviceName,
                                                     OutVector* providers) {
  return Call(*this, "ListConnectedProviders")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("ProvidersAsString", "Name", "string", providers)
      .run();
}
