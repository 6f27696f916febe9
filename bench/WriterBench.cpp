// Writer: encoding a request that carries a list of N records to text
// through SOAP_Message::Encode, beside the XML writer alone over an already
// built document of the same shape (the same envelope with the list written
// in place, where Encode wraps it in a CDATA section). Two requests: N job
// identifiers, and SubmitJob's request with a parameter list of N text
// parameters (written as the operation writes its arguments).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "JobSamples.h"
#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/value/internal/ListFrame.h"

namespace {

// The caller's data: N job identifiers.
struct JobIdList {
  std::vector<std::unique_ptr<JobID>> owned;
  std::vector<BaseConstruct*> entries;

  explicit JobIdList(int n) {
    for (int i = 0; i < n; ++i) {
      owned.push_back(std::make_unique<JobID>(JexString(("job-" + std::to_string(100000 + i)).c_str())));
      entries.push_back(owned.back().get());
    }
  }
};

void encodeRequest(std::vector<BaseConstruct*>& entries, DOMString* text) {
  JexVector list(&entries);
  list.setTagName("jobIDsAsString");
  list.setClassName("JobID");
  SOAP_Message message;
  *text = message.Encode("SubmitJobIDs", 1, static_cast<BaseConstruct*>(&list));
}

void BM_Writer_Encode(benchmark::State& state) {
  JobIdList data(static_cast<int>(state.range(0)));
  DOMString text;
  for (auto _ : state) {
    encodeRequest(data.entries, &text);
    benchmark::DoNotOptimize(text.rawBuffer());
  }
  state.counters["bytes"] = static_cast<double>(text.length());
}

// Writes a list-carrying value as if inside another list: in place, its
// body not wrapped as CDATA; the in-vector flag is lowered after it.
void encodeInPlace(BaseConstruct& value, DOM_Element& into) {
  {
    jex::detail::RecurScope nested;
    value.encode(into);
  }
  BaseConstruct::setIsInVector(false);
}

// The envelope of the same request with the list body in place of its CDATA
// section, built once by the library itself.
DOM_Document requestDocumentInPlace(std::vector<BaseConstruct*>& entries) {
  SOAP_Message message;
  message.Encode("SubmitJobIDs", 0);
  DOM_Document doc = message.GetDOM_Document();
  DOM_Element request = message.GetRequestElement();
  JexVector list(&entries);
  list.setTagName("jobIDsAsString");
  list.setClassName("JobID");
  encodeInPlace(list, request);
  return doc;
}

void BM_Writer_WriterAlone(benchmark::State& state) {
  JobIdList data(static_cast<int>(state.range(0)));
  DOM_Document doc = requestDocumentInPlace(data.entries);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    jex::detail::writeNode(text, doc);
    benchmark::DoNotOptimize(text.data());
    bytes = text.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// SubmitJob's arguments: connection, service name, job description and a
// parameter list of N text parameters (values travel Base64-coded), the
// content of JobSamples.h that the gSOAP peer's request holds too.
struct SubmitJobRequest {
  ConnectionID connection{JexString(jexbench::kSubmitConnection)};
  JexString service{jexbench::kSubmitService};
  JobInfo info;
  std::vector<std::unique_ptr<Parameter>> owned;
  std::vector<BaseConstruct*> entries;
  JobParameterList parameters{&entries};

  explicit SubmitJobRequest(int n) {
    info.setName(JexString(jexbench::kSubmitJobName));
    info.setPriority(jexbench::kSubmitPriority);
    for (int i = 0; i < n; ++i) {
      const jexbench::ParameterSample s = jexbench::parameterSample(i);
      owned.push_back(std::make_unique<Parameter>(JexString(s.name.c_str()), JexString(s.value.c_str()),
                                                  ParameterType::kString, JexString(s.uiName.c_str()),
                                                  JexString(s.uiDescription.c_str()), false));
      entries.push_back(owned.back().get());
    }
  }
  // Names the arguments as the operation does.
  void name() {
    connection.setTagName("connectionID");
    service.setTagName("serviceName");
    info.setTagName("jobInfo");
    parameters.setTagName("parameterListAsString");
  }
};

void BM_Writer_SubmitJob_Encode(benchmark::State& state) {
  SubmitJobRequest request(static_cast<int>(state.range(0)));
  DOMString text;
  for (auto _ : state) {
    request.name();
    SOAP_Message message;
    text = message.Encode("SubmitJob", 4, static_cast<BaseConstruct*>(&request.connection),
                          static_cast<BaseConstruct*>(&request.service), static_cast<BaseConstruct*>(&request.info),
                          static_cast<BaseConstruct*>(&request.parameters));
    benchmark::DoNotOptimize(text.rawBuffer());
  }
  state.counters["bytes"] = static_cast<double>(text.length());
}

void BM_Writer_SubmitJob_WriterAlone(benchmark::State& state) {
  SubmitJobRequest request(static_cast<int>(state.range(0)));
  request.name();
  SOAP_Message message;
  message.Encode("SubmitJob", 3, static_cast<BaseConstruct*>(&request.connection),
                 static_cast<BaseConstruct*>(&request.service), static_cast<BaseConstruct*>(&request.info));
  DOM_Document doc = message.GetDOM_Document();
  DOM_Element element = message.GetRequestElement();
  encodeInPlace(request.parameters, element);
  BaseConstruct::resetSID();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    jex::detail::writeNode(text, doc);
    benchmark::DoNotOptimize(text.data());
    bytes = text.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_Writer_SubmitJob_Encode)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer_SubmitJob_WriterAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer_Encode)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer_WriterAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
