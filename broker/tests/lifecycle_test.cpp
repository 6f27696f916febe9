// A job from submission to accepted results, and the job operations' codes.
#include <thread>

#include "BrokerTest.h"

using namespace jexbroker;

namespace {

// Non-ASCII bytes in the client's own code page (here Latin-1), which the
// broker stores and sends back untouched.
const std::string kJobName = "R\xE9sum\xE9 \x80";
// 0xFF occurs in no valid UTF-8 text, so this value survives the round trip only if it is carried
// as plain bytes.
const std::string kParamValue = "caf\xE9 \xFF\x80";
// A hex escape takes in every hex digit that follows. It ends after E9 here because "s" is not
// one; a letter from a to f would need the literal to be split.
const std::string kResult = "r\xE9sultat";

// Prepares one service, "render", with a required string "src", an optional integer "count" and an
// output "out", plus one provider for it. The tests act as the consumer through carol and as the
// provider through p1; both hold connection ids, not user names. The broker state is built up in
// each test anew, so ids and counts do not carry over.
class Lifecycle : public BrokerTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the calls below already use its client and the admin
    // connection.
    BrokerTest::SetUp();
    c.addUser(admin, "carol", "carol-pw");
    c.addUser(admin, "worker", "worker-pw");
    c.addService(admin, "render");
    // Names and types set here decide which parameter lists later pass: "count" sent as a STRING,
    // for example, is refused with BAD_JOB_PARAMETERS.
    c.setTemplates(admin, "render", {param("src", "", "STRING", "STRING", true), param("count", "", "INT", "INT")},
                   {param("out", "")});
    c.addProvider(admin, "render", "p1", "worker");
    carol = c.connect("carol", "carol-pw");
    p1 = c.connectProvider("worker", "worker-pw", "render", "p1");
  }
  // Fits the input template exactly, so a test that starts from this list and is refused was
  // refused for something else.
  std::vector<TParam> goodParams() { return {param("src", kParamValue), param("count", "3", "INT", "INT")}; }
  std::string carol, p1;
};

// Follows one job through states 1 (queued), 2 (taken by a provider), 3 (results submitted) and
// 1000 (results accepted), and checks on the way that the non-ASCII bytes come back unchanged.
TEST_F(Lifecycle, ConsumerToProviderAndBack) {
  TJob info;
  info.name = kJobName;
  info.priority = 3;
  std::string id = c.submitJob(carol, "render", info, goodParams());
  EXPECT_EQ(stateOf(id), "1");

  // Listing only shows the waiting job. It is still there for AcceptRequests below, which is what
  // hands it to the provider.
  ReplyDoc requests = c.call(Req("ListRequests").conn(p1));
  ASSERT_EQ(requests.result(), "NOERR");
  EXPECT_EQ(Client::listIds(requests, "result"), std::vector<std::string>{id});

  ReplyDoc taken = c.call(Req("AcceptRequests").conn(p1));
  ASSERT_EQ(taken.result(), "NOERR");
  Node job = taken.member("jobInfo");
  EXPECT_EQ(job.child("iID/iID").text(), id);
  // The name is compared in base64, as are the string parameter values below, which lets arbitrary
  // bytes travel inside the XML. The INT value further down is plain text.
  EXPECT_EQ(job.child("iName").text(), b64(kJobName));
  EXPECT_EQ(job.child("iState").value(), "2");
  EXPECT_EQ(job.child("iProvider").text(), "p1");
  EXPECT_EQ(job.child("iUser").text(), "carol");
  EXPECT_EQ(job.child("iConsumer").text(), "test-app");
  Node params = taken.member("parameterListAsString").doc();
  EXPECT_EQ(params.child("iJobID/iID").text(), id);
  auto entries = listEntries(params);
  // The entries are read by position below, so the count must hold first; "src" comes before
  // "count", as submitted.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].child("iValue").text(), b64(kParamValue));
  EXPECT_EQ(entries[0].child("iType/iPrimitiveType").text(), "STRING");
  EXPECT_EQ(entries[1].child("iValue").text(), "3");
  EXPECT_EQ(c.result(Req("ListRequests").conn(p1)), "NO_JOBS");

  TJob progress;
  progress.percent = 50;
  progress.statusName = "half";
  EXPECT_EQ(c.result(Req("SetJobInfo").conn(p1).jobId("jobID", id).jobInfo("info", progress)), "NOERR");
  // The percentage is set as 50 and comes back with six decimals, and the comparison is on the
  // exact text.
  EXPECT_EQ(jobInfo(carol, id).member("jobInfo").child("iStatus/iPercentDone").text(), "50.000000");

  TJob finished;
  finished.percent = 100;
  finished.statusName = "done";
  // This report carries no error, so the job ends in state 3. FatalResultsEndInErrorAndNotify
  // sends one with an error and ends in state 4.
  EXPECT_EQ(c.result(Req("SubmitResults")
                         .conn(p1)
                         .jobId("jobID", id)
                         .jobInfo("jobInfo", finished)
                         .jobParams("parameterListAsString", {param("out", kResult)}, id)),
            "NOERR");
  EXPECT_EQ(stateOf(id), "3");

  ReplyDoc results = c.call(Req("ListResults").conn(carol));
  EXPECT_EQ(Client::listIds(results, "result"), std::vector<std::string>{id});
  for (int round = 0; round < 2; ++round) {  // accepting results can be repeated
    ReplyDoc accepted = c.call(Req("AcceptResults").conn(carol).jobId("jobID", id));
    ASSERT_EQ(accepted.result(), "NOERR");
    // Both replies show state 3, although the state read after the loop is 1000.
    EXPECT_EQ(accepted.member("jobInfo").child("iState").value(), "3");
    auto out = listEntries(accepted.member("parameterListAsString").doc());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].child("iValue").text(), b64(kResult));
  }
  EXPECT_EQ(stateOf(id), "1000");
  // The job has left the list of waiting results, even though AcceptResults on its id still worked
  // a second time.
  EXPECT_EQ(c.result(Req("ListResults").conn(carol)), "NO_JOBS");
}

// Covers the two ways to queue a job that was allocated without parameters: announce how many
// AddJobParameters calls will follow, or announce none and call KickOffJob.
TEST_F(Lifecycle, AllocateAddParametersAndKickOff) {
  ReplyDoc a = c.call(
      Req("AllocateJob").conn(carol).text("serviceName", "render").jobInfo("info", TJob{}).integer("updateCount", 2));
  ASSERT_EQ(a.result(), "NOERR");
  std::string id = Client::idOf(a, "jobID");
  EXPECT_EQ(stateOf(id), "0");
  auto add = [&](std::vector<TParam> p) {
    return c.result(Req("AddJobParameters").conn(carol).jobId("jobID", id).jobParams("parameterListAsString", p, id));
  };
  // First of the two announced calls: the parameters are stored, but the job stays in state 0.
  EXPECT_EQ(add({param("count", "1", "INT", "INT")}), "NOERR");
  EXPECT_EQ(stateOf(id), "0");
  // The second of two announced calls queues the job, once the checks pass:
  // the required "src" is still missing, so nothing changes.
  EXPECT_EQ(add({param("count", "2", "INT", "INT")}), "JOB_NOT_DOABLE");
  EXPECT_EQ(stateOf(id), "0");
  // The refused call did not use up the announcement. This one supplies "src", counts as the
  // second and moves the job from state 0 to 1.
  EXPECT_EQ(add({param("src", "x")}), "NOERR");
  EXPECT_EQ(stateOf(id), "1");
  EXPECT_EQ(add({param("count", "3", "INT", "INT")}), "JOB_NOT_AVAILABLE");
  auto params =
      listEntries(c.call(Req("GetJobParams").conn(carol).jobId("jobID", id)).member("parameterListAsString").doc());
  // One "count" and one "src": neither the call refused for the missing "src" nor the one after
  // queueing added an entry.
  EXPECT_EQ(params.size(), 2u);

  ReplyDoc b = c.call(
      Req("AllocateJob").conn(carol).text("serviceName", "render").jobInfo("info", TJob{}).integer("updateCount", 0));
  std::string id2 = Client::idOf(b, "jobID");
  // KickOffJob makes the same check for required parameters, and a refusal leaves the job open to
  // be filled and kicked off again.
  EXPECT_EQ(c.result(Req("KickOffJob").conn(carol).jobId("jobID", id2)), "JOB_NOT_DOABLE");
  EXPECT_EQ(
      c.result(Req("SetJobParams").conn(carol).jobId("jobID", id2).jobParams("parameterListAsString", goodParams())),
      "NOERR");
  EXPECT_EQ(c.result(Req("KickOffJob").conn(carol).jobId("jobID", id2)), "NOERR");
  // The first kick-off queued the job, so it can no longer be started this way.
  EXPECT_EQ(c.result(Req("KickOffJob").conn(carol).jobId("jobID", id2)), "JOB_NOT_AVAILABLE");
  EXPECT_EQ(c.result(Req("AllocateJob")
                         .conn(carol)
                         .text("serviceName", "render")
                         .jobInfo("info", TJob{})
                         .integer("updateCount", -1)),
            "BAD_JOB_INFO");
}

// Each case changes one thing in an otherwise acceptable submission, so the expected code points
// to the check that refused it.
TEST_F(Lifecycle, SubmissionChecks) {
  auto submit = [&](const std::string& service, TJob info, std::vector<TParam> params) {
    return c.result(Req("SubmitJob")
                        .conn(carol)
                        .text("serviceName", service)
                        .jobInfo("jobInfo", info)
                        .jobParams("parameterListAsString", params));
  };
  TJob plain;
  TJob preferUnknown;
  preferUnknown.preferred = "p9";
  TJob proposed;
  // A client may choose its own id, and this one has letters, digits, a hyphen and a dot. "J99"
  // below looks like an id the broker hands out itself and is refused.
  proposed.id = "order-17.a";
  TJob autoLike;
  autoLike.id = "J99";
  TJob otherService;
  // The job record names "paint" while the request asks for "render"; the contradiction is refused
  // rather than settled in favour of either.
  otherService.service = "paint";
  TJob badMail;
  badMail.notify.type = 1;
  badMail.notify.address = "a@b@c";
  TJob noHost;
  // Kind 2 needs a host in the address, which is left empty here.
  noHost.notify.type = 2;
  TJob badKind;
  badKind.notify.type = 3;
  // The order of the table matters: the "proposed id" case must succeed first, or the next one
  // would find no duplicate.
  struct Case {
    const char* label;
    std::string service;
    TJob info;
    std::vector<TParam> params;
    std::string result;
  } cases[] = {
      {"unknown service", "paint", plain, goodParams(), "UNKNOWN_SERVICE"},
      {"required parameter missing", "render", plain, {param("count", "1", "INT", "INT")}, "JOB_NOT_DOABLE"},
      {"parameter outside the template", "render", plain, {param("src", "x"), param("zzz", "1")}, "BAD_JOB_PARAMETERS"},
      {"parameter of another type", "render", plain, {param("src", "x"), param("count", "1")}, "BAD_JOB_PARAMETERS"},
      {"empty parameter name", "render", plain, {param("src", "x"), param("", "1")}, "BAD_JOB_PARAMETERS"},
      {"unknown preferred provider", "render", preferUnknown, goodParams(), "PROVIDER_NOT_CAPABLE"},
      {"proposed id", "render", proposed, goodParams(), "NOERR"},
      {"proposed id again", "render", proposed, goodParams(), "DUPLICATE_JOB_ID"},
      {"id in the broker's own form", "render", autoLike, goodParams(), "BAD_JOB_INFO"},
      {"another service in the record", "render", otherService, goodParams(), "BAD_JOB_INFO"},
      {"e-mail address with two @", "render", badMail, goodParams(), "NOTIFY_ADDRESS_INVALID"},
      {"pop-up without host", "render", noHost, goodParams(), "NOTIFY_POPUP_HOST_NOT_FOUND"},
      {"unknown notification kind", "render", badKind, goodParams(), "NOTIFICATION_ERROR"},
  };
  for (const Case& k : cases) EXPECT_EQ(submit(k.service, k.info, k.params), k.result) << k.label;
  // A service without providers cannot do jobs.
  c.addService(admin, "idle");
  // An empty list is sent, and no template was set for this service, so the lack of a provider is
  // what remains to refuse it.
  EXPECT_EQ(submit("idle", plain, {}), "JOB_NOT_DOABLE");
}

// Takes one job through the control operations, trying each both where it applies and where it
// must be refused, and then compares the messages the provider got.
TEST_F(Lifecycle, PauseResumeCancelRestart) {
  std::string id = c.submitJob(carol, "render", TJob{}, goodParams());
  auto op = [&](const char* name, const std::string& conn) {
    return c.result(Req(name).conn(conn).jobId("jobID", id));
  };
  // Reads the provider's messages in listed order and turns each into "TYPE body", with the body
  // left in base64, so the whole exchange can be compared at once.
  auto providerMessages = [&] {
    std::vector<std::string> types;
    ReplyDoc l = c.call(Req("ListMyMessages").conn(p1));
    for (const std::string& m : Client::listIds(l, "MessagesAsString")) {
      ReplyDoc info = c.call(Req("AcceptMessage").conn(p1).messageId("id", m));
      types.push_back(info.member("info").child("iType/iType").text() + " " +
                      info.member("info").child("iBody").text());
    }
    return types;
  };
  // The job is only queued at this point: not paused, not ended and without results, so all three
  // calls are refused.
  EXPECT_EQ(op("ResumeJob", carol), "CANT_RESUME");
  EXPECT_EQ(op("RestartJob", carol), "CANT_RESTART");
  EXPECT_EQ(op("AcceptResults", carol), "JOB_NOT_FINISHED");
  // The provider must take the job before the pause. Without one, resuming would lead back to
  // state 1, as the last part of this test shows, and not to 2.
  ASSERT_EQ(c.result(Req("AcceptRequests").conn(p1)), "NOERR");
  std::string body = b64("<jobid>" + id + "</jobid>");
  EXPECT_EQ(op("PauseJob", carol), "NOERR");
  EXPECT_EQ(stateOf(id), "5");
  // This code has a space where CANT_RESUME and CANT_CANCEL have an underscore, and the comparison
  // is on the exact text.
  EXPECT_EQ(op("PauseJob", carol), "CANT PAUSE");
  EXPECT_EQ(op("ResumeJob", carol), "NOERR");
  EXPECT_EQ(stateOf(id), "2");  // it kept its provider
  EXPECT_EQ(op("CancelJob", carol), "NOERR");
  EXPECT_EQ(stateOf(id), "6");
  // Three messages for the three operations that succeeded, in that order; the refused second
  // pause sent none.
  EXPECT_EQ(providerMessages(),
            (std::vector<std::string>{"PAUSE_JOB " + body, "RESUME_JOB " + body, "CANCEL_JOB " + body}));
  EXPECT_EQ(op("CancelJob", carol), "CANT_CANCEL");
  // A cancelled job will have no results, so the answer differs from the JOB_NOT_FINISHED given
  // while it was still queued.
  EXPECT_EQ(op("AcceptResults", carol), "JOB_NOT_AVAILABLE");
  EXPECT_EQ(op("RestartJob", carol), "NOERR");
  // A restart puts the job back in the queue and forgets the earlier run: the provider is empty
  // and the start time is back at the 1970 epoch.
  Node restarted = jobInfo(carol, id).member("jobInfo");
  EXPECT_EQ(restarted.child("iState").value(), "1");
  EXPECT_EQ(restarted.child("iProvider").text(), "");
  EXPECT_EQ(restarted.child("iStartTime").text(), "1970-01-01T00:00:00.000Z00:00");

  // A queued job paused without provider is queued again on resume.
  EXPECT_EQ(op("PauseJob", carol), "NOERR");
  EXPECT_EQ(op("ResumeJob", carol), "NOERR");
  EXPECT_EQ(stateOf(id), "1");
  EXPECT_EQ(op("DeleteJob", carol), "NOERR");
  // Once deleted, the id is treated like one that never existed.
  EXPECT_EQ(op("GetJobInfo", carol), "BAD_JOB_ID");
}

// A provider reports an error instead of results. The job must end in state 4 and its owner must
// get one message, while refused reports before that change nothing.
TEST_F(Lifecycle, FatalResultsEndInErrorAndNotify) {
  TJob info;
  info.notify.type = 2;
  info.notify.address = "desk-7";
  // Asks for a message on errors; the reply to carol at the end depends on it.
  info.notify.onErrors = true;
  std::string id = c.submitJob(carol, "render", info, goodParams());
  ASSERT_EQ(c.result(Req("AcceptRequests").conn(p1)), "NOERR");
  TJob failed;
  failed.errDescription = "disk on fire";
  // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the smallest
  // value cannot be written as one negated int literal. It must come back as -2147483648.
  failed.errSeverity = -2147483647 - 1;
  // Results outside the output template, or repeated, are refused first.
  auto submit = [&](std::vector<TParam> out) {
    return c.result(Req("SubmitResults")
                        .conn(p1)
                        .jobId("jobID", id)
                        .jobInfo("jobInfo", failed)
                        .jobParams("parameterListAsString", out));
  };
  // Both refusals leave the job with its provider, which is why the accepted call further down
  // still works.
  EXPECT_EQ(submit({param("nope", "")}), "BAD_JOB_RESULTS");
  EXPECT_EQ(submit({param("out", ""), param("out", "")}), "BAD_JOB_RESULTS");
  // Carol owns the job, but only its provider may submit results for it.
  EXPECT_EQ(c.result(Req("SubmitResults")
                         .conn(carol)
                         .jobId("jobID", id)
                         .jobInfo("jobInfo", failed)
                         .jobParams("parameterListAsString", {})),
            "INSUFFICIENT_PRIVILEGES");
  // With an error reported, an empty output list is accepted.
  EXPECT_EQ(submit({}), "NOERR");
  Node job = jobInfo(carol, id).member("jobInfo");
  EXPECT_EQ(job.child("iState").value(), "4");
  EXPECT_EQ(job.child("iErr/iDescription").text(), "disk on fire");
  EXPECT_EQ(job.child("iErr/iSeverity").text(), "-2147483648");
  ReplyDoc mine = c.call(Req("ListMyMessages").conn(carol));
  auto ids = Client::listIds(mine, "MessagesAsString");
  // Exactly one message: the refused submissions sent none. The check also protects the ids[0]
  // below.
  ASSERT_EQ(ids.size(), 1u);
  Node m = c.call(Req("GetMessageInfo").conn(carol).messageId("id", ids[0])).member("info");
  EXPECT_EQ(m.child("iType/iType").text(), "JOB_ABORTED");
  // Unlike the pause and cancel messages, this body also names the state the job ended in.
  EXPECT_EQ(m.child("iBody").text(), b64("<jobid>" + id + "</jobid><state>4</state>"));
  EXPECT_EQ(m.child("iFrom/iType").text(), "2");
}

TEST_F(Lifecycle, BatchesAndFilters) {
  TJobStuff a;
  a.service = "render";
  a.priority = 9;
  a.params = goodParams();
  a.info.name = "first";
  // The copy keeps service and parameters, so the two entries differ only in priority and name,
  // which the filters below tell apart.
  TJobStuff b = a;
  b.priority = 1;
  b.info.name = "second";
  ReplyDoc d = c.call(Req("SubmitBatch")
                          .conn(carol)
                          .text("batchName", "nightly")
                          .jobStuff("jobstuffListAsString", {a, b})
                          .notify("notify", TNotify{}));
  ASSERT_EQ(d.result(), "NOERR");
  std::string batch = Client::idOf(d, "batchID");
  // Batches are numbered apart from jobs, and this is the first one of a fresh broker.
  EXPECT_EQ(batch, "B1");
  auto subJobs = Client::listIds(d, "subJobsAsString");
  ASSERT_EQ(subJobs.size(), 2u);
  EXPECT_EQ(jobInfo(carol, subJobs[0]).member("jobInfo").child("iPriority").value(), "9");
  EXPECT_EQ(jobInfo(carol, subJobs[0]).member("jobInfo").child("iBatchID/iID").text(), batch);
  // A batch id is not accepted where a job id is expected, although jobs carry it in iBatchID.
  EXPECT_EQ(c.result(Req("GetJobInfo").conn(carol).jobId("jobID", batch)), "BAD_JOB_ID");

  // One bad entry: nothing is created.
  TJobStuff bad = a;
  // Dropping the parameters removes the required "src". The entry before it is good, so a broker
  // that created jobs one by one would leave one behind.
  bad.params.clear();
  EXPECT_EQ(c.result(Req("SubmitBatch")
                         .conn(carol)
                         .text("batchName", "x")
                         .jobStuff("jobstuffListAsString", {a, bad})
                         .notify("notify", TNotify{})),
            "JOB_NOT_DOABLE");
  EXPECT_EQ(c.result(Req("SubmitBatch")
                         .conn(carol)
                         .text("batchName", "x")
                         .jobStuff("jobstuffListAsString", {})
                         .notify("notify", TNotify{})),
            "BAD_JOB_INFO");

  std::string single = c.submitJob(carol, "render", TJob{}, goodParams());
  std::string other = userConn("dave");
  std::string davesJob = c.submitJob(other, "render", TJob{}, goodParams());
  // Gives the ids on success and otherwise the result code as the only element, so a failed call
  // shows its code in the comparison.
  auto list = [&](const std::string& conn, TJob filter) {
    ReplyDoc r = c.call(Req("ListJobs").conn(conn).jobInfo("jobInfo", filter));
    return r.result() == "NOERR" ? Client::listIds(r, "JobIDsAsString") : std::vector<std::string>{r.result()};
  };
  TJob byBatch;
  byBatch.batchId = batch;
  TJob byName;
  byName.name = "second";
  TJob byPriority;
  byPriority.priority = 9;
  TJob byState;
  byState.state = 2;
  // Carol's three jobs in the order submitted. Dave's is not among them, and neither is any job
  // from the two refused batches.
  EXPECT_EQ(list(carol, TJob{}), (std::vector<std::string>{subJobs[0], subJobs[1], single}));
  EXPECT_EQ(list(carol, byBatch), subJobs);
  EXPECT_EQ(list(carol, byName), std::vector<std::string>{subJobs[1]});
  EXPECT_EQ(list(carol, byPriority), std::vector<std::string>{subJobs[0]});
  // No provider has taken a job in this test, so nothing is in state 2.
  EXPECT_EQ(list(carol, byState), std::vector<std::string>{"NO_JOBS"});
  // Two from the batch, one single and one of dave's: the admin sees the jobs of all users.
  EXPECT_EQ(list(admin, TJob{}).size(), 4u);
  EXPECT_EQ(list(p1, TJob{}).size(), 4u);  // a provider reads its service's jobs
  EXPECT_EQ(c.result(Req("GetJobInfo").conn(carol).jobId("jobID", davesJob)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("CancelJob").conn(carol).jobId("jobID", davesJob)), "INSUFFICIENT_PRIVILEGES");
  // The admin may cancel what carol, who does not own it, may not.
  EXPECT_EQ(c.result(Req("CancelJob").conn(admin).jobId("jobID", davesJob)), "NOERR");
}

// Each member a filter sets narrows the list on its own; members left at
// their defaults (state 0 or -1 among them) match every job.
TEST_F(Lifecycle, ListsFilterByEachMemberSet) {
  // The three jobs are set up so that filters tell them apart: the first is queued with a
  // preferred provider, the second is taken by p1, the third belongs to dave.
  TJob a;
  a.consumer = "app-a";
  a.preferred = "p1";
  a.name = "alpha";
  a.priority = 2;
  std::string ja = c.submitJob(carol, "render", a, goodParams());
  TJob b;
  b.consumer = "app-b";
  b.name = "beta";
  std::string jb = c.submitJob(carol, "render", b, goodParams());
  // Takes the second job by its id. Without the id the provider could get another one, and the
  // provider and state filters would match the wrong job.
  ASSERT_EQ(c.result(Req("AcceptRequests").conn(p1).jobId("jobID", jb)), "NOERR");
  std::string jd = c.submitJob(userConn("dave"), "render", TJob{}, goodParams());

  // Starts from a default record and lets the case set only what it tests, so the other members
  // stay neutral.
  auto filter = [](auto set) {
    TJob f;
    set(f);
    return f;
  };
  using Ids = std::vector<std::string>;
  const Ids noJobs{"NO_JOBS"};
  const struct {
    const char* what;
    TJob filter;
    Ids expected;
  } cases[] = {
      {"nothing set", TJob{}, {ja, jb, jd}},
      {"id", filter([&](TJob& f) { f.id = jb; }), {jb}},
      {"service", filter([](TJob& f) { f.service = "render"; }), {ja, jb, jd}},
      {"unknown service", filter([](TJob& f) { f.service = "encode"; }), noJobs},
      {"provider", filter([](TJob& f) { f.provider = "p1"; }), {jb}},
      {"preferred provider", filter([](TJob& f) { f.preferred = "p1"; }), {ja}},
      {"consumer", filter([](TJob& f) { f.consumer = "app-b"; }), {jb}},
      {"user", filter([](TJob& f) { f.user = "dave"; }), {jd}},
      {"name", filter([](TJob& f) { f.name = "alpha"; }), {ja}},
      {"priority", filter([](TJob& f) { f.priority = 2; }), {ja}},
      {"state", filter([](TJob& f) { f.state = 2; }), {jb}},
      {"state -1", filter([](TJob& f) { f.state = -1; }), {ja, jb, jd}},
      {"two members, both must match", filter([](TJob& f) {
         // "app-a" belongs to the first job and "beta" to the second. Joined by "or" the filter
         // would give both; joined by "and" it gives none.
         f.consumer = "app-a";
         f.name = "beta";
       }),
       noJobs},
  };
  for (const auto& k : cases) {
    // Both methods must pick the same jobs in the same order, though one returns ids and the other
    // whole records.
    for (const char* method : {"ListJobs", "ListJobsInfo"}) {
      ReplyDoc r = c.call(Req(method).conn(admin).jobInfo("jobInfo", k.filter));
      // Holds the result code until the call is known to have succeeded, so an expected NO_JOBS is
      // compared in the same way as a list of ids.
      Ids got{r.result()};
      if (r.result() == "NOERR") {
        got.clear();
        if (std::string(method) == "ListJobs") {
          got = Client::listIds(r, "JobIDsAsString");
        } else {
          for (const Node& n : listEntries(r.member("JobInfosAsString").doc()))
            got.push_back(n.child("iID/iID").text());
        }
      }
      EXPECT_EQ(got, k.expected) << method << ", " << k.what;
    }
  }
  // Carol reads only her own jobs, whatever the filter.
  ReplyDoc own = c.call(Req("ListJobs").conn(carol).jobInfo("jobInfo", filter([](TJob& f) { f.service = "render"; })));
  EXPECT_EQ(Client::listIds(own, "JobIDsAsString"), (Ids{ja, jb}));
}

// Lets two providers of one service drain the same queue at once; each of the 30 jobs must be
// handed out exactly once.
TEST_F(Lifecycle, TwoProvidersNeverTakeTheSameJob) {
  c.addProvider(admin, "render", "p2", "worker");
  std::string p2 = c.connectProvider("worker", "worker-pw", "render", "p2");
  const int kJobs = 30;
  for (int i = 0; i < kJobs; ++i) c.submitJob(carol, "render", TJob{}, goodParams());
  // Each thread appends only to its own vector, so no lock is needed.
  std::vector<std::string> taken[2];
  auto work = [&](int k, const std::string& conn) {
    // Each thread has its own client, so neither the calls nor the client's state are shared
    // between them.
    Client own(broker);
    for (;;) {
      ReplyDoc d = own.call(Req("AcceptRequests").conn(conn));
      // Normally ends on NO_JOBS. Any other code also ends the loop, and the count below then
      // shows the jobs left over.
      if (d.result() != "NOERR") break;
      taken[k].push_back(d.member("jobInfo").child("iID/iID").text());
    }
  };
  std::thread t1(work, 0, p1), t2(work, 1, p2);
  // Both threads must have ended before their vectors are read.
  t1.join();
  t2.join();
  std::vector<std::string> all = taken[0];
  all.insert(all.end(), taken[1].begin(), taken[1].end());
  // std::unique finds only neighbouring equals, so the ids must be sorted first.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kJobs));
  // The size rules out lost jobs and this rules out repeated ones. Both are needed, since one lost
  // and one doubled would still add up to 30.
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

}  // namespace
