// Steps that both kinds of load client take through the client library.
#pragma once

#include <string>
#include <vector>

#include "Load.h"
#include "jex/JexClientLib.h"

namespace jexbroker {

// Connects, retrying while the broker cannot be reached (errUnknown) until
// the deadline; provider is empty for a user connection.
bool connectRetrying(BrokerProxy& broker, ConnectionID& connection, const std::string& user,
                     const std::string& provider, std::int64_t deadlineMs, EventLog& log);

// The "text" and "count" parameters of a job and its "result" and "sum"
// results, owned together with the vector they sit on.
class Params {
 public:
  Params();
  ~Params();
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;
  std::vector<BaseConstruct*>* vector() { return values_; }
  // The value of the named parameter, or null when there is none.
  const char* value(const char* name) const;

 private:
  std::vector<BaseConstruct*>* values_;
};

// A parameter list holding the two given parameters, on its own vector.
struct TwoParameters {
  TwoParameters(const char* firstName, const std::string& first, const char* secondName, const std::string& second);
  TwoParameters(const TwoParameters&) = delete;
  TwoParameters& operator=(const TwoParameters&) = delete;
  Parameter a;
  Parameter b;
  std::vector<BaseConstruct*> elements;
};

// The result's wire string ("NOERR", "UNKNOWN", ...).
inline std::string code(const JexResult& r) { return static_cast<const char*>(r.getJexResult()); }

// The identifiers of a list reply, as texts.
std::vector<std::string> idTexts(const std::vector<BaseConstruct*>& ids);

}  // namespace jexbroker
