/*
 * Builds the parts the checking windows share: the toolbar, the result area and the filter bar
 * with its four boxes. The bar keeps no state beyond its widgets: Filter reads the ticks, and
 * Colour reads the palettes of the shapes, so legend and row colours cannot differ. A click on a
 * box or its panel ends in Changed, which filters nothing by itself; the window has to answer it
 * with Apply.
 */
#include "devtools/widgets/VelResultFilterBar.h"

#include "core/VelSqlUtils.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/sys_message_frm.h"

#include <QDateTime>

#include <QCheckBox>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace VelResultFilterBarImpl {

QString RFB(const char* utf8) { return QString::fromUtf8(utf8); }

// One panel of the bar: its shape and its box; a click anywhere on the
// panel toggles the box.
class TPanel : public QWidget {
public:
  TPanel(QWidget* Parent, const char* Name) : QWidget(Parent) { setObjectName(RFB(Name)); }
  QCheckBox* Box = nullptr;

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    // click() makes the box emit clicked, so a click beside the box leads to Changed just like one
    // on it; setChecked would not emit clicked.
    if (Box && Event->button() == Qt::LeftButton) Box->click();
  }
};

}  // namespace VelResultFilterBarImpl

TVelResultFilterBar::TVelResultFilterBar(QWidget* Parent, const QString& PassedCaption) : QWidget(Parent) {
  using VelResultFilterBarImpl::RFB;
  setObjectName(RFB("Panel2"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  // Builds one panel, hands its shape back through shapeOut and returns the box, so each call
  // below fills two members of the bar.
  auto add = [&](const char* panel, const char* box, const char* shape, const QString& caption, QColor colour, QLabel*& shapeOut) {
    auto* p = new VelResultFilterBarImpl::TPanel(this, panel);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    shapeOut = new QLabel(p);
    shapeOut->setObjectName(RFB(shape));
    shapeOut->setFixedSize(16, 12);
    shapeOut->setAutoFillBackground(true);
    QPalette pal = shapeOut->palette();
    pal.setColor(QPalette::Window, colour);
    shapeOut->setPalette(pal);
    auto* check = new QCheckBox(RFB("       ") + caption, p);
    check->setObjectName(RFB(box));
    check->setChecked(true);
    p->Box = check;
    l->addWidget(shapeOut);
    l->addWidget(check);
    layout->addWidget(p);
    // Tied to clicked and not to toggled: ticks set by code do not raise Changed, so such code
    // must call Apply itself.
    connect(check, &QCheckBox::clicked, this, [this] { Q_EMIT Changed(); });
    return check;
  };
  chkShowPassed = add("pnlPassed", "chkShowPassed", "spPassed", PassedCaption, QColor(0xCC, 0xFF, 0xCC), spPassed);
  chkShowError = add("pnlError", "chkShowError", "spError", RFB("显示测试失败的项目"), QColor(0xFF, 0xB0, 0xB0), spError);
  chkShowWarning = add("pnlWarning", "chkShowWarning", "spWarning", RFB("显示有测试警告的项目"), QColor(0xFF, 0xE8, 0x99), spWarning);
  chkShowHint = add("pnlHint", "chkShowHint", "spHint", RFB("显示有测试提示的项目"), QColor(0xCC, 0xE5, 0xFF), spHint);
  layout->addStretch(1);
}

QString TVelResultFilterBar::Filter(const QString& Field, const QStringList& Names) const {
  // The boxes stand in the order passed, error, warning, hint.
  const std::array<int, 4> results{3, 0, 1, 2};
  QStringList terms;
  const auto boxes = Boxes();
  for (int i = 0; i < int(boxes.size()); ++i)
    if (boxes[size_t(i)]->isChecked() && results[size_t(i)] < Names.size())
      terms << Field + QStringLiteral(" = ") + VelSqlLiteral(Names.at(results[size_t(i)]));
  // Four terms would let every named result through, so no filter is given. No terms join to an
  // empty string as well, which is why unticking everything also shows all rows.
  return terms.size() == int(boxes.size()) ? QString() : terms.join(QStringLiteral(" OR "));
}

void TVelResultFilterBar::Apply(TVelDBGridEh* Grid, const QString& Field, const QStringList& Names) const {
  if (!Grid) return;
  const QString filter = Filter(Field, Names);
  Grid->Set_Filter(filter);
  // An empty text switches filtering off, so the rows hidden by an earlier choice come back.
  Grid->Set_Filtered(!filter.isEmpty());
}

QColor TVelResultFilterBar::Colour(int Result) const {
  const std::array<QLabel*, 4> shapes{spError, spWarning, spHint, spPassed};
  // A number outside 0 to 3 falls back to the passed colour: -1 and 7 both read index 3.
  return shapes.at(size_t(Result < 0 || Result > 3 ? 3 : Result))->palette().color(QPalette::Window);
}

// Chains onto the style hook Grid already has: that one runs first, then the background is
// overwritten here. The hook holds this and Grid as plain pointers, so the bar must live as long
// as the grid draws its rows.
void TVelResultFilterBar::ColourRows(TVelDBGridEh* Grid, const QString& Field, std::function<int(const QString&)> FromName) const {
  auto own = Grid->CellStyleHook();
  Grid->SetCellStyleHook([this, Grid, Field, FromName, own](int Row, int Column, TVelCellStyle& Style) {
    if (own) own(Row, Column, Style);
    const TVelRecordsetPtr& rs = Grid->DataSet();
    const int field = rs ? rs->FieldIndex(Field) : -1;
    // Without a record set, the field or a matching record, the cell keeps the style it has so
    // far.
    if (field < 0 || Row < 0 || Row >= rs->RecordCount()) return;
    Style.Background = Colour(FromName(rs->TextAt(Row, field)));
  });
}

void TVelResultFilterBar::ExportRows(TVelDBGridEh* Grid, const QString& Prefix) {
  // The time is written with dashes because Windows file names cannot hold colons.
  const QString name = Prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".xlsx");
  if (Grid->ExportToExcel(name)) VelDialogs::ShowInfo(QString::fromUtf8("数据保存完毕"));
}

TVelCheckToolbar VelAddCheckToolbar(QWidget* Window, QBoxLayout* Layout) {
  TVelFlatButtonRow tools(Window, Layout);
  // Braces evaluate their entries from left to right, so the buttons are added in the order of the
  // struct's members; reordering either one alone would mix them up.
  TVelCheckToolbar t{tools.Add("btn_start", "开始"), tools.Add("btn_stop", "停止"), tools.Add("btn_export", "保存"), tools.Add("btn_exit", "关闭")};
  t.Exit->setToolTip(QString::fromUtf8("关闭本操作画面"));
  tools.Finish();
  t.Stop->setEnabled(false);
  QObject::connect(t.Exit, &QPushButton::clicked, Window, [Window] { Window->close(); });
  return t;
}

// Only the grid host gets a stretch factor, so it takes the spare height. It is an empty widget
// with a margin-free layout, into which the caller puts the actual grid. While hidden, the
// progress panel takes no room in the layout.
TVelResultArea VelAddResultArea(QWidget* Parent, QBoxLayout* Layout, const QString& PassedCaption) {
  using VelResultFilterBarImpl::RFB;
  TVelResultArea a{};
  a.Grid = new QWidget(Parent);
  a.Grid->setObjectName(RFB("grd_sys_result"));
  (new QVBoxLayout(a.Grid))->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(a.Grid, 1);
  a.Progress = new QFrame(Parent);
  a.Progress->setObjectName(RFB("pnl_progress"));
  auto* progress = new QVBoxLayout(a.Progress);
  a.Message = new QLabel(a.Progress);
  a.Message->setObjectName(RFB("lbl_message"));
  a.Bar = new QProgressBar(a.Progress);
  a.Bar->setObjectName(RFB("ProgressBar1"));
  progress->addWidget(a.Message);
  progress->addWidget(a.Bar);
  a.Progress->hide();
  Layout->addWidget(a.Progress);
  a.Filter = new TVelResultFilterBar(Parent, PassedCaption);
  Layout->addWidget(a.Filter);
  return a;
}
