/*
 * Keeps the state of one call for the transport: its TLS context, its time stamps and the time
 * left of its total limit. It also names the phases in which a call can fail.
 */
#include "jex/soap/internal/Transport.h"

#include "jex/soap/internal/Tls.h"

namespace jex::detail {

CallContext::CallContext() = default;
CallContext::~CallContext() = default;

TlsContext& CallContext::tls() { return *tlsShared(); }

std::shared_ptr<TlsContext> CallContext::tlsShared() {
  std::shared_ptr<TlsContext>& slot = tlsCache != nullptr ? *tlsCache : fOwnTls;
  // Created on first use. Once the slot is filled, later changes to tlsOptions have no effect on
  // it.
  if (!slot) slot = std::make_shared<TlsContext>(tlsOptions);
  return slot;
}

long long CallContext::totalLeftMs() const {
  if (limits.totalMs <= 0) return kNoTimeLimit;
  return totalLeftMs(SteadyClock::now());
}

long long CallContext::totalLeftMs(SteadyTime now) const {
  if (limits.totalMs <= 0) return kNoTimeLimit;
  // Without a stamp the full limit is left. With totalMs 5000 and requestReady 1200 ms ago the
  // result is 3800; past the deadline it is negative.
  const auto start = times.requestReady == SteadyTime() ? now : times.requestReady;
  const auto deadline = start + std::chrono::milliseconds(limits.totalMs);
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
}

double millisBetween(SteadyTime from, SteadyTime to) {
  // A phase that never took place has an unset stamp and counts as 0.
  if (from == SteadyTime() || to == SteadyTime() || to < from) return 0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace jex::detail

const char* JexCallFailure::phaseName(Phase phase) {
  switch (phase) {
    case None:
      return "None";
    case Url:
      return "Url";
    case Resolve:
      return "Resolve";
    case Connect:
      return "Connect";
    case Tls:
      return "Tls";
    case Send:
      return "Send";
    case Receive:
      return "Receive";
    case HttpStatus:
      return "HttpStatus";
    case Framing:
      return "Framing";
    case Parse:
      return "Parse";
    case Fault:
      return "Fault";
    case Decode:
      return "Decode";
    case Limit:
      return "Limit";
  }
  return "?";
}
