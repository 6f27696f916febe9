// The local server of the call benchmarks: the tests' ScriptedServer
// answering every connection with the same Heartbeat reply, recording only
// the first request, and closing each connection after the client has
// closed it (so the client keeps the TIME_WAIT state, as against a real
// broker).
#ifndef JEX_BENCH_BENCHSERVER_H
#define JEX_BENCH_BENCHSERVER_H

#include <string>

#include "support/ScriptedServer.h"

namespace jexbench {

// The HTTP reply of a Heartbeat with the result NOERR.
const std::string& heartbeatReply();
// The options of a server answering heartbeatReply() on `threads` threads,
// over TLS with the tests' certificate (made for the run) when tls is set.
jextest::ServerOptions heartbeatServerOptions(int threads = 1, bool tls = false);

}  // namespace jexbench

#endif
