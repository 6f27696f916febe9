// jex::Client against the real broker: the lifecycle with a jex::Provider in
// a process of its own, texts through every text member, errors, and one
// client and one session shared by many threads.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "jex/Client.h"
#include "support/E2eFixture.h"

using namespace jextest;
using namespace std::chrono_literals;

namespace {

// The service "render" as the administrator sets it up through jex::Client:
// inputs "src" (a required text) and "count" (an integer), output "out",
// provider "p1" served by the account "worker"; users carol and worker.
void setUpRender(jex::Session& admin) {
  // The order matters: templates and provider name the service, and the binding names service,
  // provider and account, so each of these has to exist by then.
  admin.addUser("carol", "carol-pw");
  admin.addUser("worker", "worker-pw");
  jex::ServiceInfo render;
  render.name = "render";
  admin.addService(render);
  // The Value carries the parameter's name and type along with its content; the two texts after it
  // are the label and the description shown to a user.
  jex::ParameterTemplate src{jex::Value::string("src", ""), "Source", "What to render", true, false};
  jex::ParameterTemplate count{jex::Value::integer("count", 0), "Count", "How often", false, false};
  jex::ParameterTemplate out{jex::Value::string("out", ""), "Output", "What came of it", false, false};
  admin.setTemplates("render", {src, count}, {out});
  jex::ProviderInfo p1;
  p1.provider = "p1";
  p1.service = "render";
  admin.addProvider(p1);
  // The binding ties p1 to the account that the provider logs in with, here and in the text test.
  admin.bindProvider("render", "p1", "worker");
}

// Fills both inputs declared by setUpRender under the same names and types. Only the text varies
// between tests; the count is 2 throughout.
jex::Inputs renderInputs(const std::string& src) {
  return {jex::Value::string("src", src), jex::Value::integer("count", 2)};
}

// Each test starts with the "render" service in place and an administrator's session open. Tests
// log in carol or the provider themselves, so that each decides who is connected.
class ClientE2e : public E2eTest {
 protected:
  void SetUp() override {
    // This override replaces the base's set-up, so the base version has to be called by hand,
    // before anything here uses the broker.
    E2eTest::SetUp();
    client = std::make_unique<jex::Client>(url);
    adminSession = std::make_unique<jex::Session>(client->login("admin", kAdminPassword, "e2e-admin"));
    setUpRender(*adminSession);
  }

  // Declared before the session, so that the session is destroyed first, while its client still
  // exists.
  std::unique_ptr<jex::Client> client;
  std::unique_ptr<jex::Session> adminSession;
};

// The provider process: serves "render" as p1 until two jobs are done. A
// job named "boom" throws; any other reports 50% and waits for "go" from
// the test before it returns its output. Each message is answered with
// "pong: " and its body.
void serveRender(const std::string& url, Channel& ch) {
  // The child makes its own client and shares nothing with the test but the broker and the
  // channel. Over the channel it sends "connected", waits for one "go", and at the end sends its
  // counts.
  jex::Client client(url);
  jex::Provider provider = client.provider("render", "p1", "worker", "worker-pw");
  // Sent only once the login has succeeded, so the test can address p1 knowing that it is
  // connected.
  ch.send("connected");
  jex::ServeOptions options;
  options.pollInterval = 20ms;
  options.workers = 2;
  // A failed job counts towards this limit as well as a served one: the test submits one of each,
  // and serve() then returns.
  options.maxJobs = 2;
  // Captures the provider by reference, which holds because serve() runs and returns while the
  // provider is still in scope.
  options.onMessage = [&](const jex::Message& m) { provider.session().send(m.from, "pong: " + m.body); };
  const jex::ServeStats stats = provider.serve(
      [&](const jex::Request& r) -> jex::Outputs {
        // Comes before the wait for "go", so this job needs nothing from the test. The markup
        // characters check that the text reaches the consumer unharmed.
        if (r.job().name == "boom") throw std::runtime_error("cannot render <boom> & fail");
        r.progress(50, "halfway");
        // Holds the job at 50% until the consumer has seen it. Without this the job could finish
        // between two looks of wait(), and the halfway report would be missed.
        need(ch.receive() == "go", "the test's go");
        return {jex::Value::string("out", r.inputs().at("src").text() + "!")};
      },
      options);
  // The counts exist only after serve() has returned, so this message also tells the test that the
  // loop has ended.
  ch.send("served " + std::to_string(stats.served) + " failed " + std::to_string(stats.failed));
}

TEST_F(ClientE2e, JobsGoFromConsumerToProviderProcessAndBack) {
  // A local copy for the lambda to capture; naming the member itself would capture `this`, and
  // with it the whole fixture.
  const std::string where = url;
  ChildProcess provider([where](Channel& ch) { serveRender(where, ch); });
  ASSERT_EQ(provider.receive(), "connected");
  jex::Session carol = client->login("carol", "carol-pw", "consumer-app");

  // Messages both ways: the provider answers through its loop.
  carol.send(jex::Recipient::provider("p1", "render"), "ping <1> & more");
  std::vector<jex::MessageId> inbox;
  // Looks at most 500 times with 20 ms between, about 10 seconds, and stops at the first message.
  // The ASSERT below then guards the access to `inbox[0]`.
  for (int i = 0; i < 500 && inbox.empty(); ++i) {
    inbox = carol.inbox();
    if (inbox.empty()) std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(inbox.size(), 1u);
  const jex::Message answer = carol.acceptMessage(inbox[0]);
  EXPECT_EQ(answer.body, "pong: ping <1> & more");
  // The sender is the provider p1 and not the account "worker" that it logged in with.
  EXPECT_EQ(answer.from.kind, jex::Recipient::Kind::Provider);
  EXPECT_EQ(answer.from.name, "p1");
  // Accepting a message takes it out of the inbox.
  EXPECT_TRUE(carol.inbox().empty());

  // A job: wait() sees the provider's progress, then the outcome.
  jex::SubmitOptions named;
  named.name = "first";
  const jex::JobId first = carol.submit("render", renderInputs("abc"), named);
  std::vector<jex::JobInfo> seen;
  jex::WaitOptions waiting;
  waiting.timeout = 30s;
  // Closes the loop with the provider: the 50% report makes the test send "go", which lets the
  // handler return its output. If the report never came, the provider would stay blocked and the
  // wait would end at its 30 seconds with the job unfinished. A repeated "go" does no harm,
  // because the "boom" job throws before it reads the channel.
  waiting.onProgress = [&](const jex::JobInfo& j) {
    seen.push_back(j);
    if (j.state == jex::JobState::Processing && j.status.percentDone == 50) provider.send("go");
  };
  const jex::JobInfo done = carol.wait(first, waiting);
  EXPECT_EQ(done.state, jex::JobState::Done) << done;
  EXPECT_EQ(done.provider, "p1");
  EXPECT_EQ(done.consumer, "consumer-app");  // the application, when none is named
  EXPECT_TRUE(done.submitTime.has_value());
  EXPECT_TRUE(done.startTime.has_value());
  bool sawHalfway = false;
  for (const jex::JobInfo& j : seen) sawHalfway |= j.state == jex::JobState::Processing && j.status.detail == "halfway";
  EXPECT_TRUE(sawHalfway);
  // Has to be asked before the results are fetched: fetching them moves the job from Done to
  // History, as the state check below shows.
  EXPECT_EQ(carol.finishedJobs(), std::vector<jex::JobId>{first});
  const jex::Outputs out = carol.results(first);
  ASSERT_EQ(out.size(), 1u);
  // The handler appends "!" to its "src" input, so "abc!" proves that the input went out and the
  // output came back.
  EXPECT_EQ(out.at("out").text(), "abc!");
  EXPECT_EQ(carol.state(first), jex::JobState::History);

  // A handler that throws fails its job with the exception's text.
  jex::SubmitOptions boom;
  boom.name = "boom";
  const jex::JobId second = carol.submit("render", renderInputs("x"), boom);
  // The next job reports no progress and waits for no "go", so the callback is dropped; the
  // 30-second limit stays in force.
  waiting.onProgress = nullptr;
  const jex::JobInfo failed = carol.wait(second, waiting);
  EXPECT_EQ(failed.state, jex::JobState::Failed) << failed;
  EXPECT_EQ(failed.error.description, "cannot render <boom> & fail");
  EXPECT_TRUE(failed.error.fatal());

  // The second finished job reaches maxJobs, so the provider's loop ends by itself and the counts
  // arrive without any stop signal.
  EXPECT_EQ(provider.receive(), "served 1 failed 1");
  EXPECT_EQ(provider.wait(), 0);
}

// No provider is connected in this test, so the job stays queued and only the wait's own limits
// can end it.
TEST_F(ClientE2e, WaitGivesUpAtItsTimeoutAndOnItsCancelFlag) {
  jex::Session carol = client->login("carol", "carol-pw");
  const jex::JobId id = carol.submit("render", renderInputs("never served"));
  jex::WaitOptions options;
  options.timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  // Running out of time is not an error: wait() returns the job as it stands, still queued. The 5
  // seconds below are a loose bound that a slow machine can still meet.
  EXPECT_EQ(carol.wait(id, options).state, jex::JobState::Queued);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Atomic because one thread sets it while wait() reads it in another. The options hold only a
  // pointer, so the flag must outlive both the wait and the thread.
  std::atomic<bool> cancel{false};
  // Takes away the 300 ms limit, so that the flag, raised about 100 ms later, is what the wait is
  // meant to end on.
  options.timeout = 0ms;
  options.cancel = &cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    cancel = true;
  });
  // An EXPECT on purpose: a fatal assertion would leave the test before the join, and destroying a
  // thread that is still joinable ends the whole process.
  EXPECT_EQ(carol.wait(id, options).state, jex::JobState::Queued);
  canceller.join();

  // The owner's controls, each seen in the job's state and priority.
  carol.setPriority(id, 7);
  EXPECT_EQ(carol.job(id).priority, 7);
  carol.pause(id);
  EXPECT_EQ(carol.state(id), jex::JobState::Paused);
  carol.resume(id);
  EXPECT_EQ(carol.state(id), jex::JobState::Queued);
  carol.cancel(id);
  EXPECT_EQ(carol.state(id), jex::JobState::Cancelled);
  // Waiting for a job that is already final returns at once with that state, even with default
  // options.
  EXPECT_TRUE(jex::isFinal(carol.wait(id).state));
}

// Texts with non-ASCII and markup characters, each through one text member:
// set it, read it back through each call that gives it (single records and
// lists), byte for byte in UTF-8.
TEST_F(ClientE2e, TextsRoundTripThroughEveryTextMember) {
  // The first literal is broken before the "e" because a hex escape takes in every hex digit that
  // follows, so `\xa9e` would be read as one number. The second text holds both the start and the
  // end mark of a CDATA section, which would cut the text short if it were copied into one
  // unescaped.
  const std::vector<std::string> texts = {
      "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
      "e <b>&amp;</b> \"quoted\" 'single' \xe2\x80\x94 \xc2\xa9\xc2\xae\xe2\x84\xa2 "
      "\xc3\xbc\xc3\x9f",
      "]]> <![CDATA[ x ]]> a & b < c > d",
  };
  jex::Session& admin = *adminSession;
  jex::Session carol = client->login("carol", "carol-pw");
  jex::Provider worker = client->provider("render", "p1", "worker", "worker-pw");
  // Keeps names unique where the text itself cannot serve as the name. The three entries that use
  // it share the counter: the first text makes texts1, templates2 and profile-3, the second
  // texts4, templates5 and profile-6.
  int round = 0;

  using RoundTrip = std::function<std::vector<std::string>(const std::string&)>;
  // Each entry stores the text and returns every copy it read back; the loop at the end compares
  // them all with the original. Where a step goes wrong, an entry returns a remark in brackets
  // instead, which differs from the text and so shows up in the failure message.
  const std::vector<std::pair<const char*, RoundTrip>> members = {
      {"job name",
       [&](const std::string& t) {
         jex::SubmitOptions o;
         o.name = t;
         const jex::JobId id = carol.submit("render", renderInputs("plain"), o);
         jex::JobFilter f;
         f.name = t;
         const std::vector<jex::JobInfo> listed = carol.jobs(f);
         // The filter must find exactly one job, which works because each text is used as a job
         // name only once.
         return std::vector<std::string>{carol.job(id).name, listed.size() == 1 ? listed[0].name : "(not listed)"};
       }},
      {"job consumer",
       [&](const std::string& t) {
         jex::SubmitOptions o;
         o.consumer = t;
         const jex::JobId id = carol.submit("render", renderInputs("plain"), o);
         jex::JobFilter f;
         f.id = id;
         // `at(0)` throws if the filter finds nothing, so a job that is not listed fails the test
         // and is not read out of bounds.
         return std::vector<std::string>{carol.job(id).consumer, carol.jobs(f).at(0).consumer};
       }},
      {"input value",
       [&](const std::string& t) {
         const jex::JobId id = carol.submit("render", renderInputs(t));
         return std::vector<std::string>{carol.parameters(id).at("src").text()};
       }},
      {"status name, detail and error, results",
       [&](const std::string& t) {
         // Earlier entries left jobs of carol's in the queue. Without cancelling them,
         // acceptRequest() could hand the worker one of those in place of the job submitted next.
         for (const jex::JobInfo& j : carol.jobs())
           if (!jex::isFinal(j.state)) carol.cancel(j.id);
         const jex::JobId id = carol.submit("render", renderInputs("plain"));
         std::optional<jex::AcceptedJob> job = worker.session().acceptRequest();
         if (!job) return std::vector<std::string>{"(no request)"};
         // A copy, so that the changed status name goes only into the report and `job->job` stays
         // as accepted for submitResults().
         jex::JobInfo progress = job->job;
         progress.status.name = t;
         worker.session().reportProgress(progress, 10, t);
         // Read between the report and the results, while the reported status is still the job's
         // latest.
         const jex::JobInfo seen = carol.job(id);
         worker.session().submitResults(job->job, {jex::Value::string("out", t)});
         const jex::JobResults results = carol.acceptResults(id);
         return std::vector<std::string>{seen.status.name, seen.status.detail, results.outputs.at("out").text()};
       }},
      {"error description",
       [&](const std::string& t) {
         const jex::JobId id = carol.submit("render", renderInputs("plain"));
         std::optional<jex::AcceptedJob> job = worker.session().acceptRequest();
         // Relies on the entry before this one, which cancelled the older jobs and finished its
         // own, so this job should be the only request. Putting an entry that submits jobs in
         // between would upset that.
         if (!job || job->job.id != id) return std::vector<std::string>{"(not this request)"};
         worker.session().failJob(job->job, t);
         return std::vector<std::string>{carol.job(id).error.description};
       }},
      {"message body",
       [&](const std::string& t) {
         carol.send(jex::Recipient::user("carol"), t);
         const std::vector<jex::MessageId> ids = carol.inbox();
         // Carol writes to herself, and exactly one message is expected. message() only looks,
         // while acceptMessage() removes it, so the next text finds the inbox empty again.
         if (ids.size() != 1) return std::vector<std::string>{"(inbox of " + std::to_string(ids.size()) + ")"};
         const std::string looked = carol.message(ids[0]).body;
         return std::vector<std::string>{looked, carol.acceptMessage(ids[0]).body};
       }},
      {"user real name, mail address, phone",
       [&](const std::string& t) {
         jex::UserInfo u = admin.userInfo("carol");
         u.realName = t;
         // The address carries an "@" behind the text and the number a "+" in front; both are cut
         // off again before the comparison.
         u.email = t + "@";
         u.phone = "+" + t;
         admin.setUserInfo(u);
         const jex::UserInfo read = admin.userInfo("carol");
         jex::UserInfo listed;
         // If carol were not listed, `listed` would stay empty and `substr(1)` on its phone would
         // throw, so a missing entry cannot pass unnoticed.
         for (const jex::UserInfo& each : admin.users())
           if (each.name == "carol") listed = each;
         return std::vector<std::string>{read.realName,   read.email.substr(0, t.size()),   read.phone.substr(1),
                                         listed.realName, listed.email.substr(0, t.size()), listed.phone.substr(1)};
       }},
      {"provider's private text",
       [&](const std::string& t) {
         // Reads the record, changes one field and writes it back, so the provider's other fields
         // go back with the values they had.
         jex::ProviderInfo p = admin.providerInfo("render", "p1");
         p.privateInfo = t;
         admin.setProviderInfo(p);
         return std::vector<std::string>{admin.providerInfo("render", "p1").privateInfo};
       }},
      {"service texts",
       [&](const std::string& t) {
         jex::ServiceInfo s;
         // A new service for each text, since the one made for the text before is still there.
         s.name = "texts" + std::to_string(++round);
         s.uiName = t;
         s.uiDescription = t;
         s.manufacturer = t;
         s.version = t;
         s.guiUrl = t;
         admin.addService(s);
         const jex::ServiceInfo one = admin.service(s.name).info;
         jex::ServiceInfo listed;
         for (const jex::ServiceInfo& each : admin.services())
           if (each.name == s.name) listed = each;
         return std::vector<std::string>{one.uiName, one.uiDescription, one.manufacturer,   one.version,
                                         one.guiUrl, listed.uiName,     listed.manufacturer};
       }},
      {"template texts",
       [&](const std::string& t) {
         const std::string name = "templates" + std::to_string(++round);
         jex::ServiceInfo s;
         s.name = name;
         admin.addService(s);
         // The same text serves as value, label and description, so one template covers three
         // members.
         jex::ParameterTemplate in{jex::Value::string("in", t), t, t, true, false};
         admin.setTemplates(name, {in}, {});
         const jex::ParameterTemplate read = admin.service(name).inputs.at(0);
         return std::vector<std::string>{read.value.text(), read.uiName, read.uiDescription};
       }},
      {"profile values",
       [&](const std::string& t) {
         // Profile names are names (printable ASCII); their values are texts.
         jex::Profile p;
         p.name = "profile-" + std::to_string(++round);
         p.service = "render";
         p.parameters.add(jex::Value::string("src", t));
         carol.addProfile(p);
         const jex::Profile one = carol.profile("render", p.name);
         jex::Profile listed;
         for (const jex::Profile& each : carol.profiles("render"))
           if (each.name == p.name) listed = each;
         const std::vector<std::string> names = carol.profileNames("render");
         const bool named = std::find(names.begin(), names.end(), p.name) != names.end();
         // The last element folds the name check into the text comparison: it is the text itself
         // if the profile came back and was listed under its name, and a remark otherwise.
         return std::vector<std::string>{one.parameters.at("src").text(), listed.parameters.at("src").text(),
                                         one.name == p.name && named ? t : "(profile name " + one.name + ")"};
       }},
  };
  for (const std::string& t : texts) {
    for (const auto& member : members) {
      // Names the member and the text in any failure below, which the bare comparison would not
      // show.
      SCOPED_TRACE(std::string(member.first) + ": " + t);
      for (const std::string& read : member.second(t)) EXPECT_EQ(read, t);
    }
  }
}

// A port where nothing listens (taken from the kernel, then closed).
int closedPort() {
  // The address is zeroed, so the port is 0 and the kernel picks a free one at bind. getsockname()
  // then writes the chosen port into the same struct, in network byte order, hence the ntohs().
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(ClientE2e, ErrorsCarryCodeOperationAndFailure) {
  const std::string port = std::to_string(closedPort());
  // Setting up this client already succeeds; the failure is expected only from its login.
  const jex::Client nowhere("http://127.0.0.1:" + port + "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet");
  jex::Session carol = client->login("carol", "carol-pw");
  // A second session of the same user. Logging it out must leave `carol` working, since other
  // cases go on using her session.
  jex::Session closed = client->login("carol", "carol-pw");
  closed.logout();

  // What a call must throw. An empty message means that the text is not compared, as for the
  // refused URL.
  struct Case {
    const char* what;
    std::function<void()> call;
    jex::ResultCode code;
    const char* operation;
    jex::CallFailure::Phase phase;
    std::string message;
  };
  // There are two kinds of failure. When the broker has answered, the code is its own and the
  // phase is None; when the call never got an answer, the code is Unknown and the phase tells how
  // far it came. The operation is the broker's name for the call and not the method's: login()
  // reports Connect, and results() reports AcceptResults.
  const std::vector<Case> cases = {
      {"closed port", [&] { nowhere.login("carol", "carol-pw"); }, jex::ResultCode::Unknown, "Connect",
       jex::CallFailure::Phase::Connect, "Connect: connect to 127.0.0.1:" + port + ": Connection refused"},
      {"unknown service", [&] { carol.submit("no-such-service", renderInputs("x")); }, jex::ResultCode::UnknownService,
       "SubmitJob", jex::CallFailure::Phase::None, "SubmitJob: UNKNOWN_SERVICE"},
      {"bad password", [&] { client->login("carol", "wrong"); }, jex::ResultCode::BadUserOrPassword, "Connect",
       jex::CallFailure::Phase::None, "Connect: BAD_USER_OR_PASSWORD"},
      {"unknown job", [&] { carol.job(jex::JobId("J999")); }, jex::ResultCode::UnknownJobID, "GetJobInfo",
       jex::CallFailure::Phase::None, "GetJobInfo: BAD_JOB_ID"},
      {"results of a job not finished", [&] { carol.results(carol.submit("render", renderInputs("x"))); },
       jex::ResultCode::JobNotFinished, "AcceptResults", jex::CallFailure::Phase::None,
       "AcceptResults: JOB_NOT_FINISHED"},
      {"logged out", [&] { closed.heartbeat(); }, jex::ResultCode::BadConnectionID, "Heartbeat",
       jex::CallFailure::Phase::None, "Heartbeat: BAD_CONNECTION_ID"},
      {"refused URL", [&] { jex::Client("ftp://127.0.0.1/x").login("carol", "carol-pw"); }, jex::ResultCode::Unknown,
       "Connect", jex::CallFailure::Phase::Url, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached only if the call returned normally. An exception of another type is not caught
      // here and fails the test by itself.
      ADD_FAILURE() << "no jex::Error";
    } catch (const jex::Error& e) {
      EXPECT_EQ(e.code(), c.code) << jex::resultCodeName(e.code());
      EXPECT_EQ(e.operation(), c.operation);
      EXPECT_EQ(e.failure().phase, c.phase) << e.failure().detail;
      if (!c.message.empty()) {
        EXPECT_STREQ(e.what(), c.message.c_str());
      }
      // Only failures on the way have a detail to show; for a refusal by the broker none is
      // demanded.
      if (c.phase != jex::CallFailure::Phase::None) {
        EXPECT_FALSE(e.failure().detail.empty());
      }
    }
  }
  // Lists of nothing are empty, not errors.
  jex::Session dave = (adminSession->addUser("dave", "dave-pw"), client->login("dave", "dave-pw"));
  // Dave is new and owns nothing. Through the plain proxy an empty job list is the code NO_JOBS;
  // the session turns such answers into empty vectors, so callers need no special case.
  EXPECT_TRUE(dave.jobs().empty());
  EXPECT_TRUE(dave.jobIds().empty());
  EXPECT_TRUE(dave.inbox().empty());
  EXPECT_TRUE(dave.finishedJobs().empty());
  EXPECT_TRUE(dave.profiles("render").empty());
  EXPECT_TRUE(dave.connectedProviderNames("render").empty());
}

// One client and one session shared by 16 threads, 500 calls each, every
// result checked.
TEST_F(ClientE2e, OneClientAndOneSessionServeSixteenThreads) {
  jex::Session carol = client->login("carol", "carol-pw");
  std::vector<jex::JobId> ids;
  // Every job differs in name, input and priority: job 0 has "text 0" and priority 1, job 3 has
  // "text 3" and priority 4. An answer delivered to the wrong thread is therefore recognised. With
  // no provider connected, all four stay queued.
  for (int i = 0; i < 4; ++i) {
    jex::SubmitOptions o;
    o.name = "job " + std::to_string(i);
    o.priority = i + 1;
    ids.push_back(carol.submit("render", renderInputs("text " + std::to_string(i)), o));
  }
  constexpr int kThreads = 16;
  constexpr int kCalls = 500;
  std::atomic<int> good{0};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; everything else
    // is shared by reference and outlives them through the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        // `i % 4` picks the call and `k` the job, shifted by the thread number. Thread 3 at i = 2
        // lists the jobs and checks job 1, while thread 0 at i = 2 checks job 2, so different
        // threads ask the same question about different jobs. Each thread makes every kind of call
        // 125 times.
        const int k = (t + i) % 4;
        bool ok = false;
        // An exception that left a thread's function would end the process, so it is counted as a
        // bad call instead.
        try {
          switch (i % 4) {
            case 0:
              carol.heartbeat();
              ok = true;
              break;
            case 1: {
              const jex::JobInfo j = carol.job(ids[k]);
              ok = j.id == ids[k] && j.name == "job " + std::to_string(k) && j.priority == k + 1 &&
                   j.state == jex::JobState::Queued;
              break;
            }
            case 2: {
              const std::vector<jex::JobInfo> all = carol.jobs();
              // Expects the list in the order in which the jobs were submitted, so index `k` means
              // the same job in both vectors.
              ok = all.size() == ids.size() && all[k].id == ids[k] && all[k].name == "job " + std::to_string(k);
              break;
            }
            default:
              ok = carol.parameters(ids[k]).at("src").text() == "text " + std::to_string(k);
              break;
          }
        } catch (const std::exception&) {
          ok = false;
        }
        (ok ? good : bad)++;
      }
    });
  }
  // The counters may be read only after all threads have finished; the joins also keep `carol` and
  // `ids` alive for as long as a thread uses them.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  // 16 threads times 500 calls make 8000. Together with no bad call, this shows that every call
  // was really made and checked.
  EXPECT_EQ(good.load(), kThreads * kCalls);
}

}  // namespace
