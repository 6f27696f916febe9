/*
 * Keeps parameter lists in two tables, one row per list with its version and one row per parameter
 * with its position, and merges the lists of a superclass chain into one template. Lists are
 * written through insertParams and read back by loadParams in position order. A parameter's
 * constraints are stored as a JSON array in one text column, so the two conversion functions at
 * the end must be changed together.
 */
#include "ParamStore.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace jexbroker {

namespace {

void insertParams(Db& db, std::int64_t list, const Params& params, std::int64_t firstPos) {
  std::int64_t pos = firstPos;
  for (const Param& p : params) {
    db.run(
        "INSERT INTO params (list_id, pos, name, value, type_id, prim_type, ui_name, "
        "ui_description, required, can_be_array, constraints) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        list, pos++, p.name, Blob{p.value}, p.typeId, p.primType, p.uiName, p.uiDescription, p.required, p.canBeArray,
        constraintsToJson(p.constraints));
  }
}

}  // namespace

std::int64_t createParamList(Db& db, const Params& params, int version) {
  db.run("INSERT INTO param_lists (version) VALUES (?)", version);
  // Read before the parameters go in, since their own inserts would change the last inserted id.
  std::int64_t id = db.lastInsertId();
  insertParams(db, id, params, 0);
  return id;
}

void appendParams(Db& db, std::int64_t list, const Params& params) {
  std::int64_t next = db.scalar(-1, "SELECT MAX(pos) FROM params WHERE list_id = ?", list) + 1;
  if (next < 0) next = 0;
  insertParams(db, list, params, next);
}

// The list keeps its id, so rows that refer to it need no update; the version rises only when bump
// is set.
void replaceParams(Db& db, std::int64_t list, const Params& params, bool bump) {
  db.run("DELETE FROM params WHERE list_id = ?", list);
  insertParams(db, list, params, 0);
  if (bump) db.run("UPDATE param_lists SET version = version + 1 WHERE id = ?", list);
}

Params loadParams(Db& db, std::int64_t list) {
  Params out;
  Query q = db.query(
      "SELECT name, value, type_id, prim_type, ui_name, ui_description, required, "
      "can_be_array, constraints FROM params WHERE list_id = ? ORDER BY pos",
      list);
  while (q.next()) {
    Param p;
    p.name = q.s(0);
    p.value = q.s(1);
    p.typeId = q.s(2);
    p.primType = q.s(3);
    p.uiName = q.s(4);
    p.uiDescription = q.s(5);
    p.required = q.i(6) != 0;
    p.canBeArray = q.i(7) != 0;
    p.constraints = constraintsFromJson(q.s(8));
    out.push_back(std::move(p));
  }
  return out;
}

int listVersion(Db& db, std::int64_t list) {
  return static_cast<int>(db.scalar(0, "SELECT version FROM param_lists WHERE id = ?", list));
}

void deleteParamList(Db& db, std::int64_t list) {
  db.run("DELETE FROM param_lists WHERE id = ?", list);  // params follow by cascade
}

TemplateStatus resolveTemplate(Db& db, const std::string& service, bool output, ResolvedTemplate& out) {
  // Walk up the chain, collecting each service's own list (or none).
  std::vector<std::int64_t> lists;  // service first, oldest ancestor last; -1: none
  std::unordered_set<std::string> seen;
  bool parentMissing = false;
  std::string name = service;
  // Ends at a service without a superclass, at a missing row or at a name seen before, so a
  // looping chain stops too.
  while (!name.empty() && seen.insert(name).second) {
    Query q = db.query(output ? "SELECT out_list, superclass FROM services WHERE name = ?"
                              : "SELECT in_list, superclass FROM services WHERE name = ?",
                       name);
    if (!q.next()) {
      // A missing row for the service itself is not a missing parent; with nothing collected, it
      // ends as NoTemplate.
      parentMissing = name != service;
      break;
    }
    std::int64_t list = q.isNull(0) ? -1 : q.i(0);
    std::string parent = q.s(1);
    lists.push_back(list);
    name = parent;
  }
  bool any = false;
  for (std::int64_t l : lists) any = any || l >= 0;
  if (!any) return TemplateStatus::NoTemplate;
  if (parentMissing) return TemplateStatus::ParentMissing;
  out.params.clear();
  std::unordered_map<std::string, std::size_t> index;
  // Goes from the oldest ancestor down, so a nearer service overrides by name but keeps the
  // ancestor's place. An ancestor with a, b and a service with b, c give a, the service's b, then
  // c.
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
    if (*it < 0) continue;
    for (Param& p : loadParams(db, *it)) {
      auto found = index.find(p.name);
      if (found != index.end()) {
        out.params[found->second] = std::move(p);
      } else {
        // The size before push_back is the new entry's index, and p.name has to be read before p
        // is moved.
        index.emplace(p.name, out.params.size());
        out.params.push_back(std::move(p));
      }
    }
  }
  // The version is that of the service's own list; 0 tells that it has none and inherited the
  // parameters.
  out.version = lists.front() >= 0 ? listVersion(db, lists.front()) : 0;
  return TemplateStatus::Ok;
}

// ------------------------------------------------------------------- JSON

std::string constraintsToJson(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (unsigned char c : texts[i]) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

std::vector<std::string> constraintsFromJson(const std::string& json) {
  // Reads exactly what constraintsToJson writes.
  std::vector<std::string> out;
  std::size_t i = 0, n = json.size();
  while (i < n) {
    if (json[i] != '"') {
      ++i;
      continue;
    }
    std::string s;
    for (++i; i < n && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < n) {
        char e = json[++i];
        if (e == 'u' && i + 4 < n) {
          s += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
          i += 4;
        } else {
          s += e;
        }
      } else {
        s += json[i];
      }
    }
    ++i;  // the closing quote
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace jexbroker
