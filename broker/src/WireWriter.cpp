#include "WireWriter.h"

#include <charconv>
#include <cstring>

#include "Base64.h"
#include "Clock.h"

namespace jexbroker {

namespace {

const char kDeclaration[] = "<?xml version='1.0' encoding='UTF-8'?>";
const char kPackage[] = "com.zarq.jex.utils.";

// Tags go in one append (the reply grows by many small pieces).
constexpr std::size_t kShortName = 64;

// "<" + lead + name + ">", in one append for names up to kShortName.
void tag(std::string& out, std::string_view lead, std::string_view name) {
  if (name.size() > kShortName) {
    out += '<';
    out += lead;
    out += name;
    out += '>';
    return;
  }
  char text[kShortName + 3];
  text[0] = '<';
  std::memcpy(text + 1, lead.data(), lead.size());
  std::memcpy(text + 1 + lead.size(), name.data(), name.size());
  text[1 + lead.size() + name.size()] = '>';
  out.append(text, lead.size() + name.size() + 2);
}

void open(std::string& out, std::string_view name) { tag(out, "", name); }

void close(std::string& out, std::string_view name) { tag(out, "/", name); }

std::string number(long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void appendNumber(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string envelopeStart(std::string_view method) {
  std::string s = kDeclaration;
  s += "\n<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
       "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
       "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:";
  s += method;
  s += "Response>";
  return s;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  // Runs without a character to escape go in one append.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\r':
        entity = "&#xD;";
        break;
      default:
        continue;
    }
    out.append(text.data() + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// ------------------------------------------------------------------ Emitter

void Emitter::text(std::string_view name, std::string_view value) {
  open(out_, name);
  appendEscaped(out_, value);
  close(out_, name);
}

// Numbers, dates and Base64 text hold nothing to escape: written straight
// into the reply.
void Emitter::plainInt(std::string_view name, long long v) {
  open(out_, name);
  appendNumber(out_, v);
  close(out_, name);
}

void Emitter::real(std::string_view name, double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  text(name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void Emitter::date(std::string_view name, std::int64_t ms) {
  open(out_, name);
  appendWireDate(out_, ms);
  close(out_, name);
}

void Emitter::base64(std::string_view name, std::string_view bytes) {
  open(out_, name);
  appendBase64(out_, bytes);
  close(out_, name);
}

void InPlaceEmitter::simple(std::string_view name, long long v, bool) {
  open(out_, name);
  char buf[48] = "<iValue>";
  char* p = std::to_chars(buf + 8, buf + 28, v).ptr;
  std::memcpy(p, "</iValue>", 9);
  out_.append(buf, static_cast<std::size_t>(p + 9 - buf));
  close(out_, name);
}

void InPlaceEmitter::record(std::string_view name, std::string_view, const Fill& fill) {
  open(out_, name);
  fill(*this);
  close(out_, name);
}

// ---------------------------------------------------------------- documents

Document::Document(std::string_view rootName) : rootName_(rootName) {
  text_ = kDeclaration;
  open(text_, rootName_);
}

std::string Document::finish() {
  close(text_, rootName_);
  return std::move(text_);
}

ListDocument::ListDocument(std::string_view tag) : tag_(tag), entry_(kPackage), text_(own_) { start(); }

ListDocument::ListDocument(std::string_view tag, std::string& out) : tag_(tag), entry_(kPackage), text_(out) {
  start();
}

namespace {

std::string_view vectorOf(const std::string& tag) {
  return tag == "Name" ? std::string_view("string") : std::string_view(tag);
}

}  // namespace

void ListDocument::start() {
  entry_ += tag_;
  text_ += kDeclaration;
  text_ += '<';
  text_ += entry_;
  text_ += "List><iList><vectorOf";
  text_ += kPackage;
  text_ += vectorOf(tag_);
  text_ += '>';
}

void ListDocument::addName(std::string_view name) {
  ++count_;
  emitter_.text("string", name);
}

void ListDocument::addRecord(const Emitter::Fill& fill) {
  ++count_;
  emitter_.record(entry_, tag_, fill);
}

void ListDocument::close() {
  text_ += "</vectorOf";
  text_ += kPackage;
  text_ += vectorOf(tag_);
  text_ += "></iList></";
  text_ += entry_;
  text_ += "List>";
}

std::string ListDocument::finish() {
  close();
  return std::move(own_);
}

std::string emptyList(std::string_view tag) { return ListDocument(tag).finish(); }

// -------------------------------------------------------------------- reply

void TopEmitter::null(std::string_view name) {
  out_ += '<';
  out_ += name;
  out_ += " xsi:null=\"1\"/>";
}

void TopEmitter::record(std::string_view name, std::string_view cls, const Fill& fill) {
  int k = ++reply_.sid_;
  std::string sid = "sid" + number(k);
  out_ += '<';
  out_ += name;
  out_ += " s:href=\"#" + sid + "\"/>";
  // Reserve the slot first so that the members' own elements follow it.
  std::size_t slot = reply_.multiRefs_.size();
  reply_.multiRefs_.emplace_back();
  std::string content;
  TopEmitter inner(reply_, content);
  fill(inner);
  std::string& el = reply_.multiRefs_[slot];
  el.reserve(content.size() + 2 * cls.size() + 30);
  el += "<ns2:";
  el += cls;
  el += " s:id=\"" + sid + "\">";
  el += content;
  el += "</ns2:";
  el += cls;
  el += '>';
}

void TopEmitter::simple(std::string_view name, long long v, bool boolean) {
  const char* cls = boolean ? "SimpleBoolean" : "SimpleInteger";
  record(name, cls, [&](Emitter& e) { e.plainInt("iValue", v); });
}

Reply::Reply(std::string_view method) : method_(method), members_(envelopeStart(method)) {}

void Reply::cdataMember(std::string_view name, const std::string& document) {
  members_.reserve(members_.size() + document.size() + 2 * name.size() + 20);
  openCdataMember(name);
  members_ += document;
  closeCdataMember(name);
}

std::string& Reply::openCdataMember(std::string_view name) {
  open(members_, name);
  members_ += "<![CDATA[";
  return members_;
}

void Reply::closeCdataMember(std::string_view name) {
  members_ += "]]>";
  close(members_, name);
}

std::string Reply::finish(Res result) {
  // The reply is completed in place: the members already follow the
  // envelope's start, so a long list is not copied again.
  int k = ++sid_;
  std::string sid = "sid" + number(k);
  std::size_t size = members_.size() + 400;
  for (const auto& m : multiRefs_) size += m.size();
  members_.reserve(size);
  members_ += "<jexresult s:href=\"#" + sid + "\"/></ns2:";
  members_ += method_;
  members_ += "Response>";
  for (const auto& m : multiRefs_) members_ += m;
  members_ += "<ns2:JexResult s:id=\"" + sid + "\"><resultString>";
  members_ += wireString(result);
  members_ += "</resultString></ns2:JexResult></s:Body></s:Envelope>\n";
  return std::move(members_);
}

std::string unknownMethodReply(std::string_view method) { return Reply(method).finish(Res::SoapUnknownMethod); }

std::string faultBody(std::string_view code, std::string_view message) {
  std::string out = "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\"><s:Body><s:Fault><faultcode>";
  out += code;
  out += "</faultcode><faultstring>";
  appendEscaped(out, message.substr(0, 99));
  out += "</faultstring><runcode>No</runcode><detail></detail></s:Fault></s:Body></s:Envelope>";
  return out;
}

}  // namespace jexbroker
