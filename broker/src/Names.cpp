/*
 * Classifies a name in one pass; a backslash is only remembered, so a bad byte after it still
 * gives Bad, not Compound.
 */
#include "Names.h"

namespace jexbroker {

NameCheck checkName(std::string_view name) {
  if (name.empty() || name.size() > kMaxShortName) return NameCheck::Bad;
  if (name.front() == ' ' || name.back() == ' ') return NameCheck::Bad;
  bool compound = false;
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7E) return NameCheck::Bad;
    if (c == '\\') compound = true;
  }
  return compound ? NameCheck::Compound : NameCheck::Ok;
}

}  // namespace jexbroker
