// jex::Provider: a provider's loop. serve() lists the requests, accepts
// them, hands each to the handler on one of its worker threads, submits
// what the handler returns as the job's results (or fails the job with the
// text of what the handler threw) and keeps the connection alive with
// heartbeats, until stop(), the stop flag or the maximum number of jobs.
#ifndef JEX_CLIENT_PROVIDER_H
#define JEX_CLIENT_PROVIDER_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "jex/JexExport.h"
#include "jex/client/Client.h"
#include "jex/client/Values.h"

namespace jex {

class ProviderCore;

/// One accepted job as the handler sees it: the job, its inputs, and a way
/// to report progress.
class JEX_API Request {
 public:
  /// The job (state processing).
  const JobInfo& job() const { return fJob; }
  /// Its inputs.
  const Inputs& inputs() const { return fInputs; }
  /// Reports progress: percent done (0 to 100) and a text on the step;
  /// raises jex::Error when the broker refuses.
  void progress(double percentDone, const std::string& detail = "") const;

 private:
  friend class ProviderCore;
  Request(Session& session, JobInfo job, Inputs inputs);

  Session* fSession;
  JobInfo fJob;
  Inputs fInputs;
};

/// The handler: computes a job's outputs from its request. What it throws
/// fails the job with the exception's text.
using Handler = std::function<Outputs(const Request&)>;

/// How serve() runs.
struct JEX_API ServeOptions {
  std::chrono::milliseconds pollInterval{200};         ///< the pause when no request waits
  std::chrono::milliseconds heartbeatInterval{10000};  ///< at least this often a heartbeat
  unsigned workers = 1;                                ///< jobs handled at once
  std::size_t maxJobs = 0;                             ///< stop after this many jobs (0: no limit)
  /// serve() ends, after the jobs in hand, once this is set; null for none.
  const std::atomic<bool>* stop = nullptr;
  /// Called, on the loop's thread, with each message that reaches the
  /// provider (each is accepted first); empty to leave messages alone.
  std::function<void(const Message&)> onMessage;
};

/// What a serve() did.
struct JEX_API ServeStats {
  std::size_t served = 0;  ///< jobs whose results were submitted
  std::size_t failed = 0;  ///< jobs whose handler threw
};

/// A provider of a service, logged in (Client::provider). Move-only.
class JEX_API Provider {
 public:
  /// Takes over the other provider.
  Provider(Provider&& other) noexcept;
  /// Takes over the other provider.
  Provider& operator=(Provider&& other) noexcept;
  /// Logs out, quietly (call stop() and let serve() return first).
  ~Provider();
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  /// Runs the loop until stop(), the stop flag or maxJobs; returns what it
  /// did. A call of the broker that fails inside the loop (other than a
  /// job's progress report) raises jex::Error after the jobs in hand end.
  ServeStats serve(Handler handler, const ServeOptions& options = {});
  /// Ends serve() after the jobs in hand; may be called from any thread
  /// (also before serve(), which then returns at once).
  void stop();
  /// The provider's session, for calls of its own.
  Session& session();
  /// The service.
  const std::string& service() const;
  /// The provider's name.
  const std::string& name() const;

 private:
  friend class Client;
  Provider(Session session, std::string service, std::string name);

  std::unique_ptr<ProviderCore> fCore;
};

}  // namespace jex

#endif
