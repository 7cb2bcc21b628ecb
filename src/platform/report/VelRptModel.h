#pragma once
// The report definition: a report holds pages, data sets, variables and
// objects of its own (a memo on no page); a page holds bands; a band holds
// views (memos, lines, pictures, barcodes, sub-reports). Every object has a
// name, found by FindObject ignoring capitals.
//
// Positions and sizes are in 1/96 inch; paper sizes and margins in mm.
// SaveToBytes/LoadFromBytes read and write our own UTF-8 XML format
// (docs/report-engine.md); LoadFromBytes raises EVelError with
// "不是有效的报表定义。" for anything else and leaves the report unchanged.
//
// The report owns all its objects. A data set holds a shared recordset that
// the caller binds or replaces at any time, also while a report prepares.
#include "platform/ado/VelRecordset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TVelRptAttrs;
class TVelRptReport;

// The version of the definition format this program writes and reads.
constexpr int VelRptFormatVersion = 1;
// The one font of reports: the same metrics on screen, on paper and in PDF.
inline QString VelRptDefaultFont() { return QStringLiteral("WenQuanYi Zen Hei"); }

enum class TVelRptKind { Report, Page, Band, Memo, Line, Picture, Barcode, SubReport, DataSet, Variable };

class TVelRptObject {
public:
  explicit TVelRptObject(TVelRptKind kind) : FKind(kind) {}
  virtual ~TVelRptObject() = default;
  TVelRptObject(const TVelRptObject&) = delete;
  TVelRptObject& operator=(const TVelRptObject&) = delete;

  TVelRptKind Kind() const { return FKind; }
  // The element name of the kind in the definition format ("Memo").
  QString KindName() const;
  const QString& Name() const { return FName; }
  void SetName(const QString& name) { FName = name; }
  TVelRptObject* Parent() const { return FParent; }

  // Children in their order (bands of a page, views of a band).
  const std::vector<std::unique_ptr<TVelRptObject>>& Children() const { return FChildren; }
  // Takes ownership; answers the child.
  TVelRptObject* Add(std::unique_ptr<TVelRptObject> child);
  template <class T>
  T* Add(const QString& name) {
    auto o = std::make_unique<T>();
    o->SetName(name);
    return static_cast<T*>(Add(std::move(o)));
  }

  // Removes the children and hands them over.
  std::vector<std::unique_ptr<TVelRptObject>> TakeChildren() { return std::exchange(FChildren, {}); }

  // Attributes the program does not know, kept in their order so that a
  // definition written by a newer program keeps them.
  QList<QPair<QString, QString>>& UnknownAttributes() { return FUnknown; }
  const QList<QPair<QString, QString>>& UnknownAttributes() const { return FUnknown; }

  // Visits every known attribute with its default (reading and writing).
  virtual void Attributes(TVelRptAttrs& a);

private:
  TVelRptKind FKind;
  QString FName;
  TVelRptObject* FParent = nullptr;
  std::vector<std::unique_ptr<TVelRptObject>> FChildren;
  QList<QPair<QString, QString>> FUnknown;
};

// An object with a place: left, top, width and height within its band.
class TVelRptView : public TVelRptObject {
public:
  using TVelRptObject::TVelRptObject;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  // Views of one band with the same index above 0 are selected and moved
  // together in the designer.
  int GroupIndex = 0;
  void Attributes(TVelRptAttrs& a) override;
};

enum class TVelRptHAlign { Left, Center, Right };
enum class TVelRptVAlign { Top, Center, Bottom };
// Sides of a frame, or-ed.
enum TVelRptFrame : int { frNone = 0, frLeft = 1, frTop = 2, frRight = 4, frBottom = 8, frAll = 15 };

class TVelRptMemo : public TVelRptView {
public:
  TVelRptMemo() : TVelRptView(TVelRptKind::Memo) {}
  // The text; its [...] parts are expressions.
  QString Text;
  QString FontName = VelRptDefaultFont();
  double FontSize = 9;  // points
  bool FontBold = false, FontItalic = false, FontUnderline = false;
  QString FontColor = QStringLiteral("#000000");
  QString FillColor;  // empty: transparent
  TVelRptHAlign HAlign = TVelRptHAlign::Left;
  TVelRptVAlign VAlign = TVelRptVAlign::Top;
  bool WordWrap = true;
  // Grows (never shrinks) to hold its text, and its band with it.
  bool Stretch = false;
  int Frame = frNone;
  double FrameWidth = 1;
  // Applied to a number (as FormatFloat) or a date (as FormatDateTime).
  QString DisplayFormat;
  bool AllowExpressions = true;
  void Attributes(TVelRptAttrs& a) override;
};

class TVelRptLine : public TVelRptView {
public:
  TVelRptLine() : TVelRptView(TVelRptKind::Line) {}
  // From (Left, Top) to (Left + Width, Top + Height).
  double PenWidth = 1;
  QString Color = QStringLiteral("#000000");
  void Attributes(TVelRptAttrs& a) override;
};

class TVelRptPicture : public TVelRptView {
public:
  TVelRptPicture() : TVelRptView(TVelRptKind::Picture) {}
  QByteArray Data;  // a PNG or JPEG file
  bool KeepAspect = true;
  void Attributes(TVelRptAttrs& a) override;
};

enum class TVelRptBarType { Code128, Code39, EAN13, QR };

class TVelRptBarcode : public TVelRptView {
public:
  TVelRptBarcode() : TVelRptView(TVelRptKind::Barcode) {}
  TVelRptBarType BarType = TVelRptBarType::Code128;
  // The data: an expression; when empty, Text with its [...] parts.
  QString Expression;
  QString Text;
  bool ShowText = true;
  // Printed in the box when the data cannot be encoded.
  QString ErrorText = QStringLiteral("条码数据无效");
  void Attributes(TVelRptAttrs& a) override;
};

class TVelRptPage;

// Prints the bands of another page in place, inside its band.
class TVelRptSubReport : public TVelRptView {
public:
  TVelRptSubReport() : TVelRptView(TVelRptKind::SubReport) {}
  QString Page;  // the page's name
  void Attributes(TVelRptAttrs& a) override;
};

enum class TVelRptBandType {
  ReportTitle,
  PageHeader,
  ColumnHeader,
  MasterData,
  DetailData,
  GroupHeader,
  GroupFooter,
  Footer,
  PageFooter,
  ReportSummary
};
QString VelRptBandTypeName(TVelRptBandType t);

class TVelRptBand : public TVelRptObject {
public:
  TVelRptBand() : TVelRptObject(TVelRptKind::Band) {}
  TVelRptBandType BandType = TVelRptBandType::MasterData;
  double Top = 0;  // place in the designer; orders the bands of a page
  double Height = 0;
  QString DataSet;    // data bands: the data set's user name
  QString Condition;  // group headers: a new group starts when it changes
  bool StartNewPage = false;
  bool PrintOnFirstPage = true;  // page headers and footers
  bool Visible = true;
  void Attributes(TVelRptAttrs& a) override;
};

class TVelRptPage : public TVelRptObject {
public:
  TVelRptPage() : TVelRptObject(TVelRptKind::Page) {}
  double PaperWidth = 210, PaperHeight = 297;  // mm
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
  void Attributes(TVelRptAttrs& a) override;
  // Bands in their designer order (by Top).
  std::vector<TVelRptBand*> Bands() const;
  // Size in 1/96 inch.
  double WidthPx() const;
  double HeightPx() const;
};

enum class TVelRptDataSetKind { Master, Sql, Logic };

class TVelRptDataSet : public TVelRptObject {
public:
  TVelRptDataSet() : TVelRptObject(TVelRptKind::DataSet) {}
  TVelRptDataSetKind DataSetKind = TVelRptDataSetKind::Master;
  // The name expressions and bands use ("Master"); Name() when empty.
  QString UserName;
  QString Sql;
  QString FunctionName, LogicName, WhereStr, HavingStr;
  // The rows; not part of the definition.
  TVelRecordsetPtr Recordset;
  QString DisplayName() const { return UserName.isEmpty() ? Name() : UserName; }
  void Attributes(TVelRptAttrs& a) override;
};

// A report variable under a category; Value is an expression.
class TVelRptVariable : public TVelRptObject {
public:
  TVelRptVariable() : TVelRptObject(TVelRptKind::Variable) {}
  QString Category;
  QString Value;
  void Attributes(TVelRptAttrs& a) override;
};

// A function the expressions may call, declared as
// "function Name(A: string; B: string): string".
struct TVelRptFunction {
  QString Name;
  QString Category;
  QString Declaration;
  QString Description;
  int ParamCount = 0;
  std::function<QVariant(const QVariantList&)> Eval;
};

class TVelRptReport : public TVelRptObject {
public:
  TVelRptReport() : TVelRptObject(TVelRptKind::Report) {}
  // Always prepare twice, also without TotalPages#.
  bool DoublePass = false;
  void Attributes(TVelRptAttrs& a) override;

  QByteArray SaveToBytes() const;
  // Raises EVelError on anything but a definition of ours; a newer format
  // names its version. The report is unchanged when it raises.
  void LoadFromBytes(const QByteArray& bytes);
  // Removes every object, function and binding.
  void Clear();

  TVelRptObject* FindObject(const QString& name) const;
  // Every object below the report, depth first in definition order.
  std::vector<TVelRptObject*> AllObjects() const;
  std::vector<TVelRptPage*> Pages() const;
  std::vector<TVelRptDataSet*> DataSets() const;
  // By user name (or name), ignoring capitals.
  TVelRptDataSet* FindDataSet(const QString& userName) const;
  // Binds rows to a data set, creating a Master-kind set of that name
  // when the definition has none.
  TVelRptDataSet* BindDataSet(const QString& userName, TVelRecordsetPtr rs);

  // Adds or replaces a variable; Value is an expression ("'text'").
  TVelRptVariable* AddVariable(const QString& category, const QString& name, const QString& value);
  TVelRptVariable* FindVariable(const QString& name) const;
  // Adds a variable holding a value as a quoted text expression.
  TVelRptVariable* AddTextVariable(const QString& category, const QString& name, const QVariant& value);

  // Registers a function from its declaration; raises "已经存在同名的函数。"
  // for a name already there (capitals ignored) and an error for a
  // declaration it cannot read.
  void AddFunction(const QString& category, const QString& declaration, const QString& description,
                   std::function<QVariant(const QVariantList&)> eval);
  const TVelRptFunction* FindFunction(const QString& name) const;
  const std::vector<TVelRptFunction>& Functions() const { return FFunctions; }

  // Asked for a name the report does not know (always for names holding
  // ":"); sets found when it answers.
  std::function<QVariant(const QString& name, bool& found)> OnGetValue;

private:
  std::vector<TVelRptFunction> FFunctions;
};

// Visits attributes for reading and writing the definition format.
class TVelRptAttrs {
public:
  virtual ~TVelRptAttrs() = default;
  virtual void Text(const char* name, QString& value, const QString& def = QString()) = 0;
  virtual void Number(const char* name, double& value, double def = 0) = 0;
  virtual void Integer(const char* name, int& value, int def = 0) = 0;
  virtual void Bool(const char* name, bool& value, bool def = false) = 0;
  virtual void Bytes(const char* name, QByteArray& value) = 0;
  // An enumeration written by the names of its values.
  virtual void Choice(const char* name, int& value, int def, const QStringList& names) = 0;
  template <class E>
  void Enum(const char* name, E& value, E def, const QStringList& names) {
    int v = int(value);
    Choice(name, v, int(def), names);
    value = E(v);
  }
};
