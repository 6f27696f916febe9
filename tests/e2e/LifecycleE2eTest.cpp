// Jobs from consumer to provider and back, with the provider in a process
// of its own: the test process is the administrator and the consumer; a
// forked child connects as the provider and does what the test asks it,
// one command line at a time, answering with one line.
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "support/E2eFixture.h"

using namespace jextest;

namespace {

constexpr int kPaused = 5;  // the broker's number for a paused job

// Non-ASCII bytes in the library's local text (Mac OS Roman: "Résumé •",
// "café ÿÄ", "résultat ±").
const std::string kJobName = "R\x8esum\x8e \xa5";
const std::string kParamValue = "caf\x8e \xd8\x80";
const std::string kResult = "r\x8esultat \xb1";

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The provider process: connects as provider "p1" of "render" and runs the
// test's commands until "quit".
//   list                 -> "requests ID..."
//   wait-request         -> the same, once at least one request is waiting
//   take                 -> "took ID name=HEX PARAM=HEX..." or "took-none CODE"
//   status ID PERCENT    -> "status CODE" (SetJobInfo with the job's status)
//   done ID HEX          -> "done CODE" (results: "out" holding the bytes)
//   fail ID              -> "fail CODE" (a fatal error, no results)
//   messages             -> "messages TYPE:BODY..." (each accepted)
//   tell USER TYPE BODY  -> "told CODE" (a message to a user)
void providerProcess(const std::string& url, Channel& ch) {
  BrokerProxy proxy(url.c_str());
  if (url.compare(0, 8, "https://") == 0) proxy.setTlsOptions(trustingTestCa());
  ConnectionInfo info;
  info.setType(2);
  info.setUserName(JexString("worker"));
  info.setPassword(Password(JexString("worker-pw")));
  info.setService(JexString("render"));
  info.setProvider(JexString("p1"));
  info.setApplication(JexString("provider-process"));
  ConnectionID me;
  needResult(proxy.Connect(&me, info), JexResult::errNone, "provider Connect");
  ch.send("connected");

  std::map<std::string, JobInfo> taken;  // the records AcceptRequests gave
  auto requests = [&] {
    Out ids("JobID");
    const JexResult& r = proxy.ListRequests(me, ids.get());
    need(r == JexResult::errNone || r == JexResult::errNoJobs, "ListRequests: " + wire(r));
    std::string line = "requests";
    for (const std::string& id : ids.ids()) line += " " + id;
    return line;
  };
  for (;;) {
    std::vector<std::string> cmd = words(ch.receive(30000));
    need(!cmd.empty(), "no command");
    const std::string& op = cmd[0];
    if (op == "quit") break;
    if (op == "list") {
      ch.send(requests());
    } else if (op == "wait-request") {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      std::string line = requests();
      while (line == "requests" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        line = requests();
      }
      ch.send(line);
    } else if (op == "take") {
      JobID unused;
      JobInfo job;
      ReadList<JobParameterList> params;
      const JexResult& r = proxy.AcceptRequests(me, unused, &job, params.get());
      if (!(r == JexResult::errNone)) {
        ch.send("took-none " + wire(r));
        continue;
      }
      std::string id = str(job.getID().getID());
      need(params->getJobID() == job.getID(), "parameters of another job");
      std::string line = "took " + id + " name=" + hex(str(job.getName()));
      for (int i = 0; i < params.size(); ++i)
        line += " " + str(params.at(i).getName()) + "=" + hex(str(params.at(i).getValue()));
      taken[id] = job;
      ch.send(line);
    } else if (op == "status" && cmd.size() == 3) {
      JobInfo job = taken.at(cmd[1]);
      JobStatus status(100, JexString("working"), JexString("step"));
      status.setPercentDone(std::stod(cmd[2]));
      job.setJobStatus(status);
      JobID id(job.getID());
      ch.send("status " + wire(proxy.SetJobInfo(me, id, job)));
    } else if ((op == "done" && cmd.size() == 3) || (op == "fail" && cmd.size() == 2)) {
      JobInfo job = taken.at(cmd[1]);
      Params results;
      if (op == "done") {
        results.add("out", unhex(cmd[2]).c_str());
        JobStatus status(1, JexString("finished"), JexString(""));
        status.setPercentDone(100.0);
        status.setItemsDone(1);
        job.setJobStatus(status);
      } else {
        JobError error(JexString("provider gave up"), 7);
        error.setFatal(true);
        job.setJobError(error);
      }
      JobID id(job.getID());
      JobParameterList list = results.jobList(id);
      ch.send(op + " " + wire(proxy.SubmitResults(me, id, job, list)));
    } else if (op == "messages") {
      Out ids("MessageID");
      const JexResult& r = proxy.ListMyMessages(me, ids.get());
      need(r == JexResult::errNone || r == JexResult::errNoMessages, "ListMyMessages: " + wire(r));
      std::string line = "messages";
      for (const std::string& m : ids.ids()) {
        MessageID mid{JexString(m.c_str())};
        MessageInfo message;
        needResult(proxy.AcceptMessage(me, mid, &message), JexResult::errNone, "AcceptMessage");
        line += " " + str(message.getType().getType()) + ":" + str(message.getBody());
      }
      ch.send(line);
    } else if (op == "tell" && cmd.size() == 4) {
      std::unique_ptr<Recipient> to(Recipient::createUserRecipient(JexString(cmd[1].c_str())));
      MessageInfo message;
      message.setType(MessageType(JexString(cmd[2].c_str())));
      message.setBody(JexString(cmd[3].c_str()));
      ch.send("told " + wire(proxy.SubmitMessage(me, *to, message)));
    } else {
      need(false, "unknown command: " + op);
    }
  }
  needResult(proxy.Disconnect(me), JexResult::errNone, "provider Disconnect");
}

class E2eLifecycle : public E2eTest {
 protected:
  E2eLifecycle() = default;
  E2eLifecycle(std::vector<std::string> brokerArgs, const std::string& scheme)
      : E2eTest(std::move(brokerArgs), scheme) {}

  void SetUp() override {
    E2eTest::SetUp();
    addUser("carol", "carol-pw");
    addUser("worker", "worker-pw");
    addRenderService();
    const std::string where = url;
    provider = std::make_unique<ChildProcess>([where](Channel& ch) { providerProcess(where, ch); });
    ASSERT_EQ(provider->receive(), "connected");
    carol = connectUser("carol", "carol-pw", "consumer-app");
  }
  void TearDown() override {
    if (!provider) return;
    provider->send("quit");
    EXPECT_EQ(provider->wait(), 0) << "the provider process failed";
  }

  std::string ask(const std::string& command) {
    provider->send(command);
    return provider->receive();
  }

  JobID submit(const char* name, const std::string& value = "plain") {
    Params p;
    p.add("src", value.c_str()).add("count", "2", ParameterType::kInteger);
    JobInfo info;
    info.setName(JexString(name));
    return submitJob(carol, "render", info, p);
  }

  // A job from the consumer to the provider process and back.
  void jobFromConsumerToProviderAndBack() {
    // The consumer submits a job whose name and string parameter hold
    // non-ASCII bytes.
    Params p;
    p.add("src", kParamValue.c_str()).add("count", "2", ParameterType::kInteger);
    JobInfo info;
    info.setName(JexString(kJobName.c_str()));
    JobID id = submitJob(carol, "render", info, p);
    const std::string job = str(id.getID());

    // The provider lists and accepts it: name and parameters byte for byte.
    EXPECT_EQ(ask("wait-request"), "requests " + job);
    EXPECT_EQ(ask("take"),
              "took " + job + " name=" + hex(kJobName) + " src=" + hex(kParamValue) + " count=" + hex("2"));
    JobInfo working = jobInfo(id);
    EXPECT_EQ(working.getState(), JobInfo::JOB_STATE_PROCESSING);
    EXPECT_STREQ(working.getProvider(), "p1");

    // It reports its status, which the consumer sees.
    EXPECT_EQ(ask("status " + job + " 50"), "status NOERR");
    JobInfo progress;
    ASSERT_EQ(wire(proxy.GetJobInfo(carol, id, &progress)), "NOERR");
    EXPECT_DOUBLE_EQ(progress.getJobStatus().getPercentDone(), 50.0);
    EXPECT_STREQ(progress.getJobStatus().getStatusName(), "working");

    // It submits results; the consumer finds and accepts them.
    EXPECT_EQ(ask("done " + job + " " + hex(kResult)), "done NOERR");
    Out results("JobID");
    ASSERT_EQ(wire(proxy.ListResults(carol, results.get())), "NOERR");
    EXPECT_EQ(results.ids(), std::vector<std::string>{job});
    JobInfo finished;
    ReadList<JobParameterList> out;
    ASSERT_EQ(wire(proxy.AcceptResults(carol, id, &finished, out.get())), "NOERR");
    EXPECT_EQ(finished.getState(), JobInfo::JOB_STATE_DONE);
    EXPECT_EQ(str(finished.getName()), kJobName);
    EXPECT_STREQ(finished.getConsumer(), "consumer-app");
    EXPECT_DOUBLE_EQ(finished.getJobStatus().getPercentDone(), 100.0);
    ASSERT_EQ(out.size(), 1);
    EXPECT_STREQ(out.at(0).getName(), "out");
    EXPECT_EQ(str(out.at(0).getValue()), kResult);
    EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_HISTORY);
    EXPECT_EQ(ask("list"), "requests");
  }

  std::unique_ptr<ChildProcess> provider;
  ConnectionID carol;
};

TEST_F(E2eLifecycle, JobFromConsumerToProviderProcessAndBack) { jobFromConsumerToProviderAndBack(); }

// The same over HTTPS: the broker serves TLS with a certificate made for the
// run, which the consumer and the provider process check against its CA.
class E2eLifecycleTls : public E2eLifecycle {
 protected:
  E2eLifecycleTls() : E2eLifecycle(tlsBrokerArgs(), "https") {}
};

TEST_F(E2eLifecycleTls, JobFromConsumerToProviderProcessAndBack) {
  ASSERT_EQ(url.compare(0, 8, "https://"), 0);
  double tlsMs = 0;
  int calls = 0;
  proxy.setTraceHook([&](const JexTraceEvent& e) {
    tlsMs += e.times.tlsMs;
    ++calls;
  });
  jobFromConsumerToProviderAndBack();
  EXPECT_GT(calls, 5);
  EXPECT_GT(tlsMs, 0.0);
  // A proxy that does not trust the broker's CA gets no further than TLS.
  BrokerProxy untrusting(url.c_str());
  EXPECT_EQ(&untrusting.Heartbeat(carol), &JexResult::errUnknown);
  EXPECT_EQ(untrusting.lastFailure().phase, JexCallFailure::Tls);
  EXPECT_NE(untrusting.lastFailure().detail.find("certificate verify failed"), std::string::npos);
}

TEST_F(E2eLifecycle, ControlWhileTheProviderProcessWorks) {
  // Allocated, filled and kicked off.
  JexString render("render");
  JobInfo info;
  info.setName(JexString("allocated"));
  JobID a;
  ASSERT_EQ(wire(proxy.AllocateJob(carol, render, info, 0, &a)), "NOERR");
  Params p;
  p.add("src", "added");
  JobParameterList list = p.jobList(a);
  ASSERT_EQ(wire(proxy.AddJobParameters(carol, a, list)), "NOERR");
  EXPECT_EQ(ask("list"), "requests");  // not offered while in limbo
  ASSERT_EQ(wire(proxy.KickOffJob(carol, a)), "NOERR");
  const std::string job = str(a.getID());
  EXPECT_EQ(ask("take"), "took " + job + " name=" + hex("allocated") + " src=" + hex("added"));

  // Paused and resumed while processing: the provider is told each time.
  ASSERT_EQ(wire(proxy.PauseJob(carol, a)), "NOERR");
  EXPECT_EQ(stateOf(a), kPaused);
  EXPECT_EQ(ask("messages"), "messages PAUSE_JOB:<jobid>" + job + "</jobid>");
  ASSERT_EQ(wire(proxy.ResumeJob(carol, a)), "NOERR");
  EXPECT_EQ(stateOf(a), JobInfo::JOB_STATE_PROCESSING);
  EXPECT_EQ(ask("messages"), "messages RESUME_JOB:<jobid>" + job + "</jobid>");

  // An ERROR result, then restarted and done.
  EXPECT_EQ(ask("fail " + job), "fail NOERR");
  JobInfo failed;
  ReadList<JobParameterList> none;
  ASSERT_EQ(wire(proxy.AcceptResults(carol, a, &failed, none.get())), "NOERR");
  EXPECT_EQ(failed.getState(), JobInfo::JOB_STATE_ERROR);
  EXPECT_TRUE(failed.getJobError().isFatal());
  EXPECT_STREQ(failed.getJobError().getDescription(), "provider gave up");
  ASSERT_EQ(wire(proxy.RestartJob(carol, a)), "NOERR");
  EXPECT_EQ(ask("take"), "took " + job + " name=" + hex("allocated") + " src=" + hex("added"));
  EXPECT_EQ(ask("done " + job + " " + hex("second try")), "done NOERR");
  EXPECT_EQ(stateOf(a), JobInfo::JOB_STATE_DONE);

  // Cancelled while processing: the provider is told and can no longer
  // submit results.
  JobID c = submit("to cancel");
  const std::string cancelled = str(c.getID());
  EXPECT_EQ(words(ask("take"))[1], cancelled);
  ASSERT_EQ(wire(proxy.CancelJob(carol, c)), "NOERR");
  EXPECT_EQ(ask("messages"), "messages CANCEL_JOB:<jobid>" + cancelled + "</jobid>");
  EXPECT_EQ(ask("done " + cancelled + " " + hex("late")), "done JOB_NOT_AVAILABLE");
  EXPECT_EQ(stateOf(c), JobInfo::JOB_STATE_CANCELLED);

  // A PAUSE_JOB message to the broker pauses a job like PauseJob.
  JobID d = submit("to pause by message");
  const std::string paused = str(d.getID());
  EXPECT_EQ(words(ask("take"))[1], paused);
  std::unique_ptr<Recipient> broker(Recipient::createBrokerRecipient());
  PauseJobMessageBody body;
  body.setJobID(paused.c_str());
  MessageInfo pause;
  pause.setType(MessageType::PAUSE_JOB);
  pause.setBody(JexString(body.toString()));
  ASSERT_EQ(wire(proxy.SubmitMessage(carol, *broker, pause)), "NOERR");
  EXPECT_EQ(stateOf(d), kPaused);
  EXPECT_EQ(ask("messages"), "messages PAUSE_JOB:<jobid>" + paused + "</jobid>");
  // A paused job's provider may still finish it.
  EXPECT_EQ(ask("done " + paused + " " + hex("finished anyway")), "done NOERR");
  EXPECT_EQ(stateOf(d), JobInfo::JOB_STATE_DONE);
}

TEST_F(E2eLifecycle, BatchProfileAndMessagesWithTheProviderProcess) {
  // A profile stored, read back and used for a job.
  Params settings;
  settings.add("src", "from profile \x8e").add("count", "9", ParameterType::kInteger);
  Profile profile(settings.elements());
  JexString render("render"), profileName("nightly");
  ASSERT_EQ(wire(proxy.AddProfile(carol, render, profileName, profile)), "NOERR");
  Params tweak;
  tweak.add("src", "tuned \x8e").add("count", "9", ParameterType::kInteger);
  Profile tuned(tweak.elements());
  JexString updateName("nightly");
  ASSERT_EQ(wire(proxy.UpdateProfile(carol, render, updateName, tuned)), "NOERR");
  Out names("JexString");
  ASSERT_EQ(wire(proxy.ListProfiles(carol, render, names.get())), "NOERR");
  EXPECT_EQ(names.texts(), std::vector<std::string>{"nightly"});
  WithElements<Profile> stored("Parameter");
  JexString getName("nightly");
  ASSERT_EQ(wire(proxy.GetProfile(carol, render, getName, &stored.get())), "NOERR");
  JobParameterList fromProfile(JobID(), stored->getParameters());
  JobInfo info;
  info.setName(JexString("profiled"));
  JobID job;
  ASSERT_EQ(wire(proxy.SubmitJob(carol, render, info, fromProfile, &job)), "NOERR");
  EXPECT_EQ(ask("take"), "took " + str(job.getID()) + " name=" + hex("profiled") + " src=" + hex("tuned \x8e") +
                             " count=" + hex("9"));
  EXPECT_EQ(ask("done " + str(job.getID()) + " " + hex("ok")), "done NOERR");
  JexString deleteName("nightly");
  ASSERT_EQ(wire(proxy.DeleteProfile(carol, render, deleteName)), "NOERR");

  // A batch: its jobs are offered by their own priorities.
  Params a, b;
  a.add("src", "first");
  b.add("src", "second");
  JobInfo infoA, infoB;
  JobStuff low(infoA, a.jobList(), render, 1);
  JobStuff high(infoB, b.jobList(), render, 8);
  std::vector<BaseConstruct*> entries{&low, &high};
  JobStuffList batch(&entries);
  NotifyInfo notify;
  JexString batchName("batch");
  Out subJobs("JobID");
  JobID batchID;
  ASSERT_EQ(wire(proxy.SubmitBatch(carol, batchName, batch, notify, subJobs.get(), &batchID)), "NOERR");
  ASSERT_EQ(subJobs.size(), 2u);
  const std::vector<std::string> ids = subJobs.ids();
  EXPECT_EQ(ask("list"), "requests " + ids[1] + " " + ids[0]);
  for (const auto& [id, src] : {std::pair{ids[1], "second"}, std::pair{ids[0], "first"}}) {
    EXPECT_EQ(ask("take"), "took " + id + " name= src=" + hex(src));
    EXPECT_EQ(ask("done " + id + " " + hex("batch result")), "done NOERR");
  }
  Out results("JobID");
  ASSERT_EQ(wire(proxy.ListResults(carol, results.get())), "NOERR");
  EXPECT_EQ(results.ids(), (std::vector<std::string>{str(job.getID()), ids[1], ids[0]}));

  // Messages: from the consumer to the service's providers, and from the
  // provider to the consumer's user.
  std::unique_ptr<Recipient> providers(Recipient::createProviderRecipient(JexString(""), render));
  MessageInfo hello;
  hello.setType(MessageType::USER_INFO);
  hello.setBody(JexString("hello-providers"));
  ASSERT_EQ(wire(proxy.SubmitMessage(carol, *providers, hello)), "NOERR");
  EXPECT_EQ(ask("messages"), "messages USER_INFO:hello-providers");
  EXPECT_EQ(ask("tell carol DISPLAY_URL http://example.org/out"), "told NOERR");
  Out inbox("MessageID");
  ASSERT_EQ(wire(proxy.ListMyMessages(carol, inbox.get())), "NOERR");
  ASSERT_EQ(inbox.size(), 1u);
  MessageInfo received;
  ASSERT_EQ(wire(proxy.AcceptMessage(carol, inbox.entry<MessageID>(0), &received)), "NOERR");
  EXPECT_TRUE(received.getType() == MessageType::DISPLAY_URL);
  EXPECT_STREQ(received.getBody(), "http://example.org/out");
  EXPECT_EQ(received.getFrom().getType(), Recipient::PROVIDER);
  EXPECT_STREQ(received.getFrom().getName(), "p1");
}

}  // namespace
