/*
 * Loads an XML text into a tinyxml2 tree and hands out small read-only handles for walking it. The
 * document owns the parser object behind a private struct, so tinyxml2's types stay in this
 * source; a handle keeps an untyped node pointer and casts it back for each question. Load first,
 * then walk from root or firstChild. Handles do not keep their document alive.
 */
#include "platform/xmlReader.h"

#include <tinyxml2.h>

#include <cctype>
#include <cstring>

namespace pf {

// The header gives the limit as a plain number to stay free of tinyxml2; the build stops here if
// the two differ.
static_assert(xmlMaxDepth == TINYXML2_MAX_ELEMENT_DEPTH, "the parser's nesting limit");

namespace {

using tinyxml2::XMLNode;

// The stored pointer must have started as an XMLNode pointer, since a cast from void* adjusts
// nothing. Element results are therefore cast to XMLNode before they go into a handle.
const XMLNode* node(const void* p) { return static_cast<const XMLNode*>(p); }

std::string declarationOf(const tinyxml2::XMLDocument& doc) {
  for (const XMLNode* n = doc.FirstChild(); n; n = n->NextSibling())
    if (const tinyxml2::XMLDeclaration* decl = n->ToDeclaration()) return decl->Value() ? decl->Value() : "";
  return "";
}

// The byte-order mark, or an encoding of UTF-8 in the declaration.
bool utf8Declared(const tinyxml2::XMLDocument& doc) {
  if (doc.HasBOM()) return true;
  std::string d = declarationOf(doc);
  for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = d.find("encoding");
  if (at == std::string::npos) return false;
  // 8 is the length of "encoding". For encoding="UTF-8" the loop steps over the = and the quote
  // and stops at utf-8, already in lower case.
  size_t i = at + 8;
  while (i < d.size() && (d[i] == ' ' || d[i] == '=' || d[i] == '"' || d[i] == '\'' || d[i] == '\t')) ++i;
  return d.compare(i, 5, "utf-8") == 0 || d.compare(i, 4, "utf8") == 0;
}

}  // namespace

xmlNode xmlNode::firstChild() const { return xmlNode(p_ ? node(p_)->FirstChild() : nullptr); }
xmlNode xmlNode::next() const { return xmlNode(p_ ? node(p_)->NextSibling() : nullptr); }
xmlNode xmlNode::firstElement() const {
  return xmlNode(p_ ? static_cast<const XMLNode*>(node(p_)->FirstChildElement()) : nullptr);
}
xmlNode xmlNode::nextElement() const {
  return xmlNode(p_ ? static_cast<const XMLNode*>(node(p_)->NextSiblingElement()) : nullptr);
}
bool xmlNode::isElement() const { return p_ && node(p_)->ToElement(); }
bool xmlNode::isText() const { return p_ && node(p_)->ToText(); }

const char* xmlNode::name() const {
  const tinyxml2::XMLElement* e = p_ ? node(p_)->ToElement() : nullptr;
  const char* n = e ? e->Name() : nullptr;
  return n ? n : "";
}

const char* xmlNode::attribute(const char* attrName) const {
  const tinyxml2::XMLElement* e = p_ ? node(p_)->ToElement() : nullptr;
  return e && attrName ? e->Attribute(attrName) : nullptr;
}

bool xmlNode::hasAttributes() const {
  const tinyxml2::XMLElement* e = p_ ? node(p_)->ToElement() : nullptr;
  return e && e->FirstAttribute();
}

const char* xmlNode::text() const {
  const tinyxml2::XMLElement* e = p_ ? node(p_)->ToElement() : nullptr;
  return e ? e->GetText() : nullptr;
}

bool xmlNode::documentDeclaresUtf8() const {
  const tinyxml2::XMLDocument* doc = p_ ? node(p_)->GetDocument() : nullptr;
  return doc && utf8Declared(*doc);
}

struct xmlDocument::impl {
  tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
};

xmlDocument::xmlDocument() : d_(std::make_unique<impl>()) {}
// Defined here, where impl is complete, because unique_ptr needs the full type to delete it.
xmlDocument::~xmlDocument() = default;

int xmlDocument::loadFile(const std::string& path) { return int(d_->doc.LoadFile(path.c_str())); }

int xmlDocument::parse(const char* bytes, size_t n) {
  // Null is parsed as empty text, which ends in the parser's empty-document error.
  if (!bytes) n = 0;
  return int(d_->doc.Parse(bytes ? bytes : "", n));
}

int xmlDocument::errorId() const { return int(d_->doc.ErrorID()); }
int xmlDocument::errorLine() const { return d_->doc.ErrorLineNum(); }
std::string xmlDocument::errorText() const {
  const char* s = d_->doc.ErrorStr();
  return s ? s : "";
}

bool xmlDocument::hasBom() const { return d_->doc.HasBOM(); }

std::string xmlDocument::declaration() const { return declarationOf(d_->doc); }

bool xmlDocument::declaresUtf8() const { return utf8Declared(d_->doc); }

xmlNode xmlDocument::firstChild() const { return xmlNode(d_->doc.FirstChild()); }
xmlNode xmlDocument::root() const { return xmlNode(static_cast<const XMLNode*>(d_->doc.RootElement())); }

void xmlDocument::clear() { d_->doc.DeleteChildren(); }

}  // namespace pf
