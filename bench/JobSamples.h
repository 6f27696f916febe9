// The content of the records the benchmarks send and decode, in plain C++
// types, so that the library's side (ListReplies.cpp, WriterBench.cpp) and
// the gSOAP peer (GsoapPeer.cpp) fill their own records with the same data.
//
// A list reply of N job records holds the samples jobSample(i % kJobSamples)
// for i = 0 .. N-1: deterministic values that vary from record to record
// (identifiers, host and user names, dates, a job name Base64-coded on the
// wire, a status detail with an "&" to escape, some empty texts), about 1.4 KB
// per record in the library's list form. Every text is ASCII, so that local
// text and UTF-8 are the same bytes.
#ifndef JEX_BENCH_JOBSAMPLES_H
#define JEX_BENCH_JOBSAMPLES_H

#include <string>

namespace jexbench {

struct JobSample {
  std::string id;
  std::string batchID;
  std::string service;
  int priority = 0;
  int state = 0;
  std::string provider;
  std::string preferredProvider;
  std::string consumer;
  std::string user;
  std::string name;  // plain text; Base64 on the wire
  bool ignoreResults = false;
  std::string startTime;  // dates in the broker's text form
  std::string submitTime;
  std::string stateTime;
  std::string completeTime;
  double percentDone = 0;  // a multiple of 0.25: exact in every text form
  int millisecondsLeft = 0;
  int itemsDone = 0;
  int totalItems = 0;
  std::string statusName;
  std::string statusDetail;
  std::string errorDescription;
  int errorSeverity = 0;
  std::string notifyAddress;
  int notifyPort = 0;
  int notifyType = 0;
  bool notifyErrors = false;
  bool notifyComplete = false;
};

// The number of distinct samples a list cycles through.
constexpr int kJobSamples = 64;
const JobSample& jobSample(int i);

// SubmitJob's request: the job description and text parameter i of its
// parameter list (the value travels Base64-coded).
constexpr const char* kSubmitConnection = "c-42";
constexpr const char* kSubmitService = "render";
constexpr const char* kSubmitJobName = "frame sequence 42";
constexpr int kSubmitPriority = 5;
struct ParameterSample {
  std::string name;
  std::string value;
  std::string uiName;
  std::string uiDescription;
};
ParameterSample parameterSample(int i);

}  // namespace jexbench

#endif
