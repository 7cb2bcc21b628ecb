/*
 * Turns a report design into prepared pages. A TRun sorts the bands and parses templates, barcode
 * expressions and group conditions once, then walks the design pages, possibly twice so that the
 * total page count is known. Each band outside the page footers goes through PrintBand: handler,
 * aggregates, rendering at top 0, placing at Y, handler again. Expressions call back into the run
 * and read the current row of the data sets, so moving a recordset, adding up and rendering must
 * keep their order.
 */
#include "platform/report/VelRptEngine.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/report/VelRptBarcode.h"
#include "platform/report/VelRptExpression.h"
#include "platform/report/VelRptText.h"
#include "platform/report/VelRptViewItems.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace VelRptEngineImpl {

// Slack for layout comparisons in pixels, so that rounding errors don't force a page break or cut
// a line of text.
constexpr double Epsilon = 0.01;

// Thrown by Before to leave a run from any depth and caught in Prepare. It is no EVelError, so the
// handlers that add an object's name to expression errors let it through.
struct TCancelled {};

struct TBlock {
  std::vector<TVelRptBand*> Headers;  // group headers, outer first
  TVelRptBand* Master = nullptr;
  std::vector<TVelRptBand*> Details;
  std::vector<TVelRptBand*> GroupFooters;  // innermost first
  TVelRptBand* Footer = nullptr;
};

struct TPageInfo {
  TVelRptPage* Page = nullptr;
  std::vector<TVelRptBand*> Titles, PageHeaders, ColumnHeaders, PageFooters, Summaries;
  std::vector<TBlock> Blocks;
};

// The order of the page's bands decides what belongs together. Group headers wait for the next
// master band; details and footers join the master before them. Header A, header B, master M,
// detail D give one block with headers A, B and detail D. Headers with no master after them, and
// details or footers with no master before them, are left out.
TPageInfo Arrange(TVelRptPage* page) {
  TPageInfo info;
  info.Page = page;
  std::vector<TVelRptBand*> pendingHeaders;
  for (TVelRptBand* b : page->Bands()) {
    switch (b->BandType) {
      case TVelRptBandType::ReportTitle: info.Titles.push_back(b); break;
      case TVelRptBandType::PageHeader: info.PageHeaders.push_back(b); break;
      case TVelRptBandType::ColumnHeader: info.ColumnHeaders.push_back(b); break;
      case TVelRptBandType::PageFooter: info.PageFooters.push_back(b); break;
      case TVelRptBandType::ReportSummary: info.Summaries.push_back(b); break;
      case TVelRptBandType::GroupHeader: pendingHeaders.push_back(b); break;
      case TVelRptBandType::MasterData: {
        TBlock block;
        block.Headers = std::exchange(pendingHeaders, {});
        block.Master = b;
        info.Blocks.push_back(std::move(block));
        break;
      }
      case TVelRptBandType::DetailData:
        if (!info.Blocks.empty()) info.Blocks.back().Details.push_back(b);
        break;
      case TVelRptBandType::GroupFooter:
        if (!info.Blocks.empty()) info.Blocks.back().GroupFooters.push_back(b);
        break;
      case TVelRptBandType::Footer:
        if (!info.Blocks.empty()) info.Blocks.back().Footer = b;
        break;
    }
  }
  return info;
}

// A band laid out at top 0, before it is placed on a page.
struct TBandImage {
  double Height = 0;
  std::vector<TVelRptItem> Items;
  std::vector<TVelRptBandInstance::TCell> Cells;
};

// The running state of one aggregate call. Owner is the band whose memo shows the result and whose
// printing resets it; Data is the band whose printed rows are added up. Data stays null when the
// page has no data band, and the aggregate then keeps its initial values.
struct TAggregate {
  const TVelRptExprNode* Node = nullptr;
  const TVelRptBand* Owner = nullptr;
  const TVelRptBand* Data = nullptr;
  double Sum = 0;
  int Count = 0;
  QVariant Min, Max;
  void Reset() {
    Sum = 0;
    Count = 0;
    Min = Max = QVariant();
  }
};

QString StripBrackets(const QString& s) {
  const QString t = s.trimmed();
  if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) return t.mid(1, t.size() - 2);
  return t;
}

}  // namespace VelRptEngineImpl

using namespace VelRptEngineImpl;

// Holds everything one Prepare needs and answers the names and fields that expressions ask for.
// Compiling happens in the constructor, so a broken template or a missing sub-report page raises
// before any page is made.
class TVelRptEngine::TRun : public IVelRptExprContext {
public:
  TRun(TVelRptEngine& engine, TVelRptReport& report) : E(engine), R(report) { Compile(); }

  bool UsesTotalPages = false;
  std::shared_ptr<TVelRptPreparedPages> Out;
  int PageNo = 0;

  void Run() {
    Out = std::make_shared<TVelRptPreparedPages>();
    // Compile has registered every font by now, so the font indexes stored in the items stay valid
    // for this copy.
    Out->Fonts = Fonts;
    PageNo = 0;
    // Aggregates and line counters start afresh, or a second pass would add to the totals of the
    // first.
    for (TAggregate& a : Aggregates) a.Reset();
    Lines.clear();
    for (const TPageInfo& p : Pages) {
      // A page that a sub-report points to prints only inside that sub-report, not as a page of
      // its own.
      if (SubPages.contains(p.Page)) continue;
      Info = &p;
      StartPage();
      for (TVelRptBand* t : p.Titles) PrintBand(*t, 0);
      PrintPageHeaders();
      for (const TBlock& b : p.Blocks) RunBlock(b, 0);
      for (TVelRptBand* s : p.Summaries) PrintBand(*s, 0);
      EndPage();
    }
  }

  // ---- IVelRptExprContext ----
  QVariant FieldValue(const QString& dataSet, const QString& field) override {
    TVelRptDataSet* ds = R.FindDataSet(dataSet);
    if (!ds) throw EVelError(QStringLiteral("报表没有数据集“%1”").arg(dataSet));
    const TVelRecordsetPtr& rs = ds->Recordset;
    if (!rs) return VarNull();
    // The field is looked up before the test for rows, so a misspelt field raises even when the
    // data set is empty. Missing rows just give null.
    const int f = rs->FieldIndex(field);
    if (f < 0) throw EVelError(QStringLiteral("数据集“%1”没有字段“%2”").arg(dataSet, field));
    if (rs->IsEmpty()) return VarNull();
    // An exact decimal is held as its text; the report counts and formats
    // it as the number it is, as any other numeric field.
    if (rs->FieldDef(f).DataType == TVelFieldType::ftBCD && !rs->IsNull(f)) {
      bool ok = false;
      const double v = rs->Value(f).toString().toDouble(&ok);
      // Text that doesn't parse as a number falls through to the value as it is held.
      if (ok) return v;
    }
    return rs->Value(f);
  }
  bool HasDataSet(const QString& dataSet) override { return R.FindDataSet(dataSet) != nullptr; }
  bool NameValue(const QString& name, QVariant& value) override {
    if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
      value = double(PageNo);
      return true;
    }
    if (name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
      // Still 0 during a first pass; the final pass of two reads the count the first one reached.
      value = double(E.FTotalPages);
      return true;
    }
    if (name.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0) {
      value = double(CurrentLine);
      return true;
    }
    if (TVelRptVariable* v = R.FindVariable(name)) {
      value = VariableValue(*v);
      return true;
    }
    return false;
  }
  bool LookUp(const QString& name, QVariant& value) override {
    bool found = false;
    // Without a handler found stays false, and the name counts as unknown.
    if (R.OnGetValue) value = R.OnGetValue(name, found);
    return found;
  }
  QVariant AggregateValue(const TVelRptExprNode& node) override {
    // Aggregates are found by the address of their node. Only those in memos sitting directly on a
    // band are registered; elsewhere the result is an invalid QVariant.
    const auto it = AggregateOf.constFind(&node);
    if (it == AggregateOf.cend()) return QVariant();
    const TAggregate& a = Aggregates[size_t(*it)];
    if (node.Text == QLatin1String("SUM")) return a.Sum;
    if (node.Text == QLatin1String("COUNT")) return double(a.Count);
    if (node.Text == QLatin1String("AVG")) return a.Count ? a.Sum / a.Count : 0.0;
    if (node.Text == QLatin1String("MIN")) return a.Min.isValid() ? a.Min : VarNull();
    return a.Max.isValid() ? a.Max : VarNull();
  }
  const TVelRptFunction* Function(const QString& name) override { return R.FindFunction(name); }

private:
  TVelRptEngine& E;
  TVelRptReport& R;
  std::vector<TPageInfo> Pages;
  QSet<const TVelRptPage*> SubPages;
  const TPageInfo* Info = nullptr;
  std::vector<QFont> Fonts;
  int BarcodeFont = -1;
  QHash<const TVelRptObject*, std::shared_ptr<TVelRptTextTemplate>> Templates;
  QHash<const TVelRptObject*, int> FontOf;
  QHash<const TVelRptObject*, std::shared_ptr<TVelRptExprNode>> Nodes;  // barcodes, group conditions
  QHash<const TVelRptObject*, QImage> Images;
  QHash<QString, std::shared_ptr<TVelRptExprNode>> VariableNodes;
  std::vector<TAggregate> Aggregates;
  QHash<const TVelRptExprNode*, int> AggregateOf;
  QHash<const TVelRptBand*, int> Lines;
  int CurrentLine = 0;
  int VariableDepth = 0;
  // Layout state.
  double Y = 0;
  // Where the content of the page begins, below its headers. A band standing here gains nothing
  // from another page break, which is what the layout tests against.
  double ContentTop = 0;
  // Set while page headers and footers print. It keeps them from breaking the page, which would
  // print headers and footers again from within themselves.
  bool InPageFrame = false;
  bool PlacedSplit = false;  // whether the last band placed was split

  int FontIndex(const QFont& f) {
    for (size_t i = 0; i < Fonts.size(); ++i)
      if (Fonts[i] == f) return int(i);
    Fonts.push_back(f);
    return int(Fonts.size() - 1);
  }

  void Compile() {
    for (TVelRptPage* p : R.Pages()) Pages.push_back(Arrange(p));
    // Sub-report targets are checked here, so PrintBand can later cast the page it finds without
    // testing it.
    for (TVelRptObject* o : R.AllObjects()) {
      if (o->Kind() == TVelRptKind::SubReport) {
        const QString page = static_cast<TVelRptSubReport*>(o)->Page;
        if (auto* target = dynamic_cast<TVelRptPage*>(R.FindObject(page)))
          SubPages.insert(target);
        else
          throw EVelError(QStringLiteral("子报表“%1”指向的页面“%2”不存在").arg(o->Name(), page));
      }
    }
    BarcodeFont = FontIndex(VelRptFont(VelRptDefaultFont(), 8, false, false, false));
    for (TVelRptObject* o : R.AllObjects()) {
      TVelRptBand* band = o->Parent() && o->Parent()->Kind() == TVelRptKind::Band
                              ? static_cast<TVelRptBand*>(o->Parent())
                              : nullptr;
      if (o->Kind() == TVelRptKind::Memo) {
        auto* m = static_cast<TVelRptMemo*>(o);
        auto tpl = std::make_shared<TVelRptTextTemplate>(m->Text, m->AllowExpressions);
        // One memo using the total is enough to make Prepare run two passes.
        if (tpl->UsesName(QStringLiteral("TotalPages#"))) UsesTotalPages = true;
        // The nodes collected here belong to the template. Templates keeps it alive for the whole
        // run, so their addresses stay valid as keys of AggregateOf.
        if (band) AddAggregates(*tpl, *band);
        Templates.insert(o, std::move(tpl));
        FontOf.insert(o, FontIndex(VelRptFont(m->FontName, m->FontSize, m->FontBold, m->FontItalic, m->FontUnderline)));
      } else if (o->Kind() == TVelRptKind::Barcode) {
        auto* b = static_cast<TVelRptBarcode*>(o);
        if (!b->Expression.trimmed().isEmpty())
          Nodes.insert(o, Parse(*o, b->Expression));
        else
          Templates.insert(o, std::make_shared<TVelRptTextTemplate>(b->Text));
      } else if (o->Kind() == TVelRptKind::Band) {
        auto* b = static_cast<TVelRptBand*>(o);
        if (b->BandType == TVelRptBandType::GroupHeader && !b->Condition.trimmed().isEmpty())
          Nodes.insert(o, Parse(*o, StripBrackets(b->Condition)));
      } else if (o->Kind() == TVelRptKind::Picture) {
        QImage img;
        // Data that can't be decoded leaves a null image, for which Render adds no item.
        img.loadFromData(static_cast<TVelRptPicture*>(o)->Data);
        Images.insert(o, img);
      }
    }
  }

  std::shared_ptr<TVelRptExprNode> Parse(const TVelRptObject& o, const QString& text) {
    try {
      return std::shared_ptr<TVelRptExprNode>(TVelRptExpression::Parse(text));
    } catch (const EVelError& e) {
      throw EVelError(QStringLiteral("报表对象“%1”的表达式“%2”有错误：%3").arg(o.Name(), text, e.Message()));
    }
  }

  // The band an aggregate adds up: the one it names, else the first data
  // band of its owner's page.
  void AddAggregates(const TVelRptTextTemplate& tpl, TVelRptBand& owner) {
    std::vector<const TVelRptExprNode*> nodes;
    tpl.CollectAggregates(nodes);
    for (const TVelRptExprNode* n : nodes) {
      TAggregate a;
      a.Node = n;
      a.Owner = &owner;
      if (!n->Band.isEmpty()) {
        a.Data = dynamic_cast<TVelRptBand*>(R.FindObject(n->Band));
        if (!a.Data) throw EVelError(QStringLiteral("%1 所指的数据栏“%2”不存在").arg(n->Text, n->Band));
      } else if (auto* page = dynamic_cast<TVelRptPage*>(owner.Parent())) {
        // Without a band name the first master or detail band in page order is taken. A SUM in a
        // group footer on a page with a master followed by a detail therefore adds up the master's
        // rows.
        for (TVelRptBand* b : page->Bands())
          if (b->BandType == TVelRptBandType::MasterData || b->BandType == TVelRptBandType::DetailData) {
            a.Data = b;
            break;
          }
      }
      AggregateOf.insert(n, int(Aggregates.size()));
      Aggregates.push_back(a);
    }
  }

  QVariant VariableValue(const TVelRptVariable& v) {
    // Guards against variables that refer to each other in a circle: 33 nested evaluations pass,
    // the next one raises.
    if (VariableDepth > 32) throw EVelError(QStringLiteral("变量“%1”引用了它自己").arg(v.Name()));
    if (v.Value.trimmed().isEmpty()) return QString();
    // The value is part of the key, so a variable given a new expression during the run is parsed
    // again instead of reusing the old tree. The separator keeps name and value apart.
    const QString key = v.Name().toLower() + QLatin1Char('\x1f') + v.Value;
    auto it = VariableNodes.find(key);
    if (it == VariableNodes.end()) {
      try {
        it = VariableNodes.insert(key, std::shared_ptr<TVelRptExprNode>(TVelRptExpression::Parse(v.Value)));
      } catch (const EVelError& e) {
        throw EVelError(QStringLiteral("变量“%1”的值“%2”有错误：%3").arg(v.Name(), v.Value, e.Message()));
      }
    }
    ++VariableDepth;
    // Lowers the depth on an exception too; otherwise a failed evaluation would count against
    // later ones.
    struct TDepth {
      int& D;
      ~TDepth() { --D; }
    } depth{VariableDepth};
    // The node is resolved before Eval starts. A nested variable may insert into VariableNodes and
    // invalidate the iterator, but the node itself stays where it is.
    return TVelRptExpression::Eval(**it, *this);
  }

  // ---- pages ----
  TVelRptPreparedPage& Current() { return Out->Pages.back(); }
  const TVelRptPage& DesignPage() const { return *Info->Page; }
  double MmToPx(double mm) const { return mm * 96.0 / 25.4; }

  double FooterReserve() const {
    double h = 0;
    for (TVelRptBand* f : Info->PageFooters)
      if (f->Visible && (PageNo > 1 || f->PrintOnFirstPage)) h += f->Height;
    return h;
  }
  // The lowest line content may reach. With a page 1000 high, a bottom margin of 25.4 mm (96
  // pixels) and a visible page footer of 40, that is 864.
  double Bottom() const { return DesignPage().HeightPx() - MmToPx(DesignPage().BottomMargin) - FooterReserve(); }

  void StartPage() {
    Out->Pages.emplace_back();
    // Counted before the headers print, so Page# in them gives the new page, and their first-page
    // test sees it too.
    ++PageNo;
    Current().Width = DesignPage().WidthPx();
    Current().Height = DesignPage().HeightPx();
    Y = MmToPx(DesignPage().TopMargin);
    ContentTop = Y;
  }

  void PrintPageHeaders() {
    InPageFrame = true;
    for (TVelRptBand* h : Info->PageHeaders)
      if (PageNo > 1 || h->PrintOnFirstPage) PrintBand(*h, 0);
    for (TVelRptBand* h : Info->ColumnHeaders) PrintBand(*h, 0);
    InPageFrame = false;
    // Set again after the headers, so a page holding nothing but headers counts as empty.
    ContentTop = Y;
  }

  void EndPage() {
    InPageFrame = true;
    double bottom = DesignPage().HeightPx() - MmToPx(DesignPage().BottomMargin);
    // The footers are rendered first, because the place of the first depends on the height of them
    // all. With the bottom at 1000 and footers of 30 and 20 they start at 950 and 980. If content
    // already reaches lower, they follow it.
    std::vector<std::pair<TVelRptBand*, TBandImage>> footers;
    double total = 0;
    for (TVelRptBand* f : Info->PageFooters) {
      if (!f->Visible || (PageNo == 1 && !f->PrintOnFirstPage)) continue;
      Before(*f);
      footers.emplace_back(f, Render(*f, 0));
      total += footers.back().second.Height;
    }
    Y = std::max(Y, bottom - total);
    for (auto& [band, img] : footers) {
      Emit(*band, img, Y, true);
      Y += img.Height;
      After(*band);
    }
    InPageFrame = false;
  }

  void NewPage() {
    // The footers must come first: they still belong to the old page and its number, which
    // StartPage changes.
    EndPage();
    StartPage();
    PrintPageHeaders();
  }

  // ---- bands ----
  void Before(TVelRptObject& o) {
    // Every band and sub-report about to print passes here, so a cancel takes effect at the next
    // one.
    if (E.FCancel) throw TCancelled();
    if (E.OnBeforePrint) E.OnBeforePrint(o);
  }
  void After(TVelRptObject& o) {
    if (E.OnAfterPrint) E.OnAfterPrint(o);
    if (o.Kind() == TVelRptKind::Band)
      for (TAggregate& a : Aggregates)
        if (a.Owner == &o && static_cast<TVelRptBand&>(o).BandType != TVelRptBandType::ReportSummary) a.Reset();
  }

  void Accumulate(const TVelRptBand& data) {
    for (TAggregate& a : Aggregates) {
      if (a.Data != &data) continue;
      // Counted before the argument is looked at, so COUNT works without one and rows with a null
      // value count as well.
      ++a.Count;
      if (a.Node->Args.empty()) continue;
      QVariant v;
      try {
        v = TVelRptExpression::Eval(*a.Node->Args[0], *this);
      } catch (const EVelError& e) {
        throw EVelError(QStringLiteral("报表对象“%1”的%2有错误：%3").arg(a.Owner->Name(), a.Node->Text, e.Message()));
      }
      if (VarIsEmptyOrNull(v)) continue;
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (ok) a.Sum += d;
      // Values that convert to a number are compared as numbers, so 10 is above 9; others are
      // compared as text. The first value is taken as it is.
      if (!a.Min.isValid() || (ok ? d < a.Min.toDouble() : v.toString() < a.Min.toString())) a.Min = v;
      if (!a.Max.isValid() || (ok ? d > a.Max.toDouble() : v.toString() > a.Max.toString())) a.Max = v;
    }
  }

  void PrintBand(TVelRptBand& band, double x) {
    if (!band.Visible) return;
    // Ignored at the top of the content, where it would only leave an empty page behind.
    if (band.StartNewPage && !InPageFrame && Y > ContentTop + Epsilon) NewPage();
    Before(band);
    const bool data =
        band.BandType == TVelRptBandType::MasterData || band.BandType == TVelRptBandType::DetailData;
    if (data) {
      // The line number and totals are brought up to date before rendering, so the band's own
      // memos already include this row.
      CurrentLine = Lines.value(&band);
      Accumulate(band);
    }
    TBandImage img = Render(band, x);
    const double top = Place(band, std::move(img));
    After(band);
    // Sub-reports print in place, inside the band they sit in.
    std::vector<TVelRptSubReport*> subs;
    for (const auto& c : band.Children())
      if (c->Kind() == TVelRptKind::SubReport && static_cast<TVelRptView*>(c.get())->Visible)
        subs.push_back(static_cast<TVelRptSubReport*>(c.get()));
    if (subs.empty()) return;
    // Sorted from top to bottom; those at the same height keep their order in the design.
    std::stable_sort(subs.begin(), subs.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
    const double end = Y;
    const int bandPage = Out->Count();
    bool firstSub = true;
    for (TVelRptSubReport* s : subs) {
      // The first sub-report starts at its place inside the band; later
      // ones follow the one before.
      if (firstSub && !PlacedSplit && Out->Count() == bandPage) Y = top + s->Top;
      firstSub = false;
      Before(*s);
      RunSubPage(*static_cast<TVelRptPage*>(R.FindObject(s->Page)), x + s->Left);
      After(*s);
    }
    // Short sub-reports must not pull the next band up into this one. Once a sub-report has moved
    // to another page, the old end means nothing there and Y stands.
    if (Out->Count() == bandPage) Y = std::max(Y, end);
  }

  void RunSubPage(TVelRptPage& page, double x) {
    // Info stays on the outer page. A page break inside the sub-report therefore prints the outer
    // page's headers and footers; those of the sub-report's own page are not used.
    const TPageInfo* inner = nullptr;
    for (const TPageInfo& p : Pages)
      if (p.Page == &page) inner = &p;
    // The sub-report's bands lay out on the outer page's paper.
    for (TVelRptBand* t : inner->Titles) PrintBand(*t, x);
    for (const TBlock& b : inner->Blocks) RunBlock(b, x);
    for (TVelRptBand* s : inner->Summaries) PrintBand(*s, x);
  }

  TVelRecordsetPtr RowsOf(const TVelRptBand& band) {
    if (band.DataSet.trimmed().isEmpty()) return nullptr;
    TVelRptDataSet* ds = R.FindDataSet(band.DataSet);
    if (!ds) throw EVelError(QStringLiteral("数据栏“%1”的数据集“%2”不存在").arg(band.Name(), band.DataSet));
    return ds->Recordset;
  }

  QString GroupValue(const TVelRptBand& header) {
    const auto it = Nodes.constFind(&header);
    // A header without a condition gives the same empty text for each row, so its level opens only
    // with the first row or with a change further out.
    if (it == Nodes.cend()) return QString();
    try {
      return VelRptValueText(TVelRptExpression::Eval(**it, *this));
    } catch (const EVelError& e) {
      throw EVelError(QStringLiteral("报表对象“%1”的条件“%2”有错误：%3").arg(header.Name(), header.Condition, e.Message()));
    }
  }

  void PrintGroupFooter(const TBlock& b, size_t level, double x) {
    const size_t n = b.Headers.size();
    // Footers pair with headers from the inside out.
    const size_t index = n - 1 - level;
    if (index < b.GroupFooters.size()) PrintBand(*b.GroupFooters[index], x);
  }

  void RunBlock(const TBlock& b, double x) {
    TVelRptBand& master = *b.Master;
    if (master.DataSet.trimmed().isEmpty()) {
      for (TVelRptBand* h : b.Headers) PrintBand(*h, x);
      Lines[&master] = 1;
      PrintBand(master, x);
      for (TVelRptBand* d : b.Details) RunDetail(*d, x);
      for (size_t i = b.Headers.size(); i-- > 0;) PrintGroupFooter(b, i, x);
      if (b.Footer) PrintBand(*b.Footer, x);
      return;
    }
    TVelRecordsetPtr rs = RowsOf(master);
    // Without rows the whole block is skipped, its headers and footer included.
    if (!rs || rs->IsEmpty()) return;
    const size_t groups = b.Headers.size();
    std::vector<QString> last(groups);
    Lines[&master] = 0;
    rs->First();
    bool first = true;
    while (!rs->Eof()) {
      std::vector<QString> values(groups);
      for (size_t i = 0; i < groups; ++i) values[i] = GroupValue(*b.Headers[i]);
      // The outermost level whose value differs from the previous row; the levels inside it start
      // anew as well. From North/Main to South/Main changed is 0, so both levels close and reopen,
      // while a change of the second value alone gives 1 and leaves the outer group open.
      size_t changed = groups;
      for (size_t i = 0; i < groups; ++i)
        if (first || values[i] != last[i]) {
          changed = i;
          break;
        }
      if (!first && changed < groups) {
        // Footers read the group's last row.
        rs->Prior();
        for (size_t i = groups; i-- > changed;) PrintGroupFooter(b, i, x);
        // Back to the row that opened the new group, before its headers read it.
        rs->Next();
      }
      for (size_t i = changed; i < groups; ++i) PrintBand(*b.Headers[i], x);
      last = std::move(values);
      ++Lines[&master];
      PrintBand(master, x);
      for (TVelRptBand* d : b.Details) RunDetail(*d, x);
      // A handler may have replaced the rows; stop when they are gone.
      if (RowsOf(master) != rs) break;
      rs->Next();
      first = false;
    }
    // The loop ends past the last row, or on a row in the middle after a break, so go back to the
    // last one before the closing footers read their fields.
    if (!rs->IsEmpty()) rs->Last();
    for (size_t i = groups; i-- > 0;) PrintGroupFooter(b, i, x);
    if (b.Footer) PrintBand(*b.Footer, x);
  }

  void RunDetail(TVelRptBand& band, double x) {
    // Looked up on each call, after the master band has printed, so a handler of the master can
    // first attach the rows that belong to the current one.
    TVelRecordsetPtr rs = RowsOf(band);
    if (!rs) {
      // A detail without a data set prints once per master row; one whose data set has no
      // recordset prints nothing.
      if (band.DataSet.trimmed().isEmpty()) {
        Lines[&band] = 1;
        PrintBand(band, x);
      }
      return;
    }
    Lines[&band] = 0;
    for (rs->First(); !rs->Eof(); rs->Next()) {
      ++Lines[&band];
      PrintBand(band, x);
    }
  }

  // ---- rendering ----
  QString EvalText(const TVelRptObject& o, const QString& displayFormat) {
    try {
      return Templates.value(&o)->Evaluate(*this, displayFormat);
    } catch (const EVelError& e) {
      throw EVelError(QStringLiteral("报表对象“%1”的%2").arg(o.Name(), e.Message()));
    }
  }

  TBandImage Render(TVelRptBand& band, double x) {
    TBandImage img;
    // The design height is the least a band takes. Memos and barcodes reaching lower stretch it,
    // while lines and pictures don't.
    img.Height = band.Height;
    const double x0 = MmToPx(DesignPage().LeftMargin) + x;
    for (const auto& c : band.Children()) {
      auto* v = static_cast<TVelRptView*>(c.get());
      if (!v->Visible) continue;
      switch (c->Kind()) {
        case TVelRptKind::Memo: RenderMemo(static_cast<TVelRptMemo&>(*v), x0, img); break;
        case TVelRptKind::Line: {
          TVelRptItem it;
          auto& l = static_cast<TVelRptLine&>(*v);
          it.Kind = TVelRptItemKind::Line;
          // Built from two points, so a line drawn upwards gives a box whose top lies below its
          // bottom. Place allows for that when it sorts items around a cut.
          it.Box = QRectF(QPointF(x0 + l.Left, l.Top), QPointF(x0 + l.Left + l.Width, l.Top + l.Height));
          it.PenWidth = l.PenWidth;
          it.Color = QColor(l.Color);
          img.Items.push_back(std::move(it));
          break;
        }
        case TVelRptKind::Picture: {
          TVelRptItem it;
          auto& p = static_cast<TVelRptPicture&>(*v);
          it.Kind = TVelRptItemKind::Image;
          it.Image = Images.value(&p);
          QRectF box(x0 + p.Left, p.Top, p.Width, p.Height);
          if (p.KeepAspect && !it.Image.isNull()) {
            // The picture is fitted and centred: 200 x 100 pixels in a 100 x 100 box become 100 x
            // 50, starting 25 below the top of the box.
            QSizeF s = QSizeF(it.Image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            box = QRectF(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                         s.width(), s.height());
          }
          it.Box = box;
          if (!it.Image.isNull()) img.Items.push_back(std::move(it));
          break;
        }
        case TVelRptKind::Barcode: {
          auto& b = static_cast<TVelRptBarcode&>(*v);
          QString data;
          if (const auto it = Nodes.constFind(&b); it != Nodes.cend()) {
            try {
              data = VelRptValueText(TVelRptExpression::Eval(**it, *this));
            } catch (const EVelError& e) {
              throw EVelError(
                  QStringLiteral("报表对象“%1”的表达式“%2”有错误：%3").arg(b.Name(), b.Expression, e.Message()));
            }
          } else {
            data = EvalText(b, QString());
          }
          VelRptBarcodeItems(b, data, QRectF(x0 + b.Left, b.Top, b.Width, b.Height), BarcodeFont, img.Items);
          img.Height = std::max(img.Height, b.Top + b.Height);
          break;
        }
        default: break;
      }
    }
    return img;
  }

  void RenderMemo(const TVelRptMemo& m, double x0, TBandImage& img) {
    const QString text = EvalText(m, m.DisplayFormat);
    const int font = FontOf.value(&m);
    const double h = VelRptMemoItems(m, text, Fonts[size_t(font)], font, x0, 0, img.Items);
    img.Cells.push_back({x0 + m.Left, text});
    // A memo at top 4 whose text takes 30 stretches a band designed 20 high to 34.
    img.Height = std::max(img.Height, m.Top + h);
  }

  // ---- placing ----
  void Emit(const TVelRptBand& band, TBandImage& img, double top, bool withCells) {
    TVelRptPreparedPage& page = Current();
    for (TVelRptItem& it : img.Items) {
      it.Box.translate(0, top);
      if (it.Bars) {
        // Bars sits behind a shared pointer, so the rectangles are copied before they move;
        // shifting them in place would also move any other item that shares them.
        auto moved = std::make_shared<std::vector<QRectF>>(*it.Bars);
        for (QRectF& r : *moved) r.translate(0, top);
        it.Bars = std::move(moved);
      }
      page.Items.push_back(std::move(it));
    }
    TVelRptBandInstance inst;
    inst.Band = band.Name();
    inst.Type = band.BandType;
    inst.Top = top;
    inst.Height = img.Height;
    if (withCells) inst.Cells = std::move(img.Cells);
    page.Bands.push_back(std::move(inst));
  }

  // Places a band at the current line, breaking the page where it does not
  // fit; answers the top of its (first) part.
  double Place(const TVelRptBand& band, TBandImage img) {
    PlacedSplit = false;
    // Headers print right after the page starts and have to stay on it, so they are placed without
    // asking whether they fit.
    if (InPageFrame) {
      const double top = Y;
      Emit(band, img, Y, true);
      Y += img.Height;
      return top;
    }
    bool first = true;
    double firstTop = Y;
    for (;;) {
      const double avail = Bottom() - Y;
      if (img.Height <= avail + Epsilon) {
        if (first) firstTop = Y;
        // The cells go with the first part only, so a split band doesn't give its values twice.
        Emit(band, img, Y, first);
        Y += img.Height;
        return firstTop;
      }
      // Something already stands above the band, so try it whole on a fresh page. Splitting is
      // left for a band that starts at the top of the content and still doesn't fit.
      if (Y > ContentTop + Epsilon) {
        NewPage();
        continue;
      }
      // Taller than a whole page: split between lines of text.
      double cut = avail;
      // Lifts the cut above a line of text it would pass through. With 100 available and lines at
      // 80 to 95 and 95 to 110, the second crosses the cut, which moves up to 95; the first then
      // ends on it and stays whole.
      for (const TVelRptItem& it : img.Items)
        if (it.Kind == TVelRptItemKind::Text && it.Box.top() < cut && it.Box.bottom() > cut + Epsilon)
          cut = std::min(cut, it.Box.top());
      if (cut <= Epsilon) cut = avail;  // a line taller than the page
      TBandImage head, tail;
      head.Height = cut;
      tail.Height = img.Height - cut;
      head.Cells = std::move(img.Cells);
      for (TVelRptItem& it : img.Items) {
        const double top = std::min(it.Box.top(), it.Box.bottom());
        const double bottom = std::max(it.Box.top(), it.Box.bottom());
        if (bottom <= cut + Epsilon) {
          head.Items.push_back(std::move(it));
        } else if (top >= cut - Epsilon) {
          // The remainder is measured from its own top again: an item at 95 with the cut at 95
          // starts the next part at 0.
          it.Box.translate(0, -cut);
          tail.Items.push_back(std::move(it));
        } else if (it.Kind == TVelRptItemKind::Rect || it.Kind == TVelRptItemKind::Line) {
          // A frame or line across the cut is drawn in both parts, each ending or starting at the
          // cut.
          TVelRptItem lower = it;
          if (it.Kind == TVelRptItemKind::Rect) {
            it.Box.setBottom(cut);
            lower.Box.setTop(cut);
          } else {
            it.Box.setBottom(cut);  // vertical frame sides
            lower.Box.setTop(cut);
          }
          lower.Box.translate(0, -cut);
          head.Items.push_back(std::move(it));
          tail.Items.push_back(std::move(lower));
        } else {
          // Pictures, bars and text that can't be divided stay whole in the upper part.
          head.Items.push_back(std::move(it));
        }
      }
      if (first) firstTop = Y;
      Emit(band, head, Y, true);
      Y += head.Height;
      first = false;
      PlacedSplit = true;
      // The rest goes through the loop again on the next page and may be split once more.
      img = std::move(tail);
      NewPage();
    }
  }
};

TVelRptEngine::TVelRptEngine(TVelRptReport& report) : FReport(report) {}
TVelRptEngine::~TVelRptEngine() = default;

int TVelRptEngine::PageNo() const { return FRun ? FRun->PageNo : 0; }

std::shared_ptr<TVelRptPreparedPages> TVelRptEngine::Prepare() {
  // Clears an earlier request, so only a cancel made during this call, for instance from a
  // handler, ends it.
  FCancel = false;
  TRun run(*this, FReport);
  FRun = &run;
  // Clears FRun on every way out, exceptions included, because run lives on this stack frame. From
  // then on PageNo answers 0.
  struct TReset {
    TRun*& R;
    ~TReset() { R = nullptr; }
  } reset{FRun};
  try {
    // The first pass is laid out in full just for its page count, and its pages are dropped when
    // the second Run makes new ones. Handlers are called in both passes; FFinalPass tells them
    // apart.
    if (run.UsesTotalPages || FReport.DoublePass) {
      FFinalPass = false;
      FTotalPages = 0;
      run.Run();
      FTotalPages = run.Out->Count();
    }
    FFinalPass = true;
    run.Run();
    // Counted again, as the final pass may come out with another number of pages.
    FTotalPages = run.Out->Count();
  } catch (const TCancelled&) {
    FFinalPass = true;
    // A cancelled report gives no pages at all, not those finished so far.
    return nullptr;
  }
  return run.Out;
}
