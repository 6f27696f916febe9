/*
 * Turns a request body into an Outcome: it parses the body, looks the operation up by method name,
 * runs it, and commits or undoes its work before the reply is built. parseRequest settles
 * malformed and unknown requests itself by setting done; otherwise runRequest takes over with the
 * parsed request. For Connect and ChangePassword the login throttle is asked before the operation
 * and told of the result afterwards. The table in operations() ties each method name to its
 * function and to the out-values an error reply must hold.
 */
#include "Dispatch.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "Log.h"
#include "Ops.h"

namespace jexbroker {

namespace {

// An out-value member: a record or CDATA document (null in error replies),
// or a list with its entry tag (empty in error replies).
struct Out {
  const char* name;
  const char* listTag = nullptr;
};

// outs is read only by errorReply. On success the reply is what fn has put into the Reply of its
// Call, so the two must be kept in step by hand.
struct OpSpec {
  void (*fn)(Call&);
  std::vector<Out> outs;
};

// Built on the first call and constant from then on. parseRequest tests names against this table,
// which is why runRequest can use at() without a check of its own.
const std::unordered_map<std::string, OpSpec>& operations() {
  static const std::unordered_map<std::string, OpSpec> table = {
      {"Heartbeat", {Heartbeat, {}}},
      {"Disconnect", {Disconnect, {}}},
      {"Connect", {Connect, {{"id"}}}},
      {"GetConnectionInfo", {GetConnectionInfo, {{"info"}}}},
      {"ChangePassword", {ChangePassword, {}}},
      {"GetUserInfo", {GetUserInfo, {{"info"}}}},
      {"DeleteUser", {DeleteUser, {}}},
      {"AddUser", {AddUser, {{"info"}}}},
      {"SetUserInfo", {SetUserInfo, {}}},
      {"ListUsers", {ListUsers, {{"UsersAsString", "Name"}}}},
      {"ListUsersInfo", {ListUsersInfo, {{"UsersAsString", "UserInfo"}}}},
      {"ListConnectedUsers", {ListConnectedUsers, {{"ConUsersAsString", "Name"}}}},
      {"AllocateJob", {AllocateJob, {{"jobID"}}}},
      {"AddJobParameters", {AddJobParameters, {}}},
      {"KickOffJob", {KickOffJob, {}}},
      {"SubmitJob", {SubmitJob, {{"jobID"}}}},
      {"DeleteJob", {DeleteJob, {}}},
      {"CancelJob", {CancelJob, {}}},
      {"RestartJob", {RestartJob, {}}},
      {"PauseJob", {PauseJob, {}}},
      {"ResumeJob", {ResumeJob, {}}},
      {"GetJobInfo", {GetJobInfo, {{"jobInfo"}}}},
      {"SetJobInfo", {SetJobInfo, {}}},
      {"GetJobParams", {GetJobParams, {{"parameterListAsString"}}}},
      {"SetJobParams", {SetJobParams, {}}},
      {"SubmitBatch", {SubmitBatch, {{"batchID"}, {"subJobsAsString", "JobID"}}}},
      {"ListJobs", {ListJobs, {{"JobIDsAsString", "JobID"}}}},
      {"ListJobsInfo", {ListJobsInfo, {{"JobInfosAsString", "JobInfo"}}}},
      {"AcceptRequests", {AcceptRequests, {{"jobInfo"}, {"parameterListAsString"}}}},
      {"SubmitResults", {SubmitResults, {}}},
      {"AcceptResults", {AcceptResults, {{"jobInfo"}, {"parameterListAsString"}}}},
      {"ListRequests", {ListRequests, {{"result", "JobID"}}}},
      {"ListResults", {ListResults, {{"result", "JobID"}}}},
      {"GetProviderInfo", {GetProviderInfo, {{"info"}}}},
      {"SetProviderInfo", {SetProviderInfo, {}}},
      {"AddProvider", {AddProvider, {}}},
      {"DeleteProvider", {DeleteProvider, {}}},
      {"ListProviders", {ListProviders, {{"ProvidersAsString", "Name"}}}},
      {"ListConnectedProviders", {ListConnectedProviders, {{"ProvidersAsString", "Name"}}}},
      {"DeleteMessage", {DeleteMessage, {}}},
      {"AcceptMessage", {AcceptMessage, {{"info"}}}},
      {"GetMessageInfo", {GetMessageInfo, {{"info"}}}},
      {"SubmitMessage", {SubmitMessage, {}}},
      {"SubmitReply", {SubmitReply, {}}},
      {"ListMessages", {ListMessages, {{"MessagesAsString", "MessageID"}}}},
      {"ListMyMessages", {ListMyMessages, {{"MessagesAsString", "MessageID"}}}},
      {"GetServiceInputParameterList", {GetServiceInputParameterList, {{"parameterListAsString"}}}},
      {"GetOfflineServiceInputParameterList", {GetOfflineServiceInputParameterList, {{"parameterListAsString"}}}},
      {"GetRawServiceInputParameterList", {GetRawServiceInputParameterList, {{"parameterListAsString"}}}},
      {"GetServiceOutputParameterList", {GetServiceOutputParameterList, {{"parameterListAsString"}}}},
      {"GetServiceInfo", {GetServiceInfo, {{"serviceInfoAsString"}}}},
      {"SetServiceInfo", {SetServiceInfo, {}}},
      {"SetServiceParameterList", {SetServiceParameterList, {}}},
      {"AddService", {AddService, {}}},
      {"DeleteService", {DeleteService, {}}},
      {"ListServices", {ListServices, {{"servicesAsString", "Name"}}}},
      {"ListServicesInfo", {ListServicesInfo, {{"servicesAsString", "ServiceInfo"}}}},
      {"ListConnectedServices", {ListConnectedServices, {{"servicesAsString", "Name"}}}},
      {"GetProfile", {GetProfile, {{"profileAsString"}}}},
      {"AddProfile", {AddProfile, {}}},
      {"UpdateProfile", {UpdateProfile, {}}},
      {"DeleteProfile", {DeleteProfile, {}}},
      {"ListProfiles", {ListProfiles, {{"profilesAsString", "Name"}}}},
      {"ListProfilesInfo", {ListProfilesInfo, {{"profilesAsString", "Profile"}}}},
  };
  return table;
}

// method stays "-" here, because a body that cannot be parsed has no method name; callers that
// know it set it afterwards.
Outcome fault(const char* code, const std::string& message) {
  Outcome o;
  o.status = 500;
  o.result = "FAULT";
  o.body = faultBody(code, message);
  return o;
}

// Starts a fresh Reply, so nothing a failed operation had already written reaches the client. For
// SubmitBatch it writes batchID as null, as that entry has no list tag, and subJobsAsString as an
// empty list of JobID.
std::string errorReply(const std::string& method, const OpSpec& op, Res r) {
  Reply reply(method);
  for (const Out& m : op.outs) {
    if (m.listTag)
      reply.cdataMember(m.name, emptyList(m.listTag));
    else
      reply.top().null(m.name);
  }
  return reply.finish(r);
}

// The account a login attempt names, for the throttle; false for other
// operations and for requests that will fail on their arguments anyway.
bool throttledAccount(const std::string& method, const Args& args, std::string& account) {
  try {
    if (method == "Connect")
      account = args.record("connectionInfo", kConnectionInfoClass).text("iUserName");
    else if (method == "ChangePassword")
      account = args.text("userName");
    else
      return false;
  } catch (const Fail&) {
    return false;
  }
  return true;
}

}  // namespace

Parsed parseRequest(std::string_view body, const std::string* soapMethodName) {
  Parsed p;
  std::shared_ptr<Request> req;
  try {
    req = std::make_shared<Request>(body);
  } catch (const ClientFault& f) {
    p.done = fault("s:Client", f.message);
    return p;
  }
  const std::string& method = req->method();
  // An absent header passes. A present one must match the whole text, so for Connect the part
  // after "#" has to be exactly ConnectRequest.
  if (soapMethodName && *soapMethodName != "urn:schemas-zarq-com:jexbroker#" + method + "Request") {
    Outcome o = fault("s:Client", "SOAPMethodName does not name the method of the body");
    o.method = method;
    p.done = std::move(o);
    return p;
  }
  // An unknown method is answered with an ordinary reply and the default status 200, not as a
  // fault.
  if (operations().count(method) == 0) {
    Outcome o;
    o.method = method;
    o.result = wireString(Res::SoapUnknownMethod);
    o.body = unknownMethodReply(method);
    p.done = std::move(o);
    return p;
  }
  // The operations that hash or verify a password.
  p.checksPassword = method == "Connect" || method == "ChangePassword" || method == "AddUser";
  p.request = std::move(req);
  return p;
}

Outcome handleRequest(BrokerEnv& env, std::string_view body, const std::string* soapMethodName,
                      const std::string& peerIp, bool deferredOnce) {
  Parsed p = parseRequest(body, soapMethodName);
  // With done set there is no request to run, so this return must come before runRequest, which
  // dereferences it.
  if (p.done) return std::move(*p.done);
  return runRequest(env, p, peerIp, deferredOnce);
}

// Needs a Parsed whose done is empty and whose request is set. The body text must still exist too,
// since the request may point into it.
Outcome runRequest(BrokerEnv& env, const Parsed& parsed, const std::string& peerIp, bool deferredOnce) {
  const Request& req = *parsed.request;
  const std::string& method = req.method();
  Outcome o;
  o.method = method;
  const OpSpec& op = operations().at(method);
  Args args(req, env.opts.strict);
  std::string account;
  bool guarded = throttledAccount(method, args, account);
  const bool isConnect = method == "Connect";
  if (guarded) {
    // A name no account can have is refused before it is counted or kept.
    if (account.size() > Throttle::kMaxNameBytes) {
      o.result = wireString(Res::BadUserOrPassword);
      o.body = errorReply(method, op, Res::BadUserOrPassword);
      return o;
    }
    // Only Connect is judged by account and address together; ChangePassword is judged by address
    // alone. The last argument is false for a request that has already waited once.
    Throttle::Verdict v = isConnect ? env.throttle.beforeConnect(account, peerIp, !deferredOnce)
                                    : env.throttle.beforeOther(peerIp, !deferredOnce);
    // The operation does not run, and the result is the same as for a wrong password; only
    // unchecked and the hold time tell the caller of this function that nothing was verified.
    if (v.refuseMs > 0) {
      o.result = wireString(Res::BadUserOrPassword);
      o.body = errorReply(method, op, Res::BadUserOrPassword);
      o.holdMs = v.refuseMs;
      o.unchecked = true;
      return o;
    }
    // Body and result keep their defaults, as there is nothing to send yet. The caller has to run
    // the request again with deferredOnce set.
    if (v.deferMs > 0) {
      o.deferMs = v.deferMs;
      return o;
    }
  }
  Reply reply(method);
  Call call(env, args, reply, peerIp);
  Res result = Res::NoErr;
  // There are two levels because undo() runs inside the inner handler: what it throws is caught by
  // the outer handlers. commit() stands beside the operation, so its failure is handled like one
  // of the operation's own. DbError derives from std::exception and must therefore be caught
  // first.
  try {
    try {
      op.fn(call);
      call.commit();
    } catch (const Fail& f) {
      call.undo();
      result = f.code;
    }
  } catch (const DbError& e) {
    call.rollback();
    // The database's own message goes to the log only; the client sees just the DatabaseError
    // result.
    logLine(std::string("database error: ") + e.what());
    result = Res::DatabaseError;
  } catch (const std::exception& e) {
    call.rollback();
    logLine(std::string("internal error in ") + method + ": " + e.what());
    // This path returns at once, so the throttle is told neither of a success nor of a failure.
    Outcome f = fault("s:Server", "internal error");
    f.method = method;
    return f;
  }
  // Other results, such as DatabaseError, change nothing in the throttle, and neither does a
  // successful ChangePassword.
  if (guarded) {
    // ChangePassword checks no password: its failures count against the
    // address only, never against the name it was given.
    if (isConnect && result == Res::BadUserOrPassword)
      o.holdMs = env.throttle.failedCheck(account, peerIp);
    else if (!isConnect && (result == Res::InsufficientPrivileges || result == Res::BadConnectionId))
      o.holdMs = env.throttle.failedWithoutCheck(peerIp);
    else if (isConnect && result == Res::NoErr)
      env.throttle.succeeded(account, peerIp);
  }
  o.result = wireString(result);
  o.body = result == Res::NoErr ? reply.finish(result) : errorReply(method, op, result);
  return o;
}

}  // namespace jexbroker
