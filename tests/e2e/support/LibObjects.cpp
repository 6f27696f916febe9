/*
 * Keeps ownership clear between the tests and the library's vectors of raw pointers. Out frees its
 * vector and entries through the library, but owns a stale entry itself; Params owns its
 * parameters and lends their addresses to the lists it builds, so it must outlive them.
 */
#include "support/LibObjects.h"

#include <algorithm>

namespace jextest {

Out::Out(const char* className) : vector_(JexList::getNewOUTVector()), className_(className) {}

Out::~Out() {
  // Taken out first, or deleteOUTVector would find an entry that stale_ also frees.
  dropStale();
  JexList::deleteOUTVector(vector_, className_.c_str());
}

std::vector<std::string> Out::texts() const {
  std::vector<std::string> out;
  for (BaseConstruct* e : *vector_)
    if (e != stale_.get()) out.emplace_back(static_cast<const char*>(*static_cast<JexString*>(e)));
  return out;
}

std::vector<std::string> Out::ids() const {
  std::vector<std::string> out;
  for (BaseConstruct* e : *vector_) {
    if (e == stale_.get()) continue;
    // JobID and MessageID entries hold their text the same way.
    if (className_ == "MessageID")
      out.emplace_back(static_cast<const char*>(static_cast<MessageID*>(e)->getID()));
    else
      out.emplace_back(static_cast<const char*>(static_cast<JobID*>(e)->getID()));
  }
  return out;
}

void Out::addStale() {
  stale_ = std::make_unique<JexString>("stale entry");
  vector_->push_back(stale_.get());
}

bool Out::holdsStale() const {
  // Compares addresses, so another entry with the same text does not count.
  return stale_ && std::find(vector_->begin(), vector_->end(), stale_.get()) != vector_->end();
}

void Out::dropStale() {
  if (!stale_) return;
  // The vector lets go of the pointer before reset frees the object.
  vector_->erase(std::remove(vector_->begin(), vector_->end(), stale_.get()), vector_->end());
  stale_.reset();
}

Params& Params::add(const char* name, const char* value, const ParameterType& type, bool required) {
  owned_.push_back(
      std::make_unique<Parameter>(JexString(name), JexString(value), type, JexString(name), JexString(""), required));
  // The address stays valid when owned_ grows, because only the unique_ptr moves and not the
  // parameter.
  elements_.push_back(owned_.back().get());
  return *this;
}

JobParameterList Params::jobList(const JobID& jobID) {
  JexList list(&elements_);
  return JobParameterList(jobID, list);
}

ServiceParameterList Params::serviceList(int direction, const char* service) {
  JexList list(&elements_);
  return ServiceParameterList(0, list, direction, JexString(service));
}

}  // namespace jextest
