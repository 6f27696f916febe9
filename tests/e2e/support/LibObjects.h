// Small owners of library objects for the end-to-end tests.
//
// Out is an OUT vector from JexList::getNewOUTVector, freed with
// JexList::deleteOUTVector and the entry class name it was made for. A test
// may put a stale entry in before a call (addStale): the library replaces
// the vector's contents, so after the call the stale entry must be gone;
// it is freed by Out itself either way, never by deleteOUTVector.
//
// Params owns a set of parameters and the element vector that the job and
// service parameter lists of the library work on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"

namespace jextest {

class Out {
 public:
  explicit Out(const char* className);
  ~Out();
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  BrokerProxy::OutVector* get() { return vector_; }
  std::size_t size() const { return vector_->size(); }
  BaseConstruct* at(std::size_t i) const { return (*vector_)[i]; }
  template <class T>
  T& entry(std::size_t i) const {
    return *static_cast<T*>((*vector_)[i]);
  }
  // The texts of JexString entries; the "iID" texts of JobID or MessageID
  // entries.
  std::vector<std::string> texts() const;
  std::vector<std::string> ids() const;

  void addStale();
  bool holdsStale() const;

 private:
  void dropStale();
  BrokerProxy::OutVector* vector_;
  std::string className_;
  std::unique_ptr<JexString> stale_;
};

class Params {
 public:
  Params() = default;
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;

  Params& add(const char* name, const char* value, const ParameterType& type = ParameterType::kString,
              bool required = false);
  std::size_t size() const { return owned_.size(); }
  std::vector<BaseConstruct*>* elements() { return &elements_; }
  // A job parameter list over the parameters (job identifier as given).
  JobParameterList jobList(const JobID& jobID = JobID());
  // A service template over the parameters.
  ServiceParameterList serviceList(int direction, const char* service);

 private:
  std::vector<std::unique_ptr<Parameter>> owned_;
  std::vector<BaseConstruct*> elements_;
};

// A parameter list read from a reply: the list over a new OUT vector, whose
// parameters are freed with it.
template <class List>
class ReadList {
 public:
  ReadList() : out_("Parameter"), list_(out_.get()) {}
  List& list() { return list_; }
  List* operator->() { return &list_; }
  List* get() { return &list_; }
  const Parameter& at(int i) const { return list_.elementAt(i); }
  int size() const { return list_.size(); }

 private:
  Out out_;
  List list_;
};

// A record that works on an element vector (ServiceInfo, Profile) together
// with that vector and the entries decoding appends to it.
template <class Record>
class WithElements {
 public:
  explicit WithElements(const char* entryClass) : out_(entryClass), record_(out_.get()) {}
  Record& get() { return record_; }
  Record* operator->() { return &record_; }
  Out& elements() { return out_; }

 private:
  Out out_;
  Record record_;
};

}  // namespace jextest
