#pragma once
// A light XML tree for documents that are built in code and written once,
// such as function design scripts: elements with their attributes, text,
// CDATA, comments and processing instructions, nothing else. Written out
// it gives exactly the text VelXmlToText gives for the same document object
// (the declaration "GB18030", one tab per level, attributes "Name" first and
// then alphabetically) at a fraction of a document object's cost.
//
// An attribute value is either the node's own text or a view of characters
// the caller keeps unchanged until the tree is written (the cells of a
// recordset, say): a large document then copies no value at all. The names
// of an element's attributes are unique: nothing looks for an earlier one.
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QDomNode;

class TVelXmlNode {
public:
  enum class TKind : unsigned char { Document, Element, Text, CData, Comment, Instruction };
  struct TAttribute {
    QString Name;
    QString Owned;      // the value when the node keeps it itself
    QStringView Value;  // the value: Owned's characters or the caller's
  };
  using TNodes = std::vector<std::unique_ptr<TVelXmlNode>>;

  // An element of that tag.
  explicit TVelXmlNode(QString Tag) : FKind(TKind::Element), FName(std::move(Tag)) {}
  // Any kind: Name is the tag or the instruction's target, Value the text,
  // the comment or the instruction's data.
  TVelXmlNode(TKind Kind, QString Name, QString Value = QString())
      : FKind(Kind), FName(std::move(Name)), FValue(std::move(Value)) {}
  TVelXmlNode(const TVelXmlNode&) = delete;
  TVelXmlNode& operator=(const TVelXmlNode&) = delete;

  TKind Kind() const { return FKind; }
  const QString& Name() const { return FName; }
  const QString& Value() const { return FValue; }
  bool IsElement(QStringView Tag) const { return FKind == TKind::Element && FName == Tag; }

  // ---- children -----------------------------------------------------------
  const TNodes& Children() const { return FChildren; }
  // A new last child element of that tag.
  TVelXmlNode& Add(QString Tag);
  // A new last child element holding Text (nothing when Text is empty), as
  // AddTextChildNode makes one; raises EVelError for a tag XML cannot hold.
  TVelXmlNode& AddText(QString Tag, QString Text);
  TVelXmlNode& Append(std::unique_ptr<TVelXmlNode> Node);
  // The first child element of that tag; nullptr when there is none.
  TVelXmlNode* FirstChild(QStringView Tag) const;
  // The child at Index taken out of this node.
  std::unique_ptr<TVelXmlNode> TakeAt(size_t Index);
  // Child is replaced by Node (Child itself is destroyed).
  void Replace(const TVelXmlNode* Child, std::unique_ptr<TVelXmlNode> Node);
  // Every child element of that tag removed.
  void RemoveAll(QStringView Tag);

  // ---- attributes ---------------------------------------------------------
  const std::vector<TAttribute>& Attributes() const { return FAttributes; }
  void ReserveAttributes(size_t Count) { FAttributes.reserve(Count); }
  // The value kept by the node.
  void SetAttribute(QString Name, QString Value);
  // The caller's characters: they must stay unchanged until the tree is
  // written.
  void SetAttributeView(QString Name, QStringView Value);
  // The value of the attribute; a null view when the element has none.
  QStringView Attribute(QStringView Name) const;

private:
  TKind FKind;
  QString FName;
  QString FValue;
  std::vector<TAttribute> FAttributes;
  TNodes FChildren;
};

// A document object's node and everything below it as a tree (a document
// gives a node of kind Document); nodes of other kinds (entities, document
// types) are left out, as VelXmlToText leaves them out.
std::unique_ptr<TVelXmlNode> VelXmlTreeFromDom(const QDomNode& Node);
// The text VelXmlToText gives for the same document: the declaration, then
// the node (an element, or a document's nodes); a processing instruction
// "xml" is left out.
QString VelXmlTreeToText(const TVelXmlNode& Node);
// That text in GB18030, as VelXmlToBytes gives it.
QByteArray VelXmlTreeToBytes(const TVelXmlNode& Node);
