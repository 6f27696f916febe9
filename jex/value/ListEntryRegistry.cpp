// The registry of list-entry classes: the built-in text row and the table a
// later layer registers (see ListEntryInternal.h).
#include <atomic>
#include <cstring>

#include "jex/value/JexDate.h"
#include "jex/value/JexString.h"
#include "jex/value/internal/ListEntries.h"
#include "jex/value/internal/ListStream.h"
#include "jex/value/internal/LocalText.h"
#include "jex/value/internal/ValueSupport.h"

namespace jex::detail {
namespace {

BaseConstruct* makeText() { return new JexString(); }
// The cast back to JexString comes first because BaseConstruct has no virtual destructor; deleting
// through the base pointer would be undefined.
void freeText(BaseConstruct* entry) { delete static_cast<JexString*>(entry); }

// A text entry, as JexString::decode reads it: an empty element leaves the
// new text as it is.
bool readText(BaseConstruct& entry, ListStream& stream, std::string_view name) {
  bool present;
  // False means the entry goes beyond the plain form; it is returned before the entry is touched.
  if (!stream.textContent(name, present)) return false;
  if (present) {
    const std::string_view text = stream.textView();
    JexStringAccess::readUtf8(static_cast<JexString&>(entry), text.data(), text.size());
  }
  return true;
}

// The two names differ: "string" finds this row when creating, "JexString" when freeing, so
// destroyCreatedEntry needs the former and destroyListEntry the latter.
constexpr ListEntryClass kTextRow = {"string", "JexString", &typeid(JexString), makeText, freeText, readText};

// Stands in for a missing table so that gTable is never null; its count of 0 keeps the loops from
// reading the null rows.
constexpr ListEntryTable kNoTable = {nullptr, 0};

// Constant-initialised, so registering during another file's static
// initialisation finds it ready.
std::atomic<const ListEntryTable*> gTable{&kNoTable};

// The acquire pairs with the release store in registerListEntryClasses, so a reader that sees a
// new table pointer also sees the rows written before it was registered.
const ListEntryTable& registered() { return *gTable.load(std::memory_order_acquire); }

template <class Match>
const ListEntryClass* find(Match matches) {
  if (matches(kTextRow)) return &kTextRow;
  // The table is loaded once per search, so rows and count stay from the same table even if
  // another thread registers a different one meanwhile.
  const ListEntryTable& t = registered();
  for (std::size_t i = 0; i < t.count; ++i)
    if (matches(t.rows[i])) return &t.rows[i];
  return nullptr;
}

}  // namespace

void registerListEntryClasses(const ListEntryTable* table) {
  gTable.store(table != nullptr ? table : &kNoTable, std::memory_order_release);
}

const ListEntryClass* listEntryClassCreatedAs(const char* className) {
  // Checked here because strcmp must not be given a null pointer.
  if (className == nullptr) return nullptr;
  return find([className](const ListEntryClass& c) { return std::strcmp(c.createdAs, className) == 0; });
}

const ListEntryClass* listEntryClassFreedAs(const char* className) {
  if (className == nullptr) return nullptr;
  return find([className](const ListEntryClass& c) { return std::strcmp(c.freedAs, className) == 0; });
}

const ListEntryClass* listEntryClassOf(const BaseConstruct& entry) {
  // BaseConstruct is polymorphic, so typeid on the reference gives the entry's dynamic class; the
  // match is exact, and a class derived from a row's class finds nothing.
  const std::type_info& type = typeid(entry);
  return find([&type](const ListEntryClass& c) { return *c.type == type; });
}

BaseConstruct* newListEntry(const ListEntryClass& row) {
  // Must be a named local: it has to stay alive while make() constructs the entry.
  DatesDecodedLater later;
  return row.make();
}

BaseConstruct* createListEntry(const char* className) {
  const ListEntryClass* c = listEntryClassCreatedAs(className);
  return c == nullptr ? nullptr : newListEntry(*c);
}

bool destroyCreatedEntry(const char* className, BaseConstruct* entry) {
  const ListEntryClass* c = listEntryClassCreatedAs(className);
  if (c == nullptr) return false;
  c->free(entry);
  return true;
}

bool destroyListEntry(const char* className, BaseConstruct* entry) {
  const ListEntryClass* c = listEntryClassFreedAs(className);
  if (c == nullptr) return false;
  c->free(entry);
  return true;
}

std::vector<ListEntryClassNames> listEntryClasses() {
  std::vector<ListEntryClassNames> names{{kTextRow.createdAs, kTextRow.freedAs}};
  const ListEntryTable& t = registered();
  for (std::size_t i = 0; i < t.count; ++i) names.push_back({t.rows[i].createdAs, t.rows[i].freedAs});
  return names;
}

}  // namespace jex::detail
