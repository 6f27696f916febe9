// Result codes the broker answers with, and their wire strings.
//
// Fail is thrown by the operations and the request reader for any result
// other than NOERR; the dispatcher turns it into a reply that carries the code
// and null or empty out-values, after undoing the operation's changes.
#pragma once

namespace jexbroker {

enum class Res {
  NoErr,
  SoapUnknownMethod,
  SoapBadParameterType,
  SoapMissingParameter,
  DatabaseError,
  BadConnectionId,
  BadConnectionInfo,
  BadUserOrPassword,
  TooManyConnections,
  InsufficientPrivileges,
  WrongIpAddress,
  NoKnownServices,
  NoConnectedServices,
  UnknownService,
  BadServiceInfo,
  ServiceExists,
  BadParameterTemplate,
  ParentTemplateMissing,
  ParentTemplateVersionMismatch,
  NoTemplate,
  NoKnownProfiles,
  UnknownProfile,
  BadProfile,
  ProfileExists,
  BadMachineName,
  BadApplicationName,
  UsingCompoundName,
  NoKnownProviders,
  NoConnectedProviders,
  UnknownProvider,
  BadProviderInfo,
  ProviderExists,
  TooManyProviders,
  ProviderNotCapable,
  NoKnownUsers,
  NoConnectedUsers,
  UnknownUser,
  BadUserInfo,
  BadPassword,
  UserExists,
  CantDeleteAdministrator,
  BadJobId,
  BadJobInfo,
  NoJobs,
  JobNotFinished,
  BadJobParameters,
  BadJobResults,
  JobNotAvailable,
  DuplicateJobId,
  CantCancel,
  CantRestart,
  CantPause,
  CantResume,
  JobNotDoable,
  BadMessageId,
  NotYourMessage,
  BadMessageInfo,
  NoMessages,
  BadRecipient,
  NotificationError,
  NotifyAddressInvalid,
  NotifyPopupHostNotFound,
};

// The wire string of a result ("NOERR", "CANT PAUSE", ...).
const char* wireString(Res r);

struct Fail {
  Res code;
};

}  // namespace jexbroker
