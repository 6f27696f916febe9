// Writer: encoding a request that carries a list of N records to text
// through SOAP_Message::Encode, beside the XML writer alone over an already
// built document of the same shape (the same envelope with the list written
// in place, where Encode wraps it in a CDATA section).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "jex/JexClientLib.h"
#include "jex/soap/XmlWriter.h"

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
  JexList::incrementRecurCount();  // as inside another list: written in place
  list.encode(request);
  JexList::decrementRecurCount();
  BaseConstruct::setIsInVector(false);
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

}  // namespace

BENCHMARK(BM_Writer_Encode)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer_WriterAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
