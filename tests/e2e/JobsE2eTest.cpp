// The consumer's job operations through the library against the real
// broker: submitting, allocating and filling, control (pause, resume,
// cancel, restart, delete), records and parameters, batches and listing.
#include <functional>

#include "support/E2eFixture.h"

using namespace jextest;

namespace {

// The broker's number for a paused job (the library has no constant
// holding 5: its JOB_STATE_PAUSED equals JOB_STATE_CANCELLED).
constexpr int kPaused = 5;

class E2eJobs : public E2eUsersTest {
 protected:
  void SetUp() override {
    E2eUsersTest::SetUp();
    addRenderService();
    addService("idle");  // no provider
    p1 = connectProvider("worker", "worker-pw", "render", "p1");
  }

  static void goodParams(Params& p) { p.add("src", "some text").add("count", "3", ParameterType::kInteger); }

  JobID queued(const char* name = "") {
    Params p;
    goodParams(p);
    JobInfo info;
    info.setName(JexString(name));
    return submitJob(carol, "render", info, p);
  }

  // p1 accepts the next request; returns its identifier.
  JobID take() {
    JobID unused;
    JobInfo info;
    ReadList<JobParameterList> params;
    EXPECT_EQ(wire(proxy.AcceptRequests(p1, unused, &info, params.get())), "NOERR");
    return info.getID();
  }

  std::vector<std::string> params(const JobID& id) {
    JobID asked(id);
    ReadList<JobParameterList> list;
    EXPECT_EQ(wire(proxy.GetJobParams(carol, asked, list.get())), "NOERR");
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i)
      out.push_back(std::string(list.at(i).getName()) + "=" + static_cast<const char*>(list.at(i).getValue()));
    return out;
  }

  ConnectionID p1;
};

TEST_F(E2eJobs, SubmitJobQueuesTheJobWithItsRecordAndParameters) {
  Params p;
  goodParams(p);
  JobInfo info;
  info.setName(JexString("first job"));
  info.setPriority(5);
  JobID id = submitJob(carol, "render", info, p);
  ASSERT_EQ(std::string(id.getID()).substr(0, 1), "J");

  JobInfo read;
  ASSERT_EQ(wire(proxy.GetJobInfo(carol, id, &read)), "NOERR");
  EXPECT_TRUE(read.getID() == id);
  EXPECT_EQ(read.getState(), JobInfo::JOB_STATE_QUEUED);
  EXPECT_STREQ(read.getService(), "render");
  EXPECT_STREQ(read.getUser(), "carol");
  EXPECT_STREQ(read.getConsumer(), "e2e-app");  // the connection's application
  EXPECT_STREQ(read.getName(), "first job");
  EXPECT_EQ(read.getPriority(), 5);
  EXPECT_STREQ(read.getProvider(), "");
  EXPECT_GE(read.getSubmitTime().getYear(), 2024);
  EXPECT_EQ(read.getStartTime().getYear(), 1970);  // not started

  ReadList<JobParameterList> list;
  ASSERT_EQ(wire(proxy.GetJobParams(carol, id, list.get())), "NOERR");
  EXPECT_TRUE(list->getJobID() == id);
  ASSERT_EQ(list.size(), 2);
  EXPECT_STREQ(list.at(0).getName(), "src");
  EXPECT_STREQ(list.at(0).getValue(), "some text");
  EXPECT_STREQ(list.at(0).getType().getType(), "STRING");
  EXPECT_STREQ(list.at(1).getValue(), "3");
  EXPECT_STREQ(list.at(1).getType().getPrimitiveType(), "INT");

  // Who may read it: the owner, an administrator, the service's provider.
  JobInfo other;
  EXPECT_EQ(wire(proxy.GetJobInfo(admin, id, &other)), "NOERR");
  EXPECT_EQ(wire(proxy.GetJobInfo(p1, id, &other)), "NOERR");
  EXPECT_EQ(wire(proxy.GetJobInfo(dave, id, &other)), "INSUFFICIENT_PRIVILEGES");
  ReadList<JobParameterList> hidden;
  EXPECT_EQ(wire(proxy.GetJobParams(dave, id, hidden.get())), "INSUFFICIENT_PRIVILEGES");
  JobID unknown(JexString("J999"));
  JobInfo none(read);
  EXPECT_EQ(wire(proxy.GetJobInfo(carol, unknown, &none)), "BAD_JOB_ID");
  EXPECT_TRUE(none.isNull());
}

TEST_F(E2eJobs, SubmitJobRefusals) {
  JobID taken = [&] {
    Params p;
    goodParams(p);
    JobInfo info;
    info.setID(JobID(JexString("order-17")));
    return submitJob(carol, "render", info, p);
  }();
  EXPECT_STREQ(taken.getID(), "order-17");  // a proposed identifier is kept

  using Setup = std::function<void(JobInfo&, Params&)>;
  auto goodWith = [](std::function<void(JobInfo&)> f) {
    return Setup([f](JobInfo& i, Params& p) {
      goodParams(p);
      f(i);
    });
  };
  auto notify = [](int type, const char* address) {
    return [type, address](JobInfo& i) {
      NotifyInfo n;
      n.setType(type);
      n.setAddress(JexString(address));
      i.setNotify(n);
    };
  };
  struct Case {
    const char* what;
    const char* service;
    Setup setup;
    const char* expected;
  } cases[] = {
      {"unknown service", "paint", goodWith([](JobInfo&) {}), "UNKNOWN_SERVICE"},
      {"service without providers", "idle", goodWith([](JobInfo&) {}), "JOB_NOT_DOABLE"},
      {"parameter outside the template", "render",
       [](JobInfo&, Params& p) {
         goodParams(p);
         p.add("zzz", "1");
       },
       "BAD_JOB_PARAMETERS"},
      {"parameter of another type", "render",
       [](JobInfo&, Params& p) { p.add("src", "x").add("count", "3", ParameterType::kString); }, "BAD_JOB_PARAMETERS"},
      {"required parameter missing", "render",
       [](JobInfo&, Params& p) { p.add("count", "3", ParameterType::kInteger); }, "JOB_NOT_DOABLE"},
      {"unknown preferred provider", "render", goodWith([](JobInfo& i) { i.setPreferredProvider(JexString("p9")); }),
       "PROVIDER_NOT_CAPABLE"},
      {"identifier in the broker's form", "render", goodWith([](JobInfo& i) { i.setID(JobID(JexString("J5"))); }),
       "BAD_JOB_INFO"},
      {"identifier with a blank", "render", goodWith([](JobInfo& i) { i.setID(JobID(JexString("a b"))); }),
       "BAD_JOB_INFO"},
      {"identifier taken", "render", goodWith([](JobInfo& i) { i.setID(JobID(JexString("order-17"))); }),
       "DUPLICATE_JOB_ID"},
      {"other service in the record", "render", goodWith([](JobInfo& i) { i.setService(JexString("idle")); }),
       "BAD_JOB_INFO"},
      {"unknown notification kind", "render", goodWith(notify(7, "")), "NOTIFICATION_ERROR"},
      {"mail address without @", "render", goodWith(notify(NotifyInfo::EMAIL, "nobody")), "NOTIFY_ADDRESS_INVALID"},
      {"pop-up without host", "render", goodWith(notify(NotifyInfo::POPUP, "")), "NOTIFY_POPUP_HOST_NOT_FOUND"},
  };
  for (const Case& k : cases) {
    Params p;
    JobInfo info;
    k.setup(info, p);
    JexString service(k.service);
    JobParameterList list = p.jobList();
    JobID id(JexString("stale"));
    EXPECT_EQ(wire(proxy.SubmitJob(carol, service, info, list, &id)), k.expected) << k.what;
    EXPECT_TRUE(id.isNull()) << k.what;
  }
  // None of them made a job.
  Out all("JobID");
  JobInfo any;
  ASSERT_EQ(wire(proxy.ListJobs(carol, any, all.get())), "NOERR");
  EXPECT_EQ(all.ids(), std::vector<std::string>{"order-17"});
}

TEST_F(E2eJobs, AllocateAddParametersAndKickOff) {
  JexString render("render");
  JobInfo info;
  JobID id;
  ASSERT_EQ(wire(proxy.AllocateJob(carol, render, info, 0, &id)), "NOERR");
  EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_LIMBO);

  Params count;
  count.add("count", "1", ParameterType::kInteger);
  JobParameterList countList = count.jobList(id);
  ASSERT_EQ(wire(proxy.AddJobParameters(carol, id, countList)), "NOERR");
  EXPECT_EQ(wire(proxy.KickOffJob(carol, id)), "JOB_NOT_DOABLE");  // "src" is required
  EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_LIMBO);
  Params src;
  src.add("src", "late text");
  JobParameterList srcList = src.jobList(id);
  ASSERT_EQ(wire(proxy.AddJobParameters(carol, id, srcList)), "NOERR");
  EXPECT_EQ(wire(proxy.KickOffJob(dave, id)), "INSUFFICIENT_PRIVILEGES");
  ASSERT_EQ(wire(proxy.KickOffJob(carol, id)), "NOERR");
  EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_QUEUED);
  EXPECT_EQ(params(id), (std::vector<std::string>{"count=1", "src=late text"}));
  EXPECT_EQ(wire(proxy.KickOffJob(carol, id)), "JOB_NOT_AVAILABLE");
  EXPECT_EQ(wire(proxy.AddJobParameters(carol, id, srcList)), "JOB_NOT_AVAILABLE");

  // With an announced number of calls, the last one queues the job.
  JobID counted;
  ASSERT_EQ(wire(proxy.AllocateJob(carol, render, info, 2, &counted)), "NOERR");
  JobParameterList first = src.jobList(counted);
  ASSERT_EQ(wire(proxy.AddJobParameters(carol, counted, first)), "NOERR");
  EXPECT_EQ(stateOf(counted), JobInfo::JOB_STATE_LIMBO);
  JobParameterList second = count.jobList(counted);
  ASSERT_EQ(wire(proxy.AddJobParameters(carol, counted, second)), "NOERR");
  EXPECT_EQ(stateOf(counted), JobInfo::JOB_STATE_QUEUED);

  JobParameterList foreign = src.jobList(id);  // names another job
  JobID fresh;
  ASSERT_EQ(wire(proxy.AllocateJob(carol, render, info, 0, &fresh)), "NOERR");
  EXPECT_EQ(wire(proxy.AddJobParameters(carol, fresh, foreign)), "BAD_JOB_PARAMETERS");
  JobID refused(JexString("stale"));
  EXPECT_EQ(wire(proxy.AllocateJob(carol, render, info, -1, &refused)), "BAD_JOB_INFO");
  EXPECT_TRUE(refused.isNull());
  JexString paint("paint");
  EXPECT_EQ(wire(proxy.AllocateJob(carol, paint, info, 0, &refused)), "UNKNOWN_SERVICE");
}

TEST_F(E2eJobs, PauseResumeCancelRestartAndDelete) {
  JobID waiting = queued("waiting");
  ASSERT_EQ(wire(proxy.PauseJob(carol, waiting)), "NOERR");
  EXPECT_EQ(stateOf(waiting), kPaused);
  EXPECT_EQ(&proxy.PauseJob(carol, waiting), &JexResult::errCantPause);
  EXPECT_EQ(wire(JexResult::errCantPause), "CANT PAUSE");
  ASSERT_EQ(wire(proxy.ResumeJob(carol, waiting)), "NOERR");
  EXPECT_EQ(stateOf(waiting), JobInfo::JOB_STATE_QUEUED);  // paused without a provider
  EXPECT_EQ(wire(proxy.ResumeJob(carol, waiting)), "CANT_RESUME");

  // A job being processed keeps its provider while paused, and the
  // provider is told.
  JobID working = take();
  ASSERT_TRUE(working == waiting);
  ASSERT_EQ(wire(proxy.PauseJob(carol, working)), "NOERR");
  JobInfo paused = jobInfo(working);
  EXPECT_EQ(paused.getState(), kPaused);
  EXPECT_STREQ(paused.getProvider(), "p1");
  ASSERT_EQ(wire(proxy.ResumeJob(carol, working)), "NOERR");
  EXPECT_EQ(stateOf(working), JobInfo::JOB_STATE_PROCESSING);
  Out told("MessageID");
  ASSERT_EQ(wire(proxy.ListMyMessages(p1, told.get())), "NOERR");
  std::vector<std::string> types;
  for (const std::string& m : told.ids()) {
    MessageID mid{JexString(m.c_str())};
    MessageInfo info;
    ASSERT_EQ(wire(proxy.AcceptMessage(p1, mid, &info)), "NOERR");
    types.push_back(static_cast<const char*>(info.getType().getType()));
    EXPECT_EQ(std::string(info.getBody()), "<jobid>" + std::string(working.getID()) + "</jobid>");
  }
  EXPECT_EQ(types, (std::vector<std::string>{"PAUSE_JOB", "RESUME_JOB"}));

  EXPECT_EQ(wire(proxy.RestartJob(carol, working)), "CANT_RESTART");  // not final
  ASSERT_EQ(wire(proxy.CancelJob(carol, working)), "NOERR");
  EXPECT_EQ(stateOf(working), JobInfo::JOB_STATE_CANCELLED);
  EXPECT_EQ(wire(proxy.CancelJob(carol, working)), "CANT_CANCEL");
  EXPECT_EQ(wire(proxy.PauseJob(carol, working)), "CANT PAUSE");
  ASSERT_EQ(wire(proxy.RestartJob(carol, working)), "NOERR");
  JobInfo restarted = jobInfo(working);
  EXPECT_EQ(restarted.getState(), JobInfo::JOB_STATE_QUEUED);
  EXPECT_STREQ(restarted.getProvider(), "");
  EXPECT_EQ(restarted.getStartTime().getYear(), 1970);

  ASSERT_EQ(wire(proxy.DeleteJob(carol, working)), "NOERR");
  JobInfo gone;
  EXPECT_EQ(wire(proxy.GetJobInfo(carol, working, &gone)), "BAD_JOB_ID");
}

TEST_F(E2eJobs, JobOperationsNeedAKnownJobOfTheCaller) {
  JobID mine = queued();
  JobID unknown(JexString("J404"));
  JobInfo info;
  Params p;
  goodParams(p);
  JobParameterList list = p.jobList();
  using Op = std::function<const JexResult&(ConnectionID&, JobID&)>;
  struct Row {
    const char* name;
    Op call;
  } rows[] = {
      {"PauseJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.PauseJob(c, j); }},
      {"ResumeJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.ResumeJob(c, j); }},
      {"CancelJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.CancelJob(c, j); }},
      {"RestartJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.RestartJob(c, j); }},
      {"DeleteJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.DeleteJob(c, j); }},
      {"KickOffJob", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.KickOffJob(c, j); }},
      {"SetJobInfo", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.SetJobInfo(c, j, info); }},
      {"SetJobParams", [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.SetJobParams(c, j, list); }},
      {"AddJobParameters",
       [&](ConnectionID& c, JobID& j) -> const JexResult& { return proxy.AddJobParameters(c, j, list); }},
      {"AcceptResults",
       [&](ConnectionID& c, JobID& j) -> const JexResult& {
         JobInfo out;
         ReadList<JobParameterList> results;
         return proxy.AcceptResults(c, j, &out, results.get());
       }},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(wire(r.call(carol, unknown)), "BAD_JOB_ID") << r.name;
    EXPECT_EQ(wire(r.call(dave, mine)), "INSUFFICIENT_PRIVILEGES") << r.name;
  }
  EXPECT_EQ(stateOf(mine), JobInfo::JOB_STATE_QUEUED);  // untouched
}

TEST_F(E2eJobs, SetJobInfoAndSetJobParams) {
  JobID id = queued("before");
  JobInfo changed = jobInfo(id);
  changed.setName(JexString("after"));
  changed.setPriority(9);
  ASSERT_EQ(wire(proxy.SetJobInfo(carol, id, changed)), "NOERR");
  JobInfo read = jobInfo(id);
  EXPECT_STREQ(read.getName(), "after");
  EXPECT_EQ(read.getPriority(), 9);

  JobInfo otherId(changed);
  otherId.setID(JobID(JexString("J999")));
  EXPECT_EQ(wire(proxy.SetJobInfo(carol, id, otherId)), "BAD_JOB_INFO");
  JobInfo unknownPreferred(changed);
  unknownPreferred.setPreferredProvider(JexString("p9"));
  EXPECT_EQ(wire(proxy.SetJobInfo(carol, id, unknownPreferred)), "PROVIDER_NOT_CAPABLE");

  Params replacement;
  replacement.add("src", "replaced").add("count", "7", ParameterType::kInteger);
  JobParameterList replacementList = replacement.jobList(id);
  ASSERT_EQ(wire(proxy.SetJobParams(carol, id, replacementList)), "NOERR");
  EXPECT_EQ(params(id), (std::vector<std::string>{"src=replaced", "count=7"}));
  Params outside;
  outside.add("zzz", "1");
  JobParameterList outsideList = outside.jobList(id);
  EXPECT_EQ(wire(proxy.SetJobParams(carol, id, outsideList)), "BAD_JOB_PARAMETERS");

  // Once a provider works on it, the parameters are fixed and only the
  // provider reports progress.
  ASSERT_TRUE(take() == id);
  EXPECT_EQ(wire(proxy.SetJobParams(carol, id, replacementList)), "JOB_NOT_AVAILABLE");
  JobInfo progress = jobInfo(id);
  progress.setJobStatus(JobStatus(10, JexString("working"), JexString("item 4")));
  JobStatus status = progress.getJobStatus();
  status.setPercentDone(40.0);
  status.setItemsDone(4);
  progress.setJobStatus(status);
  ASSERT_EQ(wire(proxy.SetJobInfo(p1, id, progress)), "NOERR");
  JobStatus seen = jobInfo(id).getJobStatus();
  EXPECT_DOUBLE_EQ(seen.getPercentDone(), 40.0);
  EXPECT_EQ(seen.getItemsDone(), 4);
  EXPECT_EQ(seen.getTotalItems(), 10);
  EXPECT_STREQ(seen.getStatusName(), "working");
  EXPECT_STREQ(seen.getStatusDetail(), "item 4");

  ASSERT_EQ(wire(proxy.CancelJob(carol, id)), "NOERR");
  EXPECT_EQ(wire(proxy.SetJobInfo(carol, id, changed)), "JOB_NOT_AVAILABLE");
  EXPECT_EQ(wire(proxy.SetJobParams(carol, id, replacementList)), "JOB_NOT_AVAILABLE");
}

// "Jean–Édouard" in local text (4A 65 61 6E D0 83 ...) is also well-formed
// UTF-8. A record read from the broker and sent straight back keeps it byte
// for byte; a name the caller sets from its own UTF-8 bytes is converted as
// before.
TEST_F(E2eJobs, ARecordReadFromTheBrokerGoesBackByteForByte) {
  const char* const utf8 =
      "Jean\xE2\x80\x93\xC3\x89"
      "douard";
  const char* const local =
      "Jean\xD0\x83"
      "douard";
  JobID id = queued("before");
  JobInfo mine = jobInfo(id);
  mine.setName(JexString(utf8));  // the caller's own bytes: UTF-8
  ASSERT_EQ(wire(proxy.SetJobInfo(carol, id, mine)), "NOERR");
  EXPECT_STREQ(mine.getName(), local);
  JobInfo read = jobInfo(id);
  ASSERT_STREQ(read.getName(), local);
  ASSERT_EQ(wire(proxy.SetJobInfo(carol, id, read)), "NOERR");
  EXPECT_STREQ(read.getName(), local);
  EXPECT_STREQ(jobInfo(id).getName(), local);
  EXPECT_EQ(jobInfo(id).getName().toUTF8(), utf8);
}

TEST_F(E2eJobs, SubmitBatchQueuesEveryEntryOrNone) {
  Params a, b;
  goodParams(a);
  goodParams(b);
  JobInfo infoA, infoB;
  infoA.setName(JexString("part a"));
  infoB.setName(JexString("part b"));
  infoB.setPriority(99);  // the entry's own priority wins
  JobStuff first(infoA, a.jobList(), JexString("render"), 2);
  JobStuff second(infoB, b.jobList(), JexString("render"), 7);
  std::vector<BaseConstruct*> entries{&first, &second};
  JobStuffList batch(&entries);
  NotifyInfo notify;
  JexString name("nightly");

  Out subJobs("JobID");
  subJobs.addStale();
  JobID batchID;
  ASSERT_EQ(wire(proxy.SubmitBatch(carol, name, batch, notify, subJobs.get(), &batchID)), "NOERR");
  EXPECT_EQ(std::string(batchID.getID()).substr(0, 1), "B");
  EXPECT_FALSE(subJobs.holdsStale());
  ASSERT_EQ(subJobs.size(), 2u);
  JobInfo readA = jobInfo(JobID(JexString(subJobs.ids()[0].c_str())));
  JobInfo readB = jobInfo(JobID(JexString(subJobs.ids()[1].c_str())));
  EXPECT_STREQ(readA.getName(), "part a");
  EXPECT_EQ(readA.getPriority(), 2);
  EXPECT_EQ(readB.getPriority(), 7);
  EXPECT_EQ(readB.getState(), JobInfo::JOB_STATE_QUEUED);
  EXPECT_TRUE(readA.getBatchID() == batchID);

  JobInfo byBatch;
  byBatch.setBatchID(batchID);
  Out listed("JobID");
  ASSERT_EQ(wire(proxy.ListJobs(carol, byBatch, listed.get())), "NOERR");
  EXPECT_EQ(listed.ids(), subJobs.ids());
  JobInfo asJob;
  EXPECT_EQ(wire(proxy.GetJobInfo(carol, batchID, &asJob)), "BAD_JOB_ID");  // a batch is no job

  // A bad entry refuses the whole batch.
  JobStuff bad(infoB, b.jobList(), JexString("paint"), 1);
  std::vector<BaseConstruct*> mixed{&first, &bad};
  JobStuffList mixedBatch(&mixed);
  Out none("JobID");
  none.addStale();
  JobID refused(JexString("stale"));
  EXPECT_EQ(wire(proxy.SubmitBatch(carol, name, mixedBatch, notify, none.get(), &refused)), "UNKNOWN_SERVICE");
  EXPECT_FALSE(none.holdsStale());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_TRUE(refused.isNull());
  std::vector<BaseConstruct*> nothing;
  JobStuffList emptyBatch(&nothing);
  EXPECT_EQ(wire(proxy.SubmitBatch(carol, name, emptyBatch, notify, none.get(), &refused)), "BAD_JOB_INFO");
  Out all("JobID");
  JobInfo any;
  ASSERT_EQ(wire(proxy.ListJobs(carol, any, all.get())), "NOERR");
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(E2eJobs, ListJobsWithFilters) {
  JobID alpha = queued("alpha");
  JobID beta = queued("beta");
  Params p;
  goodParams(p);
  JobID gamma = submitJob(dave, "render", p);
  ASSERT_TRUE(take() == alpha);

  struct Case {
    const char* what;
    ConnectionID* caller;
    std::function<void(JobInfo&)> filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"own jobs", &carol, [](JobInfo&) {}, {str(alpha.getID()), str(beta.getID())}},
      {"all jobs", &admin, [](JobInfo&) {}, {str(alpha.getID()), str(beta.getID()), str(gamma.getID())}},
      {"by name", &carol, [](JobInfo& f) { f.setName(JexString("beta")); }, {str(beta.getID())}},
      {"by state",
       &admin,
       [](JobInfo& f) { f.setState(JobInfo::JOB_STATE_QUEUED); },
       {str(beta.getID()), str(gamma.getID())}},
      {"by provider", &admin, [](JobInfo& f) { f.setProvider(JexString("p1")); }, {str(alpha.getID())}},
      {"by user", &admin, [](JobInfo& f) { f.setUser(JexString("dave")); }, {str(gamma.getID())}},
      {"by identifier", &carol, [&](JobInfo& f) { f.setID(beta); }, {str(beta.getID())}},
      {"the service's jobs for its provider",
       &p1,
       [](JobInfo&) {},
       {str(alpha.getID()), str(beta.getID()), str(gamma.getID())}},
  };
  for (const Case& k : cases) {
    JobInfo filter;
    k.filter(filter);
    Out ids("JobID");
    ids.addStale();
    EXPECT_EQ(wire(proxy.ListJobs(*k.caller, filter, ids.get())), "NOERR") << k.what;
    EXPECT_FALSE(ids.holdsStale());
    EXPECT_EQ(ids.ids(), k.expected) << k.what;
  }

  JobInfo all;
  Out infos("JobInfo");
  ASSERT_EQ(wire(proxy.ListJobsInfo(carol, all, infos.get())), "NOERR");
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_STREQ(infos.entry<JobInfo>(0).getName(), "alpha");
  EXPECT_EQ(infos.entry<JobInfo>(0).getState(), JobInfo::JOB_STATE_PROCESSING);
  EXPECT_STREQ(infos.entry<JobInfo>(0).getProvider(), "p1");
  EXPECT_STREQ(infos.entry<JobInfo>(1).getName(), "beta");

  // Nothing matching: NO_JOBS and an emptied vector, for both lists.
  JobInfo daves;
  daves.setUser(JexString("dave"));
  Out none("JobID"), noInfos("JobInfo");
  none.addStale();
  noInfos.addStale();
  EXPECT_EQ(wire(proxy.ListJobs(carol, daves, none.get())), "NO_JOBS");  // not carol's to see
  EXPECT_EQ(wire(proxy.ListJobsInfo(carol, daves, noInfos.get())), "NO_JOBS");
  EXPECT_FALSE(none.holdsStale());
  EXPECT_FALSE(noInfos.holdsStale());
  EXPECT_EQ(none.size() + noInfos.size(), 0u);
}

}  // namespace
