// XML documents read through tinyxml2: a document loaded whole from a file
// (or from bytes in memory) with entities processed and whitespace kept as
// it stands, and the nodes of its tree walked read-only. Nothing here writes
// XML.
//
// Names and values are the document's own bytes (tinyxml2 turns character
// references into UTF-8 and leaves every other byte alone). The parser
// refuses elements nested deeper than xmlMaxDepth levels, so a walk that
// recurses into the tree is bounded by that depth.
//
// A node is a small handle into its document: valid while the document
// lives and has not been cleared; a null handle answers every question with
// its empty answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pf {

// The parser's nesting limit (tinyxml2's own).
constexpr int xmlMaxDepth = 100;

class xmlNode {
 public:
  xmlNode() = default;
  explicit operator bool() const { return p_ != nullptr; }

  xmlNode firstChild() const;     // any kind of node
  xmlNode next() const;           // the next sibling of any kind
  xmlNode firstElement() const;   // the first child that is an element
  xmlNode nextElement() const;    // the next sibling that is an element
  bool isElement() const;
  bool isText() const;
  // An element's name; "" for other nodes.
  const char* name() const;
  // The value of the attribute of exactly that name, or null.
  const char* attribute(const char* attrName) const;
  bool hasAttributes() const;
  // The text of the element's first child when that is text, or null.
  const char* text() const;
  // Whether the node's document says it is UTF-8 (xmlDocument::declaresUtf8).
  bool documentDeclaresUtf8() const;

 private:
  friend class xmlDocument;
  explicit xmlNode(const void* p) : p_(p) {}
  const void* p_ = nullptr;
};

class xmlDocument {
 public:
  xmlDocument();
  ~xmlDocument();
  xmlDocument(const xmlDocument&) = delete;
  xmlDocument& operator=(const xmlDocument&) = delete;

  // Loads the file at path (its bytes as given, no length limit): 0, or the
  // parser's error id (a file that cannot be opened included).
  int loadFile(const std::string& path);
  // Parses n bytes from memory: 0 or the error id.
  int parse(const char* bytes, size_t n);

  // Of the last failed load: the error id, its line (0 when none) and the
  // parser's text.
  int errorId() const;
  int errorLine() const;
  std::string errorText() const;

  // Whether the text began with the UTF-8 byte-order mark.
  bool hasBom() const;
  // The text of the XML declaration ("xml version=... encoding=..."), or "".
  std::string declaration() const;
  // Whether the document says it is UTF-8: the byte-order mark, or an
  // encoding of "UTF-8" (letter case ignored) in its declaration.
  bool declaresUtf8() const;

  xmlNode firstChild() const;
  // The first child of the document that is an element.
  xmlNode root() const;

  // Deletes every node (the handles handed out become invalid).
  void clear();

 private:
  struct impl;
  std::unique_ptr<impl> d_;
};

}  // namespace pf
