// Lookups on the registered services and providers shared by several groups
// of operations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Call.h"

namespace jexbroker {

bool serviceExists(Db& db, const std::string& service);
bool providerExists(Db& db, const std::string& service, const std::string& provider);
// Throw Fail{UNKNOWN_SERVICE} / Fail{UNKNOWN_PROVIDER}.
void requireService(Db& db, const std::string& service);
void requireProvider(Db& db, const std::string& service, const std::string& provider);

// A name for a new user, service, provider or profile: USING_COMPOUND_NAME
// when it holds a "\", bad for every other violation.
void requireName(std::string_view name, Res bad);

// Registered providers of a service, by name.
std::vector<std::string> providerNames(Db& db, const std::string& service);
// Those with a live provider connection, by name.
std::vector<std::string> connectedProviderNames(Call& c, const std::string& service);
bool providerConnected(Call& c, const std::string& service, const std::string& provider);

// Ends the provider connections of a provider (all providers of the service
// when provider is empty).
void endProviderConnections(Db& db, const std::string& service, const std::string& provider);

}  // namespace jexbroker
