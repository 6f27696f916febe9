#include "jex/records/JexOutVector.h"

#include <utility>

#include "jex/value/internal/ListEntries.h"

JexOutVectorBase::JexOutVectorBase(JexOutVectorBase&& other) noexcept : fEntries(std::move(other.fEntries)) {
  other.fEntries.clear();
}

JexOutVectorBase& JexOutVectorBase::operator=(JexOutVectorBase&& other) noexcept {
  if (this != &other) {
    clear();
    fEntries.swap(other.fEntries);
  }
  return *this;
}

JexOutVectorBase::~JexOutVectorBase() { clear(); }

std::vector<BaseConstruct*>* JexOutVectorBase::get() {
  clear();
  return &fEntries;
}

// Each entry by its own class: the row of the class it is, found by its
// dynamic type, frees it (and whatever entries of its own it carries).
void JexOutVectorBase::clear() {
  std::vector<BaseConstruct*> entries;
  entries.swap(fEntries);
  for (BaseConstruct* entry : entries) {
    if (entry == nullptr) continue;
    if (const jex::detail::ListEntryClass* c = jex::detail::listEntryClassOf(*entry)) c->free(entry);
  }
}
