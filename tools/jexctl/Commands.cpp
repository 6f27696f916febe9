#include "Commands.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "Progress.h"
#include "Runner.h"
#include "Typing.h"
#include "Views.h"

namespace jexctl {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that are not UTF-8 (a command's output, say) are written as U+FFFD
// rather than ending the program.
void printJson(const json& doc) { std::cout << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n"; }

json errorJson(const std::string& code, const std::string& operation, const std::string& detail) {
  return json{{"error", {{"code", code}, {"operation", operation}, {"detail", detail}}}};
}

// One argument the way a table shows it (no line ends).
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

// Prints rows in columns as wide as their widest cell (UTF-8 aware).
void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<int> widths;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], displayWidth(oneLine(row[i])));
    }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      const std::string cell = oneLine(row[i]);
      line += cell;
      if (i + 1 < row.size()) line += std::string(widths[i] - displayWidth(cell) + 2, ' ');
    }
    std::cout << line << "\n";
  }
}

std::string percentCell(double percent) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f %%", std::clamp(percent, 0.0, 100.0));
  return buf;
}

std::optional<jex::JobState> parseState(const std::string& text) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (jex::JobState s :
       {jex::JobState::Limbo, jex::JobState::Queued, jex::JobState::Processing, jex::JobState::Done,
        jex::JobState::Failed, jex::JobState::Paused, jex::JobState::Cancelled, jex::JobState::History})
    if (t == jex::jobStateName(s)) return s;
  if (t == "error") return jex::JobState::Failed;
  return std::nullopt;
}

std::string phaseText(jex::CallFailure::Phase phase) {
  std::string name = jex::callPhaseName(phase);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Everything a command needs: the settings, the client, and the session
// once logged in.
class Context {
 public:
  explicit Context(Args& args) : a(args) {}

  Args& a;
  Settings settings;

  void resolve() {
    const std::string file = a.settingsFile.empty() ? defaultSettingsFile() : a.settingsFile;
    if (!a.settingsFile.empty() && ::access(a.settingsFile.c_str(), R_OK) != 0)
      throw UsageError("cannot read the settings file " + a.settingsFile);
    settings = resolveSettings(a.where, readSettingsFile(file), processEnv);
    if (settings.url.empty()) throw UsageError("no broker URL: give --url, set JEX_URL or url in " + file);
    if (settings.user.empty()) throw UsageError("no user: give --user, set JEX_USER or user in " + file);
  }

  jex::Client& client() {
    if (!fClient) {
      jex::ClientOptions options;
      options.tls.caFile = settings.caFile;
      if (settings.insecure) {
        options.tls.verifyPeer = false;
        std::cerr << "jexctl: warning: --insecure: the broker's certificate is not checked\n";
      }
      if (a.trace) options.trace = traceEvent;
      // A provider registered for a machine must connect from it.
      char host[256] = {};
      if (::gethostname(host, sizeof host - 1) == 0) options.machine = host;
      fClient.emplace(settings.url, options);
    }
    return *fClient;
  }

  jex::Session& session() {
    if (!fSession) {
      // Read first, so that a missing password is a usage error even when
      // the broker is down.
      const std::string password = readPassword(settings, "Password for " + settings.user + ": ");
      fSession.emplace(client().login(settings.user, password, a.application));
    }
    return *fSession;
  }

  std::string password() { return readPassword(settings, "Password for " + settings.user + ": "); }

  static void traceEvent(const jex::TraceEvent& e) {
    std::ostringstream out;
    out << "trace: " << e.operation << " " << (e.result ? jex::resultCodeName(*e.result) : "no result");
    if (e.failure.failed()) out << " (" << phaseText(e.failure.phase) << ": " << e.failure.detail << ")";
    out << " " << e.failure.elapsedMs << " ms\n";
    out << "trace: > " << oneLine(e.request) << "\n";
    out << "trace: < " << oneLine(e.reply) << "\n";
    std::cerr << out.str() << std::flush;
  }

 private:
  std::optional<jex::Client> fClient;
  std::optional<jex::Session> fSession;
};

std::string jobName(const jex::JobInfo& job) { return job.name.empty() ? "-" : job.name; }

void printJobText(const jex::JobInfo& j) {
  std::vector<std::vector<std::string>> rows = {
      {"id:", j.id.str()},
      {"name:", j.name},
      {"service:", j.service},
      {"state:", stateName(j.state)},
      {"priority:", std::to_string(j.priority)},
      {"user:", j.user},
      {"provider:", j.provider.empty() ? "-" : j.provider},
      {"done:",
       percentCell(j.status.percentDone) + (j.status.totalItems ? " (" + std::to_string(j.status.itemsDone) + " of " +
                                                                      std::to_string(j.status.totalItems) + " items)"
                                                                : "")},
      {"status:", j.status.name + (j.status.detail.empty() ? "" : ": " + j.status.detail)},
      {"submitted:", localTime(j.submitTime)},
      {"started:", localTime(j.startTime)},
      {"completed:", localTime(j.completeTime)}};
  if (!j.error.description.empty()) rows.push_back({"error:", j.error.description});
  printTable(rows);
}

void printValuesText(const jex::ValueList& values) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& v : values) rows.push_back({v.name(), "=", v.text()});
  printTable(rows);
}

// --- the commands --------------------------------------------------------

int ping(Context& c) {
  jex::Session& s = c.session();
  const auto start = Clock::now();
  s.heartbeat();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (c.a.json) {
    printJson({{"url", c.settings.url}, {"user", c.settings.user}, {"round_trip_ms", ms}});
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    std::cout << "heartbeat from " << c.settings.url << ": " << buf << "\n";
  }
  return kExitOk;
}

int services(Context& c) {
  auto list = c.session().services();
  std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  if (c.a.json) {
    json out = json::array();
    for (const auto& s : list) out.push_back(serviceInfoJson(s));
    printJson({{"services", out}});
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows = {{"NAME", "VERSION", "DESCRIPTION"}};
  for (const auto& s : list) rows.push_back({s.name, s.version, s.uiDescription});
  printTable(rows);
  return kExitOk;
}

int service(Context& c) {
  jex::Service s = c.session().service(c.a.service);
  if (c.a.json) {
    printJson({{"service", serviceJson(s)}});
    return kExitOk;
  }
  std::cout << s.info.name;
  if (!s.info.version.empty()) std::cout << " " << s.info.version;
  if (!s.info.uiDescription.empty()) std::cout << ": " << s.info.uiDescription;
  std::cout << "\n";
  for (auto [title, list] : {std::pair{"inputs", &s.inputs}, std::pair{"outputs", &s.outputs}}) {
    std::cout << "\n" << title << ":\n";
    std::vector<std::vector<std::string>> rows = {{"  NAME", "TYPE", "REQUIRED", "DEFAULT", "DESCRIPTION"}};
    for (const auto& p : *list)
      rows.push_back({"  " + p.value.name(), p.value.type(), p.required ? "yes" : "no",
                      p.value.text().empty() ? "-" : p.value.text(),
                      p.uiDescription.empty() ? p.uiName : p.uiDescription});
    printTable(rows);
  }
  return kExitOk;
}

// Redraws bars on a terminal, or prints plain lines, as jobs change.
class WaitDisplay {
 public:
  WaitDisplay(bool live) : fLive(live) {}

  void show(const std::vector<jex::JobInfo>& jobs, const std::vector<bool>& changed) {
    std::vector<JobView> views;
    for (const auto& j : jobs) views.push_back(view(j));
    if (fLive) {
      std::cout << redraw(views, width(), fLines) << std::flush;
      fLines = static_cast<int>(views.size());
      return;
    }
    for (size_t i = 0; i < views.size(); ++i)
      if (changed[i]) std::cout << plainLine(views[i]) << "\n" << std::flush;
  }

 private:
  static int width() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* c = std::getenv("COLUMNS"); c && std::atoi(c) > 0) return std::atoi(c);
    return 80;
  }

  JobView view(const jex::JobInfo& j) const {
    JobView v;
    v.id = j.id.str();
    v.name = j.name;
    v.state = stateName(j.state);
    v.percent = j.state == jex::JobState::Done || j.state == jex::JobState::History ? 100 : j.status.percentDone;
    v.statusName = j.status.name;
    v.statusDetail = j.state == jex::JobState::Failed ? j.error.description : j.status.detail;
    v.millisecondsLeft = static_cast<long>(j.status.millisecondsLeft);
    v.finished = jex::isFinal(j.state);
    // From submission to completion (or now), on the broker's clock where it
    // gives both ends.
    const auto now = std::chrono::system_clock::now();
    if (j.submitTime) {
      auto end = v.finished && j.completeTime ? *j.completeTime : now;
      v.elapsedSeconds = std::max(0.0, std::chrono::duration<double>(end - *j.submitTime).count());
    } else {
      v.elapsedSeconds = std::chrono::duration<double>(Clock::now() - fStart).count();
    }
    return v;
  }

  bool fLive;
  int fLines = 0;
  Clock::time_point fStart = Clock::now();
};

// Waits for the jobs; returns their last records (finished, unless the
// timeout passed first).
std::vector<jex::JobInfo> waitFor(Context& c, const std::vector<jex::JobId>& ids, bool display) {
  jex::Session& s = c.session();
  // With --json standard output holds the one document only.
  display = display && !c.a.json;
  const bool live = display && ::isatty(STDOUT_FILENO);
  WaitDisplay screen(live);
  std::vector<jex::JobInfo> jobs(ids.size());
  std::vector<bool> seen(ids.size(), false);
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(c.a.timeoutSeconds * 1000));
  auto interval = std::chrono::milliseconds(50);
  auto lastDraw = Clock::now();
  while (true) {
    std::vector<bool> changed(ids.size(), false);
    bool allFinal = true, any = false;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (seen[i] && jex::isFinal(jobs[i].state)) continue;
      jex::JobInfo j = s.job(ids[i]);
      if (!seen[i] || j.state != jobs[i].state || j.status != jobs[i].status) changed[i] = any = true;
      seen[i] = true;
      jobs[i] = std::move(j);
      allFinal = allFinal && jex::isFinal(jobs[i].state);
    }
    for (const auto& j : jobs) allFinal = allFinal && jex::isFinal(j.state);
    // A terminal's bars also move on with the clock.
    if (display && (any || (live && Clock::now() - lastDraw >= std::chrono::seconds(1)))) {
      screen.show(jobs, changed);
      lastDraw = Clock::now();
    }
    if (allFinal) return jobs;
    if (c.a.timeoutSeconds > 0 && Clock::now() >= deadline) return jobs;
    interval = any ? std::chrono::milliseconds(50) : std::min(interval * 2, std::chrono::milliseconds(250));
    std::this_thread::sleep_for(interval);
  }
}

bool completed(const jex::JobInfo& j) { return j.state == jex::JobState::Done || j.state == jex::JobState::History; }

int submit(Context& c) {
  jex::Session& s = c.session();
  jex::Service svc = s.service(c.a.service);
  jex::Inputs inputs;
  try {
    inputs = inputsFromAssignments(c.a.service, svc.inputs, c.a.assignments);
  } catch (const TypeError& e) {
    throw UsageError(e.what());
  }
  jex::SubmitOptions options;
  options.name = c.a.name;
  if (c.a.priority) options.priority = *c.a.priority;
  const jex::JobId id = s.submit(c.a.service, inputs, options);
  if (!c.a.wait) {
    if (c.a.json)
      printJson({{"id", id.str()}});
    else
      std::cout << id.str() << "\n";
    return kExitOk;
  }
  if (!c.a.json) std::cout << id.str() << "\n" << std::flush;
  jex::JobInfo job = waitFor(c, {id}, true).front();
  if (!completed(job)) {
    if (c.a.json) printJson({{"id", id.str()}, {"job", jobJson(job)}, {"results", nullptr}});
    std::cerr << "jexctl: job " << id.str() << " ended " << stateName(job.state)
              << (job.error.description.empty() ? "" : ": " + job.error.description) << "\n";
    return kExitRefused;
  }
  jex::JobResults results = s.acceptResults(id);
  if (c.a.json) {
    printJson({{"id", id.str()}, {"job", jobJson(results.job)}, {"results", valuesJson(results.outputs)}});
  } else {
    printValuesText(results.outputs);
  }
  return kExitOk;
}

int jobs(Context& c) {
  jex::JobFilter filter;
  if (c.a.stateFilter) {
    filter.state = parseState(*c.a.stateFilter);
    if (!filter.state) throw UsageError("--state: unknown state \"" + *c.a.stateFilter + "\"");
  }
  if (c.a.serviceFilter) filter.service = *c.a.serviceFilter;
  std::vector<jex::JobInfo> list = c.session().jobs(filter);
  std::stable_sort(list.begin(), list.end(), [](const jex::JobInfo& x, const jex::JobInfo& y) {
    if (x.submitTime != y.submitTime) return x.submitTime < y.submitTime;
    return x.id.str().size() != y.id.str().size() ? x.id.str().size() < y.id.str().size() : x.id < y.id;
  });
  if (c.a.limit > 0 && list.size() > static_cast<size_t>(c.a.limit)) list.erase(list.begin(), list.end() - c.a.limit);
  if (c.a.json) {
    json out = json::array();
    for (const auto& j : list) out.push_back(jobJson(j));
    printJson({{"jobs", out}});
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows = {{"ID", "NAME", "SERVICE", "STATE", "DONE", "SUBMITTED"}};
  for (const auto& j : list)
    rows.push_back({j.id.str(), jobName(j), j.service, stateName(j.state), percentCell(j.status.percentDone),
                    localTime(j.submitTime)});
  printTable(rows);
  return kExitOk;
}

int job(Context& c) {
  jex::JobInfo j = c.session().job(jex::JobId(c.a.ids.front()));
  if (c.a.json)
    printJson({{"job", jobJson(j)}});
  else
    printJobText(j);
  return kExitOk;
}

int params(Context& c) {
  jex::Inputs in = c.session().parameters(jex::JobId(c.a.ids.front()));
  if (c.a.json)
    printJson({{"id", c.a.ids.front()}, {"inputs", valuesJson(in)}});
  else
    printValuesText(in);
  return kExitOk;
}

int results(Context& c) {
  jex::JobResults r = c.session().acceptResults(jex::JobId(c.a.ids.front()));
  if (c.a.json)
    printJson({{"id", c.a.ids.front()}, {"job", jobJson(r.job)}, {"results", valuesJson(r.outputs)}});
  else
    printValuesText(r.outputs);
  return kExitOk;
}

int control(Context& c) {
  jex::Session& s = c.session();
  static const std::map<std::string, std::pair<void (jex::Session::*)(const jex::JobId&), const char*>> actions = {
      {"cancel", {&jex::Session::cancel, "cancelled"}},
      {"pause", {&jex::Session::pause, "paused"}},
      {"resume", {&jex::Session::resume, "resumed"}},
      {"restart", {&jex::Session::restart, "restarted"}},
      {"delete", {&jex::Session::deleteJob, "deleted"}}};
  const auto& [call, done] = actions.at(c.a.command);
  json ids = json::array();
  for (const std::string& id : c.a.ids) {
    (s.*call)(jex::JobId(id));
    ids.push_back(id);
    if (!c.a.json) std::cout << id << " " << done << "\n";
  }
  if (c.a.json) printJson({{"action", c.a.command}, {"jobs", ids}});
  return kExitOk;
}

int wait(Context& c) {
  std::vector<jex::JobId> ids;
  for (const auto& id : c.a.ids) ids.emplace_back(id);
  std::vector<jex::JobInfo> jobs = waitFor(c, ids, true);
  bool allDone = true, allFinal = true;
  for (const auto& j : jobs) {
    allDone = allDone && completed(j);
    allFinal = allFinal && jex::isFinal(j.state);
  }
  if (c.a.json) {
    json out = json::array();
    for (const auto& j : jobs) out.push_back(jobJson(j));
    printJson({{"jobs", out}, {"completed", allDone}, {"timed_out", !allFinal}});
  }
  if (!allFinal) std::cerr << "jexctl: gave up waiting after " << c.a.timeoutSeconds << " s\n";
  for (const auto& j : jobs)
    if (jex::isFinal(j.state) && !completed(j))
      std::cerr << "jexctl: job " << j.id.str() << " ended " << stateName(j.state)
                << (j.error.description.empty() ? "" : ": " + j.error.description) << "\n";
  return allDone ? kExitOk : kExitRefused;
}

jex::Recipient parseRecipient(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos) return jex::Recipient::user(text);
  if (at == 0 || at + 1 == text.size()) throw UsageError("recipient: expected USER or PROVIDER@SERVICE");
  return jex::Recipient::provider(text.substr(0, at), text.substr(at + 1));
}

int send(Context& c) {
  const jex::Recipient to = parseRecipient(c.a.recipient);
  c.session().send(to, c.a.text, c.a.type.empty() ? jex::MessageType::kUserInfo : c.a.type);
  if (c.a.json)
    printJson({{"sent", true}, {"to", recipientJson(to)}});
  else
    std::cout << "sent to " << recipientText(to) << "\n";
  return kExitOk;
}

int inbox(Context& c) {
  jex::Session& s = c.session();
  std::vector<jex::Message> messages;
  for (const auto& id : s.inbox()) messages.push_back(s.message(id));
  if (c.a.json) {
    json out = json::array();
    for (const auto& m : messages) out.push_back(messageJson(m));
    printJson({{"messages", out}});
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows = {{"ID", "FROM", "TYPE", "TEXT"}};
  for (const auto& m : messages) {
    std::string first = m.body.substr(0, m.body.find('\n'));
    if (displayWidth(first) > 60) first = first.substr(0, 57) + "...";
    rows.push_back({m.id.str(), recipientText(m.from), m.type, first});
  }
  printTable(rows);
  return kExitOk;
}

int read(Context& c) {
  jex::Message m = c.session().acceptMessage(jex::MessageId(c.a.messageId));
  if (c.a.json) {
    printJson({{"message", messageJson(m)}});
    return kExitOk;
  }
  std::cout << "from: " << recipientText(m.from) << "\ntype: " << m.type << "\n\n" << m.body << "\n";
  return kExitOk;
}

// --- serve ------------------------------------------------------------------

std::atomic<bool> gStop{false};
extern "C" void onStopSignal(int) { gStop.store(true); }

int serve(Context& c) {
  // The loop keeps the password for its heartbeats and reconnects no more
  // than the library does; read it once.
  const std::string password = c.password();
  jex::Provider provider = c.client().provider(c.a.service, c.a.provider, c.settings.user, password, c.a.application);
  const std::vector<jex::ParameterTemplate> outputs = provider.session().outputTemplate(c.a.service);

  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sa.sa_flags = SA_RESETHAND;  // a second signal ends jexctl at once
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  std::mutex logLock;
  auto log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logLock);
    // With --json standard output holds the one document only.
    (c.a.json ? std::cerr : std::cout) << line << "\n" << std::flush;
  };
  log("serving " + c.a.provider + "@" + c.a.service + " at " + c.settings.url);

  jex::ServeOptions options;
  options.workers = static_cast<unsigned>(c.a.workers);
  options.maxJobs = static_cast<size_t>(c.a.jobs);
  options.pollInterval = std::chrono::milliseconds(c.a.pollMs);
  options.stop = &gStop;
  const std::vector<std::string> command = c.a.commandLine;
  jex::ServeStats stats = provider.serve(
      [&](const jex::Request& request) {
        const jex::JobInfo& job = request.job();
        json in = json::object();
        RunRequest run;
        run.argv = command;
        for (const jex::Value& v : request.inputs()) {
          in[v.name()] = v.text();
          run.environment.emplace_back(inputVariable(v.name()), v.text());
        }
        run.environment.emplace_back("JEX_JOB_ID", job.id.str());
        run.environment.emplace_back("JEX_JOB_NAME", job.name);
        run.environment.emplace_back("JEX_SERVICE", job.service);
        run.input = in.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        log(job.id.str() + " started" + (job.name.empty() ? "" : " (" + job.name + ")"));
        RunOutcome outcome = runCommand(
            run,
            [&](double percent, const std::string& detail) {
              try {
                request.progress(percent, detail);
              } catch (const jex::Error& e) {
                log(job.id.str() + " progress not reported: " + e.what());
              }
            },
            "[" + job.id.str() + "] ");
        if (outcome.status != 0) {
          std::string why = outcome.lastErrorLine.empty()
                                ? "the command ended with exit status " + std::to_string(outcome.status)
                                : outcome.lastErrorLine;
          log(job.id.str() + " failed: " + why);
          throw std::runtime_error(why);
        }
        try {
          jex::Outputs result = outputsFromCommand(outputs, outcome.output);
          log(job.id.str() + " done");
          return result;
        } catch (const TypeError& e) {
          log(job.id.str() + " failed: " + e.what());
          throw std::runtime_error(e.what());
        }
      },
      options);
  log("stopped after " + std::to_string(stats.served) + " served, " + std::to_string(stats.failed) + " failed");
  if (c.a.json) printJson({{"served", stats.served}, {"failed", stats.failed}});
  return kExitOk;
}

// --- administration -----------------------------------------------------------

std::string newPassword(Context& c) {
  Settings from;
  from.passwordFile = c.a.newPasswordFile;
  if (const char* env = std::getenv("JEX_NEW_PASSWORD")) {
    std::string p = env;
    ::unsetenv("JEX_NEW_PASSWORD");
    if (!p.empty()) return p;
  }
  if (from.passwordFile.empty() && !::isatty(STDIN_FILENO))
    throw UsageError("no password for the new user: give --new-password-file or set JEX_NEW_PASSWORD");
  // readPassword looks at JEX_PASSWORD first, which is the caller's own:
  // it was taken out of the environment when the session logged in.
  std::string p = readPassword(from, "New password for " + c.a.user + ": ");
  if (from.passwordFile.empty() && readPassword(from, "Again: ") != p) throw UsageError("the passwords do not match");
  return p;
}

int user(Context& c) {
  jex::Session& s = c.session();
  if (c.a.command == "user list") {
    auto list = s.users();
    std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
    if (c.a.json) {
      json out = json::array();
      for (const auto& u : list) out.push_back(userJson(u));
      printJson({{"users", out}});
      return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {{"NAME", "ADMIN", "REAL NAME", "EMAIL"}};
    for (const auto& u : list) rows.push_back({u.name, u.admin ? "yes" : "no", u.realName, u.email});
    printTable(rows);
    return kExitOk;
  }
  if (c.a.command == "user add") {
    jex::UserInfo u = s.addUser(c.a.user, newPassword(c));
    if (c.a.admin) {
      u.admin = true;
      s.setUserInfo(u);
    }
    if (c.a.json)
      printJson({{"user", userJson(u)}});
    else
      std::cout << "user " << u.name << " added" << (u.admin ? " (administrator)" : "") << "\n";
    return kExitOk;
  }
  s.deleteUser(c.a.user);
  if (c.a.json)
    printJson({{"deleted", c.a.user}});
  else
    std::cout << "user " << c.a.user << " deleted\n";
  return kExitOk;
}

int provider(Context& c) {
  jex::Session& s = c.session();
  const std::string& cmd = c.a.command;
  const std::string who = c.a.provider + "@" + c.a.service;
  if (cmd == "provider list") {
    std::vector<std::string> services = c.a.service.empty() ? s.serviceNames() : std::vector{c.a.service};
    std::sort(services.begin(), services.end());
    std::vector<jex::ProviderInfo> list;
    for (const auto& svc : services) {
      auto names = s.providerNames(svc);
      std::sort(names.begin(), names.end());
      for (const auto& name : names) list.push_back(s.providerInfo(svc, name));
    }
    if (c.a.json) {
      json out = json::array();
      for (const auto& p : list) out.push_back(providerJson(p));
      printJson({{"providers", out}});
      return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {{"SERVICE", "PROVIDER", "CONNECTED"}};
    for (const auto& p : list) rows.push_back({p.service, p.provider, p.connected ? "yes" : "no"});
    printTable(rows);
    return kExitOk;
  }
  std::string done;
  if (cmd == "provider add") {
    jex::ProviderInfo p;
    p.service = c.a.service;
    p.provider = c.a.provider;
    s.addProvider(p);
    done = "provider " + who + " added";
  } else if (cmd == "provider delete") {
    s.deleteProvider(c.a.service, c.a.provider);
    done = "provider " + who + " deleted";
  } else {
    s.bindProvider(c.a.service, c.a.provider, c.a.user);
    done = c.a.user.empty() ? "provider " + who + " unbound" : "provider " + who + " is served by " + c.a.user;
  }
  if (c.a.json)
    printJson({{"action", cmd.substr(9)}, {"service", c.a.service}, {"provider", c.a.provider}, {"user", c.a.user}});
  else
    std::cout << done << "\n";
  return kExitOk;
}

int serviceAdmin(Context& c) {
  jex::Session& s = c.session();
  if (c.a.command == "service delete") {
    s.deleteService(c.a.service);
    if (c.a.json)
      printJson({{"deleted", c.a.service}});
    else
      std::cout << "service " << c.a.service << " deleted\n";
    return kExitOk;
  }
  std::vector<jex::ParameterTemplate> in, out;
  jex::ServiceInfo info;
  info.name = c.a.service;
  info.uiDescription = c.a.text;
  if (!c.a.templatesFile.empty()) {
    std::ifstream file(c.a.templatesFile);
    json doc = json::parse(file, nullptr, false);
    if (!doc.is_object()) throw UsageError(c.a.templatesFile + ": not a JSON object");
    // The output of `service NAME --json` serves as well.
    if (doc.contains("service") && doc["service"].is_object()) doc = doc["service"];
    try {
      in = templatesFromJson(doc.value("inputs", json()), c.a.templatesFile + ": inputs");
      out = templatesFromJson(doc.value("outputs", json()), c.a.templatesFile + ": outputs");
    } catch (const TypeError& e) {
      throw UsageError(e.what());
    }
    if (info.uiDescription.empty() && doc.contains("description") && doc["description"].is_string())
      info.uiDescription = doc["description"].get<std::string>();
  }
  s.addService(info);
  if (!in.empty() || !out.empty()) s.setTemplates(c.a.service, in, out);
  if (c.a.json) {
    printJson({{"service", serviceJson(s.service(c.a.service))}});
  } else {
    std::cout << "service " << c.a.service << " added (" << in.size() << " inputs, " << out.size() << " outputs)\n";
  }
  return kExitOk;
}

int dispatch(Context& c) {
  const std::string& cmd = c.a.command;
  if (cmd == "ping") return ping(c);
  if (cmd == "services") return services(c);
  if (cmd == "service") return service(c);
  if (cmd == "service add" || cmd == "service delete") return serviceAdmin(c);
  if (cmd == "submit") return submit(c);
  if (cmd == "jobs") return jobs(c);
  if (cmd == "job") return job(c);
  if (cmd == "params") return params(c);
  if (cmd == "results") return results(c);
  if (cmd == "wait") return wait(c);
  if (cmd == "send") return send(c);
  if (cmd == "inbox") return inbox(c);
  if (cmd == "read") return read(c);
  if (cmd == "serve") return serve(c);
  if (cmd.compare(0, 5, "user ") == 0) return user(c);
  if (cmd.compare(0, 9, "provider ") == 0) return provider(c);
  if (cmd == "cancel" || cmd == "pause" || cmd == "resume" || cmd == "restart" || cmd == "delete") return control(c);
  throw UsageError("unknown command " + cmd);
}

}  // namespace

void printUsageErrorJson(const std::string& message) { printJson(errorJson("USAGE", "", message)); }

int runCommand(Args& args) {
  Context c(args);
  try {
    c.resolve();
    return dispatch(c);
  } catch (const UsageError& e) {
    std::cerr << "jexctl: " << e.what() << "\n";
    if (args.json) printUsageErrorJson(e.what());
    return kExitUsage;
  } catch (const jex::Error& e) {
    const jex::CallFailure& f = e.failure();
    if (f.failed()) {
      std::cerr << "jexctl: " << e.operation() << " failed (" << phaseText(f.phase) << "): " << f.detail << "\n";
      if (args.json) {
        json doc = errorJson(jex::resultCodeName(e.code()), e.operation(), f.detail);
        doc["error"]["phase"] = phaseText(f.phase);
        printJson(doc);
      }
      return kExitUnreachable;
    }
    std::cerr << "jexctl: " << e.what() << " (" << jex::resultCodeMeaning(e.code()) << ")\n";
    if (args.json) printJson(errorJson(jex::resultCodeName(e.code()), e.operation(), jex::resultCodeMeaning(e.code())));
    return kExitRefused;
  } catch (const std::exception& e) {
    std::cerr << "jexctl: " << e.what() << "\n";
    if (args.json) printJson(errorJson("FAILED", "", e.what()));
    return kExitRefused;
  }
}

}  // namespace jexctl
