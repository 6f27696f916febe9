// Reading broker replies in tests, with pugixml and nothing of the broker.
//
// ReplyDoc parses a reply envelope and gives its result string and its
// out-value members (direct children of the response element). Node wraps an
// element: child(name) follows "s:href" references to the multi-reference
// element of the reply, so a path reads the same at the top level and inside
// CDATA documents; doc() parses the CDATA document a member holds.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace jexbroker {

class ParsedXml;

class Node {
 public:
  Node() = default;
  Node(pugi::xml_node e, std::shared_ptr<ParsedXml> owner) : e_(e), owner_(std::move(owner)) {}
  bool exists() const { return static_cast<bool>(e_); }
  bool isNull() const;  // xsi:null="1"
  std::string name() const;
  std::string text() const;  // text and CDATA children
  std::string attr(const std::string& name) const;
  // The first direct child of that name, after following this element's
  // reference; a path "a/b/c" descends step by step.
  Node child(const std::string& path) const;
  std::vector<Node> children() const;  // element children (after the reference)
  // The CDATA document this member holds, as its document element.
  Node doc() const;
  // "iValue" of a simple integer or boolean in either form, or the plain text.
  std::string value() const;

 private:
  Node resolved() const;
  pugi::xml_node e_;
  std::shared_ptr<ParsedXml> owner_;
};

class ReplyDoc {
 public:
  explicit ReplyDoc(const std::string& body);
  bool parsed() const { return root_.exists(); }
  // The wire string of "resultString", following "jexresult".
  std::string result() const;
  // A direct child of the response element.
  Node member(const std::string& name) const;
  std::vector<Node> members() const;  // every child of the response element
  Node root() const { return root_; }
  std::string responseName() const;

 private:
  Node root_;
};

// Entries of a list document ("com.zarq.jex.utils.{Tag}List"/iList/vector).
std::vector<Node> listEntries(const Node& listDocRoot);

}  // namespace jexbroker
