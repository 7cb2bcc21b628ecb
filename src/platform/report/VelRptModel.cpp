/*
 * Holds the report's object tree together and turns it into XML and back. Every object describes
 * its attributes once, in Attributes, and the same calls save through TWriter or load through
 * TReader, so names and defaults agree in both directions. Attributes the reader was not asked for
 * are kept on the object and written out again. Loading fills a separate report and takes over its
 * objects only when all of it has been read. The searches by name ignore capitals, and registered
 * functions live beside the tree and are not saved.
 */
#include "platform/report/VelRptModel.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace VelRptModelImpl {

// Indexed by int(TVelRptKind) and searched by CreateKind, so the order must follow the enum. The
// names are also the element names of saved definitions; renaming one makes existing definitions
// unreadable.
const QStringList& KindNames() {
  static const QStringList names{"Report", "Page",      "Band",    "Memo",     "Line",
                                 "Picture", "Barcode", "SubReport", "DataSet", "Variable"};
  return names;
}

// Follows the order of TVelRptBandType, because VelRptBandTypeName indexes it with the enum's
// number.
const QStringList& BandTypeNames() {
  static const QStringList names{"ReportTitle", "PageHeader",  "ColumnHeader", "MasterData", "DetailData",
                                 "GroupHeader", "GroupFooter", "Footer",       "PageFooter", "ReportSummary"};
  return names;
}

QString NotADefinition() { return QStringLiteral("不是有效的报表定义。"); }

// Answers null for an unknown element, where indexOf gives -1, and for "Report", which has no case
// because the root is never created as a child. Capitals matter here: "memo" is unknown.
std::unique_ptr<TVelRptObject> CreateKind(const QString& element) {
  switch (KindNames().indexOf(element)) {
    case int(TVelRptKind::Page): return std::make_unique<TVelRptPage>();
    case int(TVelRptKind::Band): return std::make_unique<TVelRptBand>();
    case int(TVelRptKind::Memo): return std::make_unique<TVelRptMemo>();
    case int(TVelRptKind::Line): return std::make_unique<TVelRptLine>();
    case int(TVelRptKind::Picture): return std::make_unique<TVelRptPicture>();
    case int(TVelRptKind::Barcode): return std::make_unique<TVelRptBarcode>();
    case int(TVelRptKind::SubReport): return std::make_unique<TVelRptSubReport>();
    case int(TVelRptKind::DataSet): return std::make_unique<TVelRptDataSet>();
    case int(TVelRptKind::Variable): return std::make_unique<TVelRptVariable>();
    default: return nullptr;
  }
}

// Which kinds may sit under which: views under bands or the report, bands
// under pages, pages, data sets and variables under the report.
bool MayHold(TVelRptKind parent, TVelRptKind child) {
  switch (child) {
    case TVelRptKind::Page:
    case TVelRptKind::DataSet:
    case TVelRptKind::Variable: return parent == TVelRptKind::Report;
    case TVelRptKind::Band: return parent == TVelRptKind::Page;
    case TVelRptKind::Report: return false;
    // The views end up here: Memo, Line, Picture, Barcode and SubReport. A kind added to the enum
    // without a case of its own would be treated as a view too.
    default: return parent == TVelRptKind::Band || parent == TVelRptKind::Report;
  }
}

QString NumberText(double v) { return QString::number(v, 'g', 12); }

// Leaves out values equal to their default, so a missing attribute means the default. It never
// changes the references it is given, which WriteObject relies on when it casts const away.
class TWriter : public TVelRptAttrs {
public:
  explicit TWriter(QXmlStreamWriter& w) : W(w) {}
  void Text(const char* name, QString& value, const QString& def) override {
    if (value != def) W.writeAttribute(QLatin1String(name), value);
  }
  void Number(const char* name, double& value, double def) override {
    if (value != def) W.writeAttribute(QLatin1String(name), NumberText(value));
  }
  void Integer(const char* name, int& value, int def) override {
    if (value != def) W.writeAttribute(QLatin1String(name), QString::number(value));
  }
  void Bool(const char* name, bool& value, bool def) override {
    if (value != def) W.writeAttribute(QLatin1String(name), value ? QStringLiteral("1") : QStringLiteral("0"));
  }
  void Bytes(const char* name, QByteArray& value) override {
    if (!value.isEmpty()) W.writeAttribute(QLatin1String(name), QString::fromLatin1(value.toBase64()));
  }
  void Choice(const char* name, int& value, int def, const QStringList& names) override {
    // A number outside the list has no name to write; it is left out and loads as the default.
    if (value != def && value >= 0 && value < names.size()) W.writeAttribute(QLatin1String(name), names[value]);
  }

private:
  QXmlStreamWriter& W;
};

// Reads the known attributes; the ones it never asked for stay unknown.
class TReader : public TVelRptAttrs {
public:
  // The strings are copied, so they stay valid when the XML reader moves on to the children.
  explicit TReader(const QXmlStreamAttributes& attrs) {
    for (const auto& a : attrs) Values.append({a.name().toString(), a.value().toString()});
  }
  void Text(const char* name, QString& value, const QString& def) override {
    const QString* v = Take(name);
    // Absence and emptiness differ: without the attribute the default is set, while an attribute
    // written as "" gives an empty text.
    value = v ? *v : def;
  }
  void Number(const char* name, double& value, double def) override {
    const QString* v = Take(name);
    value = def;
    if (!v) return;
    bool ok = false;
    value = v->toDouble(&ok);
    if (!ok || !std::isfinite(value)) Fail(name);
  }
  void Integer(const char* name, int& value, int def) override {
    const QString* v = Take(name);
    value = def;
    if (!v) return;
    bool ok = false;
    value = v->toInt(&ok);
    if (!ok) Fail(name);
  }
  void Bool(const char* name, bool& value, bool def) override {
    const QString* v = Take(name);
    value = def;
    if (!v) return;
    if (*v == QLatin1String("1") || v->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      value = true;
    else if (*v == QLatin1String("0") || v->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      value = false;
    else
      Fail(name);
  }
  void Bytes(const char* name, QByteArray& value) override {
    const QString* v = Take(name);
    value = v ? QByteArray::fromBase64(v->toLatin1()) : QByteArray();
  }
  // Capitals are ignored, but a name outside the list raises instead of falling back to the
  // default; only a missing attribute gives that.
  void Choice(const char* name, int& value, int def, const QStringList& names) override {
    const QString* v = Take(name);
    value = def;
    if (!v) return;
    int i = -1;
    for (int k = 0; k < names.size(); ++k)
      if (names[k].compare(*v, Qt::CaseInsensitive) == 0) i = k;
    if (i < 0) Fail(name);
    value = i;
  }

  QList<QPair<QString, QString>> Values;
  // Names found so far. LoadFromBytes adds "Version" itself, since no Attributes method asks for
  // it.
  QStringList Taken;

  // Meaningful only after Attributes has run on this reader; before that every attribute would
  // count as unknown. The original order is kept.
  QList<QPair<QString, QString>> Rest() const {
    QList<QPair<QString, QString>> r;
    for (const auto& v : Values)
      if (!Taken.contains(v.first)) r.append(v);
    return r;
  }

private:
  // The pointer leads into Values, which does not change after the constructor. Only names really
  // present are added to Taken.
  const QString* Take(const char* name) {
    const QString n = QLatin1String(name);
    for (const auto& v : Values)
      if (v.first == n) {
        Taken.append(n);
        return &v.second;
      }
    return nullptr;
  }
  [[noreturn]] void Fail(const char*) { throw EVelError(NotADefinition()); }
};

void WriteObject(QXmlStreamWriter& w, const TVelRptObject& o) {
  // Attributes takes references because loading uses it as well; TWriter only reads through them.
  auto& obj = const_cast<TVelRptObject&>(o);
  // An element begun with writeEmptyElement closes itself, so writeEndElement below must run only
  // when there are children. Attributes must all be written before the first child, or the XML
  // writer can no longer attach them.
  if (o.Children().empty())
    w.writeEmptyElement(o.KindName());
  else
    w.writeStartElement(o.KindName());
  TWriter attrs(w);
  obj.Attributes(attrs);
  for (const auto& u : o.UnknownAttributes()) w.writeAttribute(u.first, u.second);
  for (const auto& c : o.Children()) WriteObject(w, *c);
  if (!o.Children().empty()) w.writeEndElement();
}

// Must run while the reader still stands on the object's start element, therefore before
// ReadChildren moves it forward.
void ReadAttributes(QXmlStreamReader& r, TVelRptObject& o) {
  TReader attrs(r.attributes());
  o.Attributes(attrs);
  o.UnknownAttributes() = attrs.Rest();
}

void ReadChildren(QXmlStreamReader& r, TVelRptObject& parent) {
  // Ends at the parent's end element but also at an XML error, without telling them apart. The
  // caller has to check hasError once the whole tree is read.
  while (r.readNextStartElement()) {
    auto child = CreateKind(r.name().toString());
    // Checked before the child is read or added. Since views may hold nothing, the deepest nesting
    // accepted is report, page, band, view.
    if (!child || !MayHold(parent.Kind(), child->Kind())) throw EVelError(NotADefinition());
    ReadAttributes(r, *child);
    ReadChildren(r, *child);
    parent.Add(std::move(child));
  }
}

// No sides give "", and a left and top frame gives "Left,Top".
QString FrameText(int frame) {
  if (frame == frAll) return QStringLiteral("All");
  QStringList parts;
  if (frame & frLeft) parts << QStringLiteral("Left");
  if (frame & frTop) parts << QStringLiteral("Top");
  if (frame & frRight) parts << QStringLiteral("Right");
  if (frame & frBottom) parts << QStringLiteral("Bottom");
  return parts.join(QLatin1Char(','));
}

// Accepts sides in any order, with spaces and any capitals, and passes over words it does not
// know. " top,LEFT" gives the same bits as "Left,Top", and an empty text gives frNone.
int ParseFrame(const QString& text) {
  int f = frNone;
  for (const QString& p : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString s = p.trimmed().toLower();
    if (s == QLatin1String("all")) f |= frAll;
    if (s == QLatin1String("left")) f |= frLeft;
    if (s == QLatin1String("top")) f |= frTop;
    if (s == QLatin1String("right")) f |= frRight;
    if (s == QLatin1String("bottom")) f |= frBottom;
  }
  return f;
}

// Depth first, each parent before its children; the starting object itself is not included. The
// tree keeps ownership of the pointers.
void Collect(const TVelRptObject& o, std::vector<TVelRptObject*>& out) {
  for (const auto& c : o.Children()) {
    out.push_back(c.get());
    Collect(*c, out);
  }
}

}  // namespace VelRptModelImpl

using namespace VelRptModelImpl;

QString TVelRptObject::KindName() const { return KindNames()[int(FKind)]; }

// Takes ownership and sets the parent, so the child must not be null. The returned pointer stays
// valid while the child remains in the tree, however many siblings follow, because the objects
// themselves do not move.
TVelRptObject* TVelRptObject::Add(std::unique_ptr<TVelRptObject> child) {
  child->FParent = this;
  FChildren.push_back(std::move(child));
  return FChildren.back().get();
}

void TVelRptObject::Attributes(TVelRptAttrs& a) { a.Text("Name", FName); }

void TVelRptView::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  a.Number("Left", Left);
  a.Number("Top", Top);
  a.Number("Width", Width);
  a.Number("Height", Height);
  a.Bool("Visible", Visible, true);
  a.Integer("GroupIndex", GroupIndex);
}

void TVelRptMemo::Attributes(TVelRptAttrs& a) {
  TVelRptView::Attributes(a);
  a.Text("Text", Text);
  // A memo in the default font is saved without a font name, and so takes whatever
  // VelRptDefaultFont() returns when it is loaded.
  a.Text("FontName", FontName, VelRptDefaultFont());
  // As with the other defaults, 9 is not saved. Changing it here would also change saved memos
  // that lack the attribute.
  a.Number("FontSize", FontSize, 9);
  a.Bool("FontBold", FontBold);
  a.Bool("FontItalic", FontItalic);
  a.Bool("FontUnderline", FontUnderline);
  a.Text("FontColor", FontColor, QStringLiteral("#000000"));
  a.Text("FillColor", FillColor);
  a.Enum("HAlign", HAlign, TVelRptHAlign::Left, {"Left", "Center", "Right"});
  a.Enum("VAlign", VAlign, TVelRptVAlign::Top, {"Top", "Center", "Bottom"});
  a.Bool("WordWrap", WordWrap, true);
  a.Bool("Stretch", Stretch);
  // The sides pass through a text so that one sequence serves both directions. On saving, the text
  // comes back unchanged and parses to the same sides; on loading, the reader has replaced it and
  // Frame takes the new ones.
  QString frame = FrameText(Frame);
  a.Text("Frame", frame);
  Frame = ParseFrame(frame);
  a.Number("FrameWidth", FrameWidth, 1);
  a.Text("DisplayFormat", DisplayFormat);
  a.Bool("AllowExpressions", AllowExpressions, true);
}

void TVelRptLine::Attributes(TVelRptAttrs& a) {
  TVelRptView::Attributes(a);
  a.Number("PenWidth", PenWidth, 1);
  a.Text("Color", Color, QStringLiteral("#000000"));
}

void TVelRptPicture::Attributes(TVelRptAttrs& a) {
  TVelRptView::Attributes(a);
  a.Bytes("Data", Data);
  a.Bool("KeepAspect", KeepAspect, true);
}

void TVelRptBarcode::Attributes(TVelRptAttrs& a) {
  TVelRptView::Attributes(a);
  a.Enum("BarType", BarType, TVelRptBarType::Code128, {"Code128", "Code39", "EAN13", "QR"});
  a.Text("Expression", Expression);
  a.Text("Text", Text);
  a.Bool("ShowText", ShowText, true);
  a.Text("ErrorText", ErrorText, QStringLiteral("条码数据无效"));
}

void TVelRptSubReport::Attributes(TVelRptAttrs& a) {
  TVelRptView::Attributes(a);
  a.Text("Page", Page);
}

QString VelRptBandTypeName(TVelRptBandType t) { return BandTypeNames()[int(t)]; }

void TVelRptBand::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  a.Enum("Type", BandType, TVelRptBandType::MasterData, BandTypeNames());
  a.Number("Top", Top);
  a.Number("Height", Height);
  a.Text("DataSet", DataSet);
  a.Text("Condition", Condition);
  a.Bool("StartNewPage", StartNewPage);
  a.Bool("PrintOnFirstPage", PrintOnFirstPage, true);
  a.Bool("Visible", Visible, true);
}

void TVelRptPage::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  // Paper and margins are in millimetres, unlike the positions of bands and views, which are in
  // 1/96 inch.
  a.Number("PaperWidth", PaperWidth, 210);
  a.Number("PaperHeight", PaperHeight, 297);
  a.Number("LeftMargin", LeftMargin, 10);
  a.Number("TopMargin", TopMargin, 10);
  a.Number("RightMargin", RightMargin, 10);
  a.Number("BottomMargin", BottomMargin, 10);
}

// The order comes from Top and not from the order of the children. The sort is stable, so bands
// with the same Top keep their order in the tree. The list is built anew on each call and follows
// later changes of Top only when asked again.
std::vector<TVelRptBand*> TVelRptPage::Bands() const {
  std::vector<TVelRptBand*> bands;
  for (const auto& c : Children())
    if (c->Kind() == TVelRptKind::Band) bands.push_back(static_cast<TVelRptBand*>(c.get()));
  std::stable_sort(bands.begin(), bands.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
  return bands;
}

// 25.4 mm make an inch of 96 units, so 210 mm give about 793.7. The margins are included; callers
// subtract them.
double TVelRptPage::WidthPx() const { return PaperWidth * 96.0 / 25.4; }
double TVelRptPage::HeightPx() const { return PaperHeight * 96.0 / 25.4; }

// Only the definition is saved. The bound Recordset is not an attribute and has to be supplied
// again after loading.
void TVelRptDataSet::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  a.Enum("Kind", DataSetKind, TVelRptDataSetKind::Master, {"Master", "Sql", "Logic"});
  a.Text("UserName", UserName);
  a.Text("Sql", Sql);
  a.Text("FunctionName", FunctionName);
  a.Text("LogicName", LogicName);
  a.Text("WhereStr", WhereStr);
  a.Text("HavingStr", HavingStr);
}

void TVelRptVariable::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  a.Text("Category", Category);
  a.Text("Value", Value);
}

void TVelRptReport::Attributes(TVelRptAttrs& a) {
  TVelRptObject::Attributes(a);
  a.Bool("DoublePass", DoublePass);
}

QByteArray TVelRptReport::SaveToBytes() const {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("Report"));
  // The root is written by hand instead of through WriteObject because it alone carries the
  // version.
  w.writeAttribute(QStringLiteral("Version"), QString::number(VelRptFormatVersion));
  TWriter attrs(w);
  const_cast<TVelRptReport*>(this)->Attributes(attrs);
  for (const auto& u : UnknownAttributes()) w.writeAttribute(u.first, u.second);
  for (const auto& c : Children()) WriteObject(w, *c);
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// Raises before touching this report when the bytes are not acceptable, so the old content
// survives a failed load. After a successful one, pointers to the former pages, bands and data
// sets are no longer valid.
void TVelRptReport::LoadFromBytes(const QByteArray& bytes) {
  // The objects are read down the nesting, one call level per level.
  VelRequireXmlBounds(bytes, QStringLiteral("报表定义"));
  QXmlStreamReader r(bytes);
  if (!r.readNextStartElement() || r.name() != QLatin1String("Report")) throw EVelError(NotADefinition());
  bool ok = false;
  // A missing version converts to no number and is refused like a version below 1.
  const int version = r.attributes().value(QLatin1String("Version")).toInt(&ok);
  if (!ok || version < 1) throw EVelError(NotADefinition());
  if (version > VelRptFormatVersion)
    throw EVelError(QStringLiteral("报表定义的格式版本 %1 比本程序能读的版本 %2 新，请升级程序。")
                        .arg(version)
                        .arg(VelRptFormatVersion));
  TVelRptReport loaded;
  TReader attrs(r.attributes());
  loaded.Attributes(attrs);
  // Without this, "Version" would be kept as an unknown attribute and the next save would write it
  // twice on the root, which is not well-formed XML.
  attrs.Taken.append(QStringLiteral("Version"));
  loaded.UnknownAttributes() = attrs.Rest();
  ReadChildren(r, loaded);
  // ReadChildren simply stops at broken XML, so a truncated definition would otherwise be taken
  // over half read.
  if (r.hasError()) throw EVelError(NotADefinition());
  // Take the loaded objects; functions and the look-up stay.
  SetName(loaded.Name());
  DoublePass = loaded.DoublePass;
  UnknownAttributes() = loaded.UnknownAttributes();
  // The old data sets go with their recordsets, so BindDataSet is needed again after loading.
  Clear();
  // Add also points each object's parent at this report; until then it is the local one, which
  // ends with this function.
  for (auto& c : loaded.TakeChildren()) Add(std::move(c));
}

// The list handed back is dropped at once, and the objects with it. The report's name, DoublePass
// and functions stay.
void TVelRptReport::Clear() {
  TakeChildren();
}

// Nothing here forces names to be unique; the first match in depth-first order wins. The report
// itself is never found.
TVelRptObject* TVelRptReport::FindObject(const QString& name) const {
  for (TVelRptObject* o : AllObjects())
    if (o->Name().compare(name, Qt::CaseInsensitive) == 0) return o;
  return nullptr;
}

std::vector<TVelRptObject*> TVelRptReport::AllObjects() const {
  std::vector<TVelRptObject*> out;
  Collect(*this, out);
  return out;
}

std::vector<TVelRptPage*> TVelRptReport::Pages() const {
  std::vector<TVelRptPage*> out;
  for (const auto& c : Children())
    if (c->Kind() == TVelRptKind::Page) out.push_back(static_cast<TVelRptPage*>(c.get()));
  return out;
}

std::vector<TVelRptDataSet*> TVelRptReport::DataSets() const {
  std::vector<TVelRptDataSet*> out;
  for (const auto& c : Children())
    if (c->Kind() == TVelRptKind::DataSet) out.push_back(static_cast<TVelRptDataSet*>(c.get()));
  return out;
}

// Compares the display name, not the object's Name that FindObject uses.
TVelRptDataSet* TVelRptReport::FindDataSet(const QString& userName) const {
  for (TVelRptDataSet* d : DataSets())
    if (d->DisplayName().compare(userName, Qt::CaseInsensitive) == 0) return d;
  return nullptr;
}

// Binding the same name again replaces the recordset and keeps the definition. A data set created
// here joins the tree and is saved with the report.
TVelRptDataSet* TVelRptReport::BindDataSet(const QString& userName, TVelRecordsetPtr rs) {
  TVelRptDataSet* d = FindDataSet(userName);
  if (!d) {
    d = Add<TVelRptDataSet>(userName);
    d->UserName = userName;
  }
  d->Recordset = std::move(rs);
  return d;
}

// Looks only at the report's direct children of kind Variable, so a memo or data set of the same
// name does not hide one.
TVelRptVariable* TVelRptReport::FindVariable(const QString& name) const {
  for (const auto& c : Children())
    if (c->Kind() == TVelRptKind::Variable && c->Name().compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<TVelRptVariable*>(c.get());
  return nullptr;
}

// An existing variable gets the new category and value but keeps the capitals of its name.
TVelRptVariable* TVelRptReport::AddVariable(const QString& category, const QString& name, const QString& value) {
  TVelRptVariable* v = FindVariable(name);
  if (!v) v = Add<TVelRptVariable>(name);
  v->Category = category;
  v->Value = value;
  return v;
}

// Stores the value as a quoted text, with inner quotes doubled, so that it reads as one literal
// and not as an expression: it's becomes 'it''s', and a null value becomes ''.
TVelRptVariable* TVelRptReport::AddTextVariable(const QString& category, const QString& name,
                                                const QVariant& value) {
  QString text = value.toString();
  text.replace(QLatin1Char('\''), QStringLiteral("''"));
  return AddVariable(category, name, QLatin1Char('\'') + text + QLatin1Char('\''));
}

void TVelRptReport::AddFunction(const QString& category, const QString& declaration, const QString& description,
                                std::function<QVariant(const QVariantList&)> eval) {
  // The parameter list, the one-word result type and the closing semicolon may each be left out;
  // the word "function" and a name of ASCII letters, digits and underscores may not.
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*function\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(([^)]*)\))?\s*(?::\s*\w+)?\s*;?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(declaration);
  if (!m.hasMatch()) throw EVelError(QStringLiteral("函数声明“%1”无效。").arg(declaration));
  const QString name = m.captured(1);
  // Capitals are ignored, so "Sum2" and "SUM2" count as the same function.
  if (FindFunction(name)) throw EVelError(QStringLiteral("已经存在同名的函数。"));
  TVelRptFunction f;
  f.Name = name;
  f.Category = category;
  f.Declaration = declaration;
  f.Description = description;
  // Parameters are counted by the semicolons between them: "(a: Double; b: Double)" gives 2, while
  // "()" or no brackets give 0 because empty parts are skipped.
  f.ParamCount = int(m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
  f.Eval = std::move(eval);
  FFunctions.push_back(std::move(f));
}

// The result points into FFunctions; look it up again after AddFunction instead of keeping it.
const TVelRptFunction* TVelRptReport::FindFunction(const QString& name) const {
  for (const auto& f : FFunctions)
    if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}
