// The provider's side through the library against the real broker:
// requests, results, and the administration of providers.
#include <functional>

#include "support/E2eFixture.h"

using namespace jextest;

namespace {

// Jobs go round through the helpers: queued() submits one as carol, take() accepts the next one
// for a provider, and submit() returns its results. The first provider, p1, is connected from the
// start. p2 is registered but not connected, so that a test can bring it in when it needs a second
// provider. The service "idle" never gets a provider.
class E2eProviders : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    carol = newUser("carol");
    addUser("worker", "worker-pw");
    addService("render");
    // The templates decide what the tests may send. The input "src" is required. The outputs "out"
    // and "score" are optional, so a job may be completed with no results, but a result under
    // another name is refused.
    Params in, out;
    in.add("src", "", ParameterType::kString, true);
    out.add("out", "").add("score", "", ParameterType::kInteger);
    setTemplates("render", in, out);
    addProvider("render", "p1");
    addProvider("render", "p2");
    addService("idle");
    p1 = connectProvider("worker", "worker-pw", "render", "p1");
  }

  // With the defaults a job has priority 0, no preferred provider, and results that wait for carol
  // to accept them.
  JobID queued(int priority = 0, const char* preferred = "", bool ignoreResults = false) {
    Params p;
    p.add("src", "input");
    JobInfo info;
    info.setPriority(priority);
    info.setPreferredProvider(JexString(preferred));
    info.setIgnoreResults(ignoreResults);
    return submitJob(carol, "render", info, p);
  }

  // The provider connection accepts the next request.
  JobInfo take(ConnectionID& provider) {
    // The identifier is a mere placeholder: the broker picks the job, the first of those offered
    // to this provider. A failure is recorded but does not end the test, so the caller goes on
    // with whatever record came back.
    JobID unused;
    JobInfo info;
    ReadList<JobParameterList> params;
    EXPECT_EQ(wire(proxy.AcceptRequests(provider, unused, &info, params.get())), "NOERR");
    return info;
  }

  // NO_JOBS is the normal answer for an empty queue and gives an empty vector. The order is kept,
  // since tests compare it with the order of priority.
  std::vector<std::string> requests(ConnectionID& provider) {
    Out ids("JobID");
    const JexResult& r = proxy.ListRequests(provider, ids.get());
    EXPECT_TRUE(r == JexResult::errNone || r == JexResult::errNoJobs) << wire(r);
    return ids.ids();
  }

  // Submits results for the job: "out" (and whatever params holds).
  const JexResult& submit(ConnectionID& provider, JobInfo& job, Params& results) {
    // Call, record and list all carry the identifier of the job record, because the broker refuses
    // results whose three identifiers do not agree.
    JobID id(job.getID());
    JobParameterList list = results.jobList(id);
    return proxy.SubmitResults(provider, id, job, list);
  }

  ConnectionID carol, p1;
};

TEST_F(E2eProviders, RequestsAreOfferedByPriorityAndTakenOnce) {
  // Submitted with priorities 1, 5, 3 and expected as 5, 3, 1, so neither the order of submission
  // nor its reverse would pass.
  JobID low = queued(1), high = queued(5), mid = queued(3);
  EXPECT_EQ(requests(p1), (std::vector<std::string>{str(high.getID()), str(mid.getID()), str(low.getID())}));

  JobID named(JexString("untouched"));
  JobInfo job;
  ReadList<JobParameterList> params;
  ASSERT_EQ(wire(proxy.AcceptRequests(p1, named, &job, params.get())), "NOERR");
  EXPECT_STREQ(named.getID(), "untouched");  // the argument is neither sent nor filled
  EXPECT_TRUE(job.getID() == high);
  EXPECT_EQ(job.getState(), JobInfo::JOB_STATE_PROCESSING);
  EXPECT_STREQ(job.getProvider(), "p1");
  EXPECT_STREQ(job.getUser(), "carol");
  // The broker filled in the start time when the job was taken, and with a full four-digit year.
  EXPECT_GE(job.getStartTime().getYear(), 2024);
  EXPECT_TRUE(params->getJobID() == high);
  ASSERT_EQ(params.size(), 1);
  EXPECT_STREQ(params.at(0).getValue(), "input");
  // A job taken is no longer offered.
  EXPECT_EQ(requests(p1), (std::vector<std::string>{str(mid.getID()), str(low.getID())}));

  // A job for a preferred provider that is connected is offered to it only.
  ConnectionID p2 = connectProvider("worker", "worker-pw", "render", "p2");
  // With priority 9 this job would head p1's list if it were offered there. p1 still sees the two
  // older jobs, while p2 sees it first and then the same two.
  JobID forP2 = queued(9, "p2");
  EXPECT_EQ(requests(p1), (std::vector<std::string>{str(mid.getID()), str(low.getID())}));
  EXPECT_EQ(requests(p2), (std::vector<std::string>{str(forP2.getID()), str(mid.getID()), str(low.getID())}));

  // Users are no providers.
  Out none("JobID");
  EXPECT_EQ(wire(proxy.ListRequests(carol, none.get())), "INSUFFICIENT_PRIVILEGES");
  JobInfo refused;
  ReadList<JobParameterList> noParams;
  EXPECT_EQ(wire(proxy.AcceptRequests(carol, named, &refused, noParams.get())), "INSUFFICIENT_PRIVILEGES");

  // An empty queue: NO_JOBS, a null record and an emptied list.
  for (int i = 0; i < 3; ++i) take(p2);
  // Starts as a copy of a filled record, so that a null result shows the call has reset it.
  JobInfo empty(job);
  ReadList<JobParameterList> emptyParams;
  EXPECT_EQ(wire(proxy.AcceptRequests(p2, named, &empty, emptyParams.get())), "NO_JOBS");
  EXPECT_TRUE(empty.isNull());
  Out stale("JobID");
  stale.addStale();
  EXPECT_EQ(wire(proxy.ListRequests(p1, stale.get())), "NO_JOBS");
  EXPECT_FALSE(stale.holdsStale());
  EXPECT_EQ(stale.size(), 0u);
}

TEST_F(E2eProviders, ResultsFromProviderToConsumer) {
  // The job is taken but not yet completed, so its results can be neither accepted nor listed by
  // carol.
  queued();
  JobInfo job = take(p1);
  JobID id(job.getID());
  JobInfo accepted;
  ReadList<JobParameterList> early;
  EXPECT_EQ(wire(proxy.AcceptResults(carol, id, &accepted, early.get())), "JOB_NOT_FINISHED");
  Out noResults("JobID");
  noResults.addStale();
  EXPECT_EQ(wire(proxy.ListResults(carol, noResults.get())), "NO_JOBS");
  EXPECT_FALSE(noResults.holdsStale());

  // Refusals, none of which changes the job.
  ConnectionID p2 = connectProvider("worker", "worker-pw", "render", "p2");
  // The job's own record with just the identifier changed, for the last row of the table.
  JobInfo otherId(job);
  otherId.setID(JobID(JexString("J999")));
  struct Case {
    // Each row starts from a call that would succeed and changes the caller, the record, the
    // results or the target identifier. The expected text shows which of these the broker objected
    // to.
    const char* what;
    ConnectionID* caller;
    std::function<void(JobInfo&, Params&, JobID&)> setup;
    const char* expected;
  } cases[] = {
      {"a user", &carol, [](JobInfo&, Params& r, JobID&) { r.add("out", "x"); }, "INSUFFICIENT_PRIVILEGES"},
      {"unknown job", &p1,
       [](JobInfo&, Params& r, JobID& j) {
         r.add("out", "x");
         j = JobID(JexString("J999"));
       },
       "BAD_JOB_ID"},
      {"another provider", &p2, [](JobInfo&, Params& r, JobID&) { r.add("out", "x"); }, "JOB_NOT_AVAILABLE"},
      {"name outside the output template", &p1, [](JobInfo&, Params& r, JobID&) { r.add("bogus", "x"); },
       "BAD_JOB_RESULTS"},
      {"a name twice", &p1, [](JobInfo&, Params& r, JobID&) { r.add("out", "x").add("out", "y"); }, "BAD_JOB_RESULTS"},
      {"other identifier in the record", &p1,
       [&](JobInfo& j, Params& r, JobID&) {
         j = otherId;
         r.add("out", "x");
       },
       "BAD_JOB_INFO"},
  };
  for (const Case& k : cases) {
    // Fresh copies for each row, so that one row's changes do not reach the next. The list is
    // always made out for the real job, even in the row whose target becomes J999; there the
    // unknown job is reported, not the mismatch.
    JobInfo info(job);
    Params results;
    JobID target(id);
    k.setup(info, results, target);
    JobParameterList list = results.jobList(id);
    EXPECT_EQ(wire(proxy.SubmitResults(*k.caller, target, info, list)), k.expected) << k.what;
  }
  // The remaining mismatch: call and record name the right job, but the list was made out for
  // another.
  Params foreign;
  foreign.add("out", "x");
  JobParameterList foreignList = foreign.jobList(JobID(JexString("J999")));
  EXPECT_EQ(wire(proxy.SubmitResults(p1, id, job, foreignList)), "BAD_JOB_RESULTS");
  // After all the refusals the job is still p1's to complete.
  EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_PROCESSING);

  Params results;
  results.add("out", "the result").add("score", "42", ParameterType::kInteger);
  // The status travels inside the job record, not in a call of its own, so it is set before the
  // results are submitted.
  JobStatus status(1, JexString("finished"), JexString(""));
  status.setPercentDone(100.0);
  status.setItemsDone(1);
  job.setJobStatus(status);
  ASSERT_EQ(wire(submit(p1, job, results)), "NOERR");
  JobInfo done = jobInfo(id);
  EXPECT_EQ(done.getState(), JobInfo::JOB_STATE_DONE);
  EXPECT_GE(done.getCompleteTime().getYear(), 2024);
  EXPECT_STREQ(done.getJobStatus().getStatusName(), "finished");
  EXPECT_EQ(wire(submit(p1, job, results)), "JOB_NOT_AVAILABLE");  // no longer processing

  // The same call answers by the caller's role: carol gets the jobs whose results await her, p1
  // those it has completed.
  Out mine("JobID"), completed("JobID");
  ASSERT_EQ(wire(proxy.ListResults(carol, mine.get())), "NOERR");
  EXPECT_EQ(mine.ids(), std::vector<std::string>{str(id.getID())});
  ASSERT_EQ(wire(proxy.ListResults(p1, completed.get())), "NOERR");  // what the provider completed
  EXPECT_EQ(completed.ids(), std::vector<std::string>{str(id.getID())});
  for (int round = 0; round < 2; ++round) {  // accepting the results can be repeated
    // The first round moves the job to HISTORY and the second finds it there. Both times the
    // returned record says DONE, while a separate query of the state says HISTORY.
    JobInfo finished;
    ReadList<JobParameterList> out;
    ASSERT_EQ(wire(proxy.AcceptResults(carol, id, &finished, out.get())), "NOERR");
    EXPECT_EQ(finished.getState(), JobInfo::JOB_STATE_DONE);  // as completed
    ASSERT_EQ(out.size(), 2);
    EXPECT_STREQ(out.at(0).getValue(), "the result");
    EXPECT_STREQ(out.at(1).getValue(), "42");
    EXPECT_TRUE(out->getJobID() == id);
    EXPECT_EQ(stateOf(id), JobInfo::JOB_STATE_HISTORY);
  }
  // Once accepted, the job is gone from carol's list, even though the results could still be
  // fetched again.
  Out after("JobID");
  EXPECT_EQ(wire(proxy.ListResults(carol, after.get())), "NO_JOBS");
}

TEST_F(E2eProviders, ErrorResultsCancelledJobsAndIgnoredResults) {
  queued();
  JobInfo failing = take(p1);
  JobID failed(failing.getID());
  // The fatal flag, not the mere presence of an error, makes the job end in ERROR. The second job
  // below carries an error without the flag and ends as DONE.
  JobError error(JexString("disk full"), 3);
  error.setFatal(true);
  failing.setJobError(error);
  // An empty result list is allowed, as neither output in the template is required.
  Params none;
  ASSERT_EQ(wire(submit(p1, failing, none)), "NOERR");
  EXPECT_EQ(stateOf(failed), JobInfo::JOB_STATE_ERROR);
  JobInfo reported;
  ReadList<JobParameterList> out;
  // The results of a failed job are accepted like those of any other: the call itself gives NOERR,
  // and the failure is found in the record, with an empty list beside it.
  ASSERT_EQ(wire(proxy.AcceptResults(carol, failed, &reported, out.get())), "NOERR");
  EXPECT_EQ(reported.getState(), JobInfo::JOB_STATE_ERROR);
  EXPECT_STREQ(reported.getJobError().getDescription(), "disk full");
  EXPECT_TRUE(reported.getJobError().isFatal());
  EXPECT_EQ(out.size(), 0);

  // A benign error is a job done.
  queued();
  JobInfo benign = take(p1);
  benign.setJobError(JobError(JexString("slow disk"), 2));
  ASSERT_EQ(wire(submit(p1, benign, none)), "NOERR");
  EXPECT_EQ(stateOf(benign.getID()), JobInfo::JOB_STATE_DONE);

  // A job cancelled while still queued has no results to wait for, so the answer differs from the
  // JOB_NOT_FINISHED of a job in progress.
  JobID cancelled = queued();
  ASSERT_EQ(wire(proxy.CancelJob(carol, cancelled)), "NOERR");
  JobInfo nothing;
  ReadList<JobParameterList> noOut;
  EXPECT_EQ(wire(proxy.AcceptResults(carol, cancelled, &nothing, noOut.get())), "JOB_NOT_AVAILABLE");

  // With results ignored, the job goes to HISTORY as soon as the provider submits, without carol
  // accepting anything.
  queued(0, "", true);
  JobInfo ignored = take(p1);
  Params results;
  results.add("out", "unwanted");
  ASSERT_EQ(wire(submit(p1, ignored, results)), "NOERR");
  EXPECT_EQ(stateOf(ignored.getID()), JobInfo::JOB_STATE_HISTORY);
}

// A job asking to be told of its end makes the broker send its user a
// message (nothing is mailed or popped up).
TEST_F(E2eProviders, NotificationsOnCompletionAndErrors) {
  // Submits a job as carol that asks for a notice on errors, on completion or on both. The kind
  // and address are stored with the job, but the notice arrives as a broker message in carol's
  // inbox whichever kind is chosen.
  auto submitNotified = [&](int kind, const char* address, bool onErrors, bool onComplete) {
    Params p;
    p.add("src", "input");
    JobInfo info;
    NotifyInfo notify;
    notify.setType(kind);
    notify.setAddress(JexString(address));
    notify.setNotifyOnErrors(onErrors);
    notify.setNotifyOnCompletion(onComplete);
    info.setNotify(notify);
    return submitJob(carol, "render", info, p);
  };
  JobID mailed = submitNotified(NotifyInfo::EMAIL, "carol@example.org", false, true);
  JobID popped = submitNotified(NotifyInfo::POPUP, "carol-desk", true, false);
  JobID quiet = submitNotified(NotifyInfo::POPUP, "carol-desk", true, false);
  // All three have priority 0 and are taken in the order they were submitted. The expectations
  // below rely on this: first is the mailed job, second the popped one and third the quiet one.
  JobInfo first = take(p1), second = take(p1), third = take(p1);
  Params none;
  ASSERT_EQ(wire(submit(p1, first, none)), "NOERR");
  JobError fatal(JexString("broken"), 1);
  fatal.setFatal(true);
  second.setJobError(fatal);
  ASSERT_EQ(wire(submit(p1, second, none)), "NOERR");
  ASSERT_EQ(wire(submit(p1, third, none)), "NOERR");  // done, but only errors were asked for

  Out inbox("MessageID");
  ASSERT_EQ(wire(proxy.ListMyMessages(carol, inbox.get())), "NOERR");
  std::vector<std::string> seen;
  // Accepts each notice and keeps its kind and body in the order of the inbox. Replying is refused
  // because the sender of the notice is the broker itself.
  for (std::size_t i = 0; i < inbox.size(); ++i) {
    MessageInfo m;
    ASSERT_EQ(wire(proxy.AcceptMessage(carol, inbox.entry<MessageID>(i), &m)), "NOERR");
    EXPECT_EQ(m.getFrom().getType(), Recipient::BROKER);
    seen.push_back(str(m.getType().getType()) + " " + str(m.getBody()));
    MessageInfo reply;
    reply.setType(MessageType::USER_INFO);
    // The broker takes no replies.
    EXPECT_EQ(wire(proxy.SubmitReply(carol, inbox.entry<MessageID>(i), reply)), "BAD_RECIPIENT");
  }
  // The state in the body is 3 for the job that was done and 4 for the one that failed. As the
  // whole list is compared, this also shows that the quiet job brought no message.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "RESULT_CODE <jobid>" + str(mailed.getID()) + "</jobid><state>3</state>",
                      "JOB_ABORTED <jobid>" + str(popped.getID()) + "</jobid><state>4</state>",
                  }));
}

TEST_F(E2eProviders, ProviderRecords) {
  JexString render("render"), p3("p3"), machine("m3"), app("a3");
  // The record is sent without service, provider, machine or application name; these come from the
  // arguments of AddProvider.
  ProviderInfo info;
  info.setMachineIP(JexString("127.0.0.1"));
  info.setPrivateInfo(JexString("private \x8a <&> text"));
  ASSERT_EQ(wire(proxy.AddProvider(admin, render, p3, machine, app, info)), "NOERR");
  // bindProvider answers with the result's text already, so there is no wire() around it.
  ASSERT_EQ(bindProvider("render", "p3", "worker"), "NOERR");
  ProviderInfo read;
  ASSERT_EQ(wire(proxy.GetProviderInfo(carol, render, p3, &read)), "NOERR");
  EXPECT_STREQ(read.getProviderName(), "p3");
  EXPECT_STREQ(read.getServiceName(), "render");
  EXPECT_STREQ(read.getMachineName(), "m3");  // the argument names win
  EXPECT_STREQ(read.getApplicationName(), "a3");
  EXPECT_STREQ(read.getMachineIP(), "127.0.0.1");
  EXPECT_STREQ(read.getPrivateInfo(), "private \x8a <&> text");
  EXPECT_FALSE(read.getConnected());

  // Connects as the provider just added, under the same machine and application names it was
  // registered with. The connected flag read before and after turns from false to true.
  ConnectionInfo asP3;
  asP3.setType(2);
  asP3.setUserName(JexString("worker"));
  asP3.setPassword(Password(JexString("worker-pw")));
  asP3.setService(render);
  asP3.setProvider(p3);
  asP3.setMachine(machine);
  asP3.setApplication(app);
  ConnectionID p3conn;
  ASSERT_EQ(wire(connect(asP3, &p3conn)), "NOERR");
  ASSERT_EQ(wire(proxy.GetProviderInfo(carol, render, p3, &read)), "NOERR");
  EXPECT_TRUE(read.getConnected());

  // A change starts from the record as read, so that the other fields go back unaltered. p1 serves
  // the same service but may not edit p3's record.
  ProviderInfo changed(read);
  changed.setPrivateInfo(JexString("changed"));
  EXPECT_EQ(wire(proxy.SetProviderInfo(p1, render, p3, changed)), "INSUFFICIENT_PRIVILEGES");
  ASSERT_EQ(wire(proxy.SetProviderInfo(p3conn, render, p3, changed)), "NOERR");  // itself
  ASSERT_EQ(wire(proxy.GetProviderInfo(admin, render, p3, &read)), "NOERR");
  EXPECT_STREQ(read.getPrivateInfo(), "changed");
  ProviderInfo renamed(read);
  // The call addresses p3 while the record says p4. A provider cannot be renamed this way, not
  // even by an administrator.
  renamed.setProviderName(JexString("p4"));
  EXPECT_EQ(wire(proxy.SetProviderInfo(admin, render, p3, renamed)), "BAD_PROVIDER_INFO");

  // The compound name is a\b once the escape is read, and the blank one has a space in front.
  JexString idle("idle"), paint("paint"), p1name("p1"), p9("p9"), compound("a\\b"), blank(" x");
  // Each row fails for one reason. For example, p9 is a free name, so its two rows fail on the
  // unknown service and on carol's missing rights.
  struct Add {
    ConnectionID* caller;
    JexString* service;
    JexString* provider;
    const char* expected;
  } adds[] = {
      {&admin, &render, &p1name, "PROVIDER_EXISTS"},     {&admin, &render, &compound, "USING_COMPOUND_NAME"},
      {&admin, &render, &blank, "BAD_PROVIDER_INFO"},    {&admin, &paint, &p9, "UNKNOWN_SERVICE"},
      {&carol, &render, &p9, "INSUFFICIENT_PRIVILEGES"},
  };
  for (const Add& k : adds) {
    // Two objects: the library names its argument objects, so one object
    // passed for both names would travel under the second name only.
    JexString noMachine(""), noApp("");
    ProviderInfo fresh;
    EXPECT_EQ(wire(proxy.AddProvider(*k.caller, *k.service, *k.provider, noMachine, noApp, fresh)), k.expected)
        << static_cast<const char*>(*k.provider);
  }
  // Filled from an earlier answer, to show that a failed query leaves a null record and not the
  // old data.
  ProviderInfo missing(read);
  EXPECT_EQ(wire(proxy.GetProviderInfo(carol, render, p9, &missing)), "UNKNOWN_PROVIDER");
  EXPECT_TRUE(missing.isNull());
  EXPECT_EQ(wire(proxy.GetProviderInfo(carol, paint, p1name, &missing)), "UNKNOWN_SERVICE");

  Out all("JexString"), connected("JexString");
  ASSERT_EQ(wire(proxy.ListProviders(carol, render, all.get())), "NOERR");
  EXPECT_EQ(all.texts(), (std::vector<std::string>{"p1", "p2", "p3"}));
  // p1 has been connected since SetUp and p3 since the step above. p2 is registered but never
  // connected here, so it appears in the first list only.
  ASSERT_EQ(wire(proxy.ListConnectedProviders(carol, render, connected.get())), "NOERR");
  EXPECT_EQ(connected.texts(), (std::vector<std::string>{"p1", "p3"}));
  // The service "idle" exists without providers, which the broker tells apart from a service it
  // does not know. Both lists get an old entry first, and the refusals must clear it.
  Out noneKnown("JexString"), noneConnected("JexString"), unknown("JexString");
  noneKnown.addStale();
  noneConnected.addStale();
  EXPECT_EQ(wire(proxy.ListProviders(carol, idle, noneKnown.get())), "NO_KNOWN_PROVIDERS");
  EXPECT_EQ(wire(proxy.ListConnectedProviders(carol, idle, noneConnected.get())), "NO_CONNECTED_PROVIDERS");
  EXPECT_FALSE(noneKnown.holdsStale());
  EXPECT_FALSE(noneConnected.holdsStale());
  EXPECT_EQ(wire(proxy.ListProviders(carol, paint, unknown.get())), "UNKNOWN_SERVICE");
}

TEST_F(E2eProviders, DeleteProviderRequeuesItsJobsAndEndsItsConnection) {
  JobID id = queued();
  // The job has to be in p1's hands before the deletion, otherwise there would be nothing to put
  // back in the queue.
  ASSERT_TRUE(take(p1).getID() == id);
  JexString render("render"), p1name("p1"), p9("p9");
  EXPECT_EQ(wire(proxy.DeleteProvider(carol, render, p1name)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(proxy.DeleteProvider(admin, render, p9)), "UNKNOWN_PROVIDER");
  ASSERT_EQ(wire(proxy.DeleteProvider(admin, render, p1name)), "NOERR");
  // Deleting the provider has ended its connection, so the identifier p1 holds is no longer
  // accepted.
  EXPECT_EQ(wire(proxy.Heartbeat(p1)), "BAD_CONNECTION_ID");
  JobInfo back = jobInfo(id);
  EXPECT_EQ(back.getState(), JobInfo::JOB_STATE_QUEUED);
  // The job returns to the queue with no trace of its former provider, so p2 can take it under the
  // same identifier.
  EXPECT_STREQ(back.getProvider(), "");
  ConnectionID p2 = connectProvider("worker", "worker-pw", "render", "p2");
  EXPECT_TRUE(take(p2).getID() == id);
}

}  // namespace
