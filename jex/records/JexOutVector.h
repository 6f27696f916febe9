// JexOutVector<T>: an OUT vector that owns its entries and reads them as T.
//
//   JexOutVector<JobInfo> jobs;
//   if (broker.ListJobsInfo(connection, filter, jobs.get()) == JexResult::errNone)
//     for (const JobInfo& job : jobs) std::puts(job.getID().getID());
//   // the entries are freed here
//
// Contract:
// - The owner holds one OUT vector (std::vector<BaseConstruct*>) and owns
//   the entries in it. It frees them when it is destroyed, cleared, assigned
//   to, or handed to an operation again by get(): each entry as the class it
//   is, so that the records that carry entries of their own (JobStuff with
//   its parameters, ServiceInfo with its parameter types, Profile with its
//   parameters) free those too, exactly as JexList::deleteOUTVector does with
//   the right class name. Empty entries (null pointers) are skipped; an
//   entry of a class no list creates is left alone.
// - get() frees the entries held so far and returns the empty vector, for
//   one operation (or a record that works on a caller's vector, such as
//   JobParameterList) to fill. Each call of a list operation replaces the
//   vector's contents, so the owner hands out an empty vector every time.
// - The owner reads its entries as T: the entry class of the operation that
//   filled it (README.md lists each list operation's class). Reading an
//   entry of another class as T is undefined, as a wrong cast would be.
// - Movable (the source is left empty), not copyable. Not thread-safe.
#ifndef JEX_RECORDS_JEXOUTVECTOR_H
#define JEX_RECORDS_JEXOUTVECTOR_H

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

#include "jex/JexExport.h"
#include "jex/records/ListEntryClasses.h"
#include "jex/value/BaseConstruct.h"

// The untyped part: the vector and the freeing of its entries.
class JEX_API JexOutVectorBase {
 public:
  JexOutVectorBase(const JexOutVectorBase&) = delete;
  JexOutVectorBase& operator=(const JexOutVectorBase&) = delete;

  // Frees the entries held so far and returns the empty vector for an
  // operation to fill.
  std::vector<BaseConstruct*>* get();
  // Frees every entry; the vector is empty afterwards.
  void clear();
  // The number of entries held, and whether there are none.
  //@{
  std::size_t size() const { return fEntries.size(); }
  bool empty() const { return fEntries.empty(); }
  //@}

 protected:
  JexOutVectorBase() = default;
  // Moving leaves the source empty; assignment frees the entries held first.
  //@{
  JexOutVectorBase(JexOutVectorBase&& other) noexcept;
  JexOutVectorBase& operator=(JexOutVectorBase&& other) noexcept;
  //@}
  ~JexOutVectorBase();

  // The OUT vector and its entries, owned.
  std::vector<BaseConstruct*> fEntries;
};

template <class T>
// An OUT vector that owns its entries and reads them as T (see the contract
// above).
class JexOutVector : public JexOutVectorBase {
  static_assert(std::is_base_of_v<BaseConstruct, T>, "the entries of an OUT vector are BaseConstruct classes");

  template <class Entry>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<Entry>;
    using difference_type = std::ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;

    Iterator() = default;
    reference operator*() const { return *static_cast<Entry*>(*fAt); }
    pointer operator->() const { return static_cast<Entry*>(*fAt); }
    reference operator[](difference_type n) const { return *static_cast<Entry*>(fAt[n]); }
    Iterator& operator++() {
      ++fAt;
      return *this;
    }
    Iterator operator++(int) { return Iterator(fAt++); }
    Iterator& operator--() {
      --fAt;
      return *this;
    }
    Iterator operator--(int) { return Iterator(fAt--); }
    Iterator& operator+=(difference_type n) {
      fAt += n;
      return *this;
    }
    Iterator& operator-=(difference_type n) {
      fAt -= n;
      return *this;
    }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.fAt - b.fAt; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.fAt == b.fAt; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.fAt != b.fAt; }
    friend bool operator<(const Iterator& a, const Iterator& b) { return a.fAt < b.fAt; }
    friend bool operator>(const Iterator& a, const Iterator& b) { return a.fAt > b.fAt; }
    friend bool operator<=(const Iterator& a, const Iterator& b) { return a.fAt <= b.fAt; }
    friend bool operator>=(const Iterator& a, const Iterator& b) { return a.fAt >= b.fAt; }

   private:
    friend class JexOutVector;
    explicit Iterator(std::vector<BaseConstruct*>::const_iterator at) : fAt(at) {}
    std::vector<BaseConstruct*>::const_iterator fAt;
  };

 public:
  // Standard container types.
  //@{
  using value_type = T;
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;
  //@}

  JexOutVector() = default;
  // Moving leaves the source empty.
  //@{
  JexOutVector(JexOutVector&& other) noexcept = default;
  JexOutVector& operator=(JexOutVector&& other) noexcept = default;
  //@}
  ~JexOutVector() = default;

  // The entry at index, which lies between 0 and size() - 1.
  //@{
  T& operator[](std::size_t index) { return *static_cast<T*>(fEntries[index]); }
  const T& operator[](std::size_t index) const { return *static_cast<const T*>(fEntries[index]); }
  //@}

  // Iteration over the entries, read as T.
  //@{
  iterator begin() { return iterator(fEntries.cbegin()); }
  iterator end() { return iterator(fEntries.cend()); }
  const_iterator begin() const { return const_iterator(fEntries.cbegin()); }
  const_iterator end() const { return const_iterator(fEntries.cend()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  //@}
};

#endif
