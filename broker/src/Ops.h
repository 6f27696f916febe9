// The 64 operations, grouped by what they manage (one source file per group).
// Each reads its arguments, opens the call (which checks the caller's
// connection), runs its checks in order, throwing Fail with the first failing
// code, makes its changes and writes its out-values into the reply.
#pragma once

#include "Call.h"

namespace jexbroker {

// Connections (OpsConnections.cpp)
void Heartbeat(Call&);
void Disconnect(Call&);
void Connect(Call&);
void GetConnectionInfo(Call&);

// Users (OpsUsers.cpp)
void ChangePassword(Call&);
void GetUserInfo(Call&);
void DeleteUser(Call&);
void AddUser(Call&);
void SetUserInfo(Call&);
void ListUsers(Call&);
void ListUsersInfo(Call&);
void ListConnectedUsers(Call&);

// Jobs, consumer side (OpsJobs.cpp)
void AllocateJob(Call&);
void AddJobParameters(Call&);
void KickOffJob(Call&);
void SubmitJob(Call&);
void DeleteJob(Call&);
void CancelJob(Call&);
void RestartJob(Call&);
void PauseJob(Call&);
void ResumeJob(Call&);
void GetJobInfo(Call&);
void SetJobInfo(Call&);
void GetJobParams(Call&);
void SetJobParams(Call&);
void SubmitBatch(Call&);
void ListJobs(Call&);
void ListJobsInfo(Call&);

// Jobs, provider side (OpsRequests.cpp)
void AcceptRequests(Call&);
void SubmitResults(Call&);
void AcceptResults(Call&);
void ListRequests(Call&);
void ListResults(Call&);

// Providers (OpsProviders.cpp)
void GetProviderInfo(Call&);
void SetProviderInfo(Call&);
void AddProvider(Call&);
void DeleteProvider(Call&);
void ListProviders(Call&);
void ListConnectedProviders(Call&);

// Messages (OpsMessages.cpp)
void DeleteMessage(Call&);
void AcceptMessage(Call&);
void GetMessageInfo(Call&);
void SubmitMessage(Call&);
void SubmitReply(Call&);
void ListMessages(Call&);
void ListMyMessages(Call&);

// Services and templates (OpsServices.cpp)
void GetServiceInputParameterList(Call&);
void GetOfflineServiceInputParameterList(Call&);
void GetRawServiceInputParameterList(Call&);
void GetServiceOutputParameterList(Call&);
void GetServiceInfo(Call&);
void SetServiceInfo(Call&);
void SetServiceParameterList(Call&);
void AddService(Call&);
void DeleteService(Call&);
void ListServices(Call&);
void ListServicesInfo(Call&);
void ListConnectedServices(Call&);

// Profiles (OpsProfiles.cpp)
void GetProfile(Call&);
void AddProfile(Call&);
void UpdateProfile(Call&);
void DeleteProfile(Call&);
void ListProfiles(Call&);
void ListProfilesInfo(Call&);

}  // namespace jexbroker
