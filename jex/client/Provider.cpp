// jex::Provider: the provider's loop over a session of its own.
#include "jex/client/Provider.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace jex {

class ProviderCore {
 public:
  ProviderCore(Session session, std::string service, std::string name)
      : fSession(std::move(session)), fService(std::move(service)), fName(std::move(name)) {}

  ServeStats serve(const Handler& handler, const ServeOptions& options);

  Session fSession;
  const std::string fService;
  const std::string fName;
  std::atomic<bool> fStop{false};

 private:
  // Runs the handler on one job and submits its outcome: the results, or
  // the job failed with the text of what the handler threw.
  bool handle(const Handler& handler, const AcceptedJob& job);
};

Request::Request(Session& session, JobInfo job, Inputs inputs)
    : fSession(&session), fJob(std::move(job)), fInputs(std::move(inputs)) {}

void Request::progress(double percentDone, const std::string& detail) const {
  fSession->reportProgress(fJob, percentDone, detail);
}

bool ProviderCore::handle(const Handler& handler, const AcceptedJob& job) {
  Outputs outputs;
  std::string why;
  bool ok = false;
  try {
    outputs = handler(Request(fSession, job.job, job.inputs));
    ok = true;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "the handler raised an exception that is no std::exception";
  }
  if (ok) {
    fSession.submitResults(job.job, outputs);
  } else {
    fSession.failJob(job.job, why.empty() ? "the handler failed" : why);
  }
  return ok;
}

ServeStats ProviderCore::serve(const Handler& handler, const ServeOptions& options) {
  using Clock = std::chrono::steady_clock;
  const unsigned workers = std::max(1u, options.workers);
  const auto stopping = [&] { return fStop.load() || (options.stop != nullptr && options.stop->load()); };

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<AcceptedJob> queue;
  std::size_t inHand = 0;  // queued or being handled
  bool closing = false;
  std::exception_ptr failure;
  ServeStats stats;

  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    pool.emplace_back([&] {
      for (;;) {
        AcceptedJob job;
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return closing || !queue.empty(); });
          if (queue.empty()) return;
          job = std::move(queue.front());
          queue.pop_front();
        }
        bool served = false;
        std::exception_ptr error;
        try {
          served = handle(handler, job);
        } catch (...) {
          error = std::current_exception();
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          --inHand;
          if (error) {
            if (!failure) failure = error;
          } else if (served) {
            ++stats.served;
          } else {
            ++stats.failed;
          }
        }
        changed.notify_all();
      }
    });
  }

  // Waits up to the poll interval, in short steps so that stop() and the
  // stop flag are seen soon.
  const auto pause = [&](std::chrono::milliseconds interval) {
    const Clock::time_point until = Clock::now() + interval;
    while (!stopping()) {
      const Clock::time_point now = Clock::now();
      if (now >= until) return;
      std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
  };

  std::size_t started = 0;
  Clock::time_point lastBeat = Clock::now();
  try {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure) break;
      }
      if (stopping() || (options.maxJobs != 0 && started >= options.maxJobs)) break;
      if (Clock::now() - lastBeat >= options.heartbeatInterval) {
        fSession.heartbeat();
        lastBeat = Clock::now();
      }
      if (options.onMessage)
        for (const MessageId& id : fSession.inbox()) options.onMessage(fSession.acceptMessage(id));
      std::size_t free;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (inHand >= workers) {
          changed.wait_for(lock, std::min(options.pollInterval, std::chrono::milliseconds(50)));
          continue;
        }
        free = workers - inHand;
      }
      const std::vector<JobId> waiting = fSession.requests();
      std::size_t taken = 0;
      for (std::size_t i = 0; i < waiting.size() && taken < free && !stopping(); ++i) {
        if (options.maxJobs != 0 && started >= options.maxJobs) break;
        std::optional<AcceptedJob> job = fSession.acceptRequest();
        if (!job) break;
        {
          std::lock_guard<std::mutex> lock(mutex);
          queue.push_back(std::move(*job));
          ++inHand;
        }
        ++started;
        ++taken;
        changed.notify_all();
      }
      if (taken == 0) pause(options.pollInterval);
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return stats;
}

Provider::Provider(Session session, std::string service, std::string name)
    : fCore(std::make_unique<ProviderCore>(std::move(session), std::move(service), std::move(name))) {}
Provider::Provider(Provider&& other) noexcept = default;
Provider& Provider::operator=(Provider&& other) noexcept = default;
Provider::~Provider() = default;

ServeStats Provider::serve(Handler handler, const ServeOptions& options) { return fCore->serve(handler, options); }

void Provider::stop() { fCore->fStop.store(true); }

Session& Provider::session() { return fCore->fSession; }
const std::string& Provider::service() const { return fCore->fService; }
const std::string& Provider::name() const { return fCore->fName; }

}  // namespace jex
