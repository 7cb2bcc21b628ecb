#pragma once
// A stored definition script read into a small element tree: tag,
// attributes, text and children, all viewing characters the tree keeps.
// The design object reads only some sections of a script, once per
// request; a document object (or a stream reader's events) costs many
// times the reading itself.
//
// The common form of a script (elements, attributes, text, the five named
// entities and character references, comments, CDATA, an XML declaration)
// is read by a scanner of its own. Anything outside that form, and every
// text that is not well-formed, goes through QXmlStreamReader instead, so
// the tree is always the one the stream reader gives: text that is only
// white space is dropped (as a document object drops it), the other text
// pieces of an element are joined, and a text that is not well-formed
// gives the null tree. A text beyond the bounds of every XML reader
// (VelXmlBounds.h) is refused before either reads it: the tree is freed
// element by element down its nesting.
#include <QString>
#include <QVariant>
#include <QStringView>

#include <deque>
#include <utility>
#include <vector>

struct TVelScriptNode {
  QStringView Tag;  // null for the null node
  std::vector<std::pair<QStringView, QStringView>> Attrs;
  QStringView OwnText;  // null when the element holds no text
  std::vector<TVelScriptNode> Children;

  bool IsNull() const { return Tag.isNull(); }
  bool HasAttr(QLatin1StringView name) const;
  // The attribute's value; the null text when the element has none.
  QString AttrText(QLatin1StringView name) const;
  // The first child of that tag; a null node when there is none.
  const TVelScriptNode& Child(QLatin1StringView tag) const;
  // Every child of that tag, in order.
  template <typename F>
  void Each(QLatin1StringView tag, F&& f) const {
    for (const TVelScriptNode& c : Children)
      if (c.Tag == tag) f(c);
  }
  // The same for a tag or an attribute name written in the code; Attr
  // gives the value as a design value (Null when the element has none).
  QVariant Attr(const char* name) const;
  QString AttrText(const char* name) const { return AttrText(QLatin1StringView(name)); }
  const TVelScriptNode& Child(const char* tag) const { return Child(QLatin1StringView(tag)); }
  template <typename F>
  void Each(const char* tag, F&& f) const {
    Each(QLatin1StringView(tag), std::forward<F>(f));
  }
  // The text of the element and all its descendants, in document order
  // (the null text when there is none).
  QString Text() const;

private:
  void AppendText(QString& out) const;
};

// The tree with the characters it views. Moving it keeps the views valid.
class TVelScriptTree {
public:
  TVelScriptTree() = default;
  TVelScriptTree(TVelScriptTree&&) = default;
  TVelScriptTree& operator=(TVelScriptTree&&) = default;
  TVelScriptTree(const TVelScriptTree&) = delete;
  TVelScriptTree& operator=(const TVelScriptTree&) = delete;

  // The root element; the null node when the text is empty or not
  // well-formed.
  const TVelScriptNode& Root() const { return FRoot; }

  // Reads Xml (kept by the tree): the own scanner, or the stream reader
  // for what the scanner leaves to it. Raises EVelError naming What (the
  // function) for a text beyond the XML bounds.
  static TVelScriptTree Read(const QString& Xml, const QString& What = {});
  // Reads Xml through the stream reader only (the reference the scanner
  // keeps to; tests compare the two).
  static TVelScriptTree ReadByStreamReader(const QString& Xml, const QString& What = {});
  // True when the own scanner reads Xml by itself (for tests).
  static bool ScannerReads(const QString& Xml);

private:
  friend class TVelScriptScanner;
  QString FSource;
  std::deque<QString> FOwned;
  TVelScriptNode FRoot;

  QStringView Keep(QString text);
};
