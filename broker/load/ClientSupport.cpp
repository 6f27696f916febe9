#include "ClientSupport.h"

namespace jexbroker {

bool connectRetrying(BrokerProxy& broker, ConnectionID& connection, const std::string& user,
                     const std::string& provider, std::int64_t deadlineMs, EventLog& log) {
  for (;;) {
    ConnectionInfo info;
    info.setUserName(JexString(user.c_str()));
    info.setPassword(Password(JexString(kPassword)));
    info.setApplication(JexString("jexbroker_load"));
    if (provider.empty()) {
      info.setType(ConnectionInfo::USER);
    } else {
      info.setType(ConnectionInfo::PROVIDER);
      info.setService(JexString(kService));
      info.setProvider(JexString(provider.c_str()));
    }
    const JexResult& r = broker.Connect(&connection, info);
    if (r == JexResult::errNone) return true;
    if (!(r == JexResult::errUnknown) || nowMs() > deadlineMs) {
      log.line(std::string("error Connect ") + code(r));
      return false;
    }
    sleepMs(20);
  }
}

Params::Params() : values_(JexList::getNewOUTVector()) {}

Params::~Params() { JexList::deleteOUTVector(values_, "Parameter"); }

const char* Params::value(const char* name) const {
  for (BaseConstruct* entry : *values_) {
    const Parameter* p = static_cast<const Parameter*>(entry);
    if (p != nullptr && p->getName() == name) return p->getValue();
  }
  return nullptr;
}

TwoParameters::TwoParameters(const char* firstName, const std::string& first, const char* secondName,
                             const std::string& second)
    : a(JexString(firstName), JexString(first.c_str()), ParameterType::kString, JexString(firstName), JexString(""),
        true),
      b(JexString(secondName), JexString(second.c_str()), ParameterType::kInteger, JexString(secondName), JexString(""),
        true),
      elements{&a, &b} {}

std::vector<std::string> idTexts(const std::vector<BaseConstruct*>& ids) {
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (BaseConstruct* entry : ids) out.emplace_back(static_cast<const char*>(static_cast<JobID*>(entry)->getID()));
  return out;
}

}  // namespace jexbroker
