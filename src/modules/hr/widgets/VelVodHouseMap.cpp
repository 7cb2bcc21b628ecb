/*
 * Draws houses as coloured tiles, grouped into one panel per area with a grid row per floor.
 * FormInit prepares the schema, derives the column names from its table and starts the query;
 * QueryHouses passes the rows to ShowHouses, which checks the columns, lists the areas in the
 * combo box and has BuildSections draw them. Choosing an area later redraws from the rows kept in
 * ResultDataSet without another query. BuildSections reads the areas from the combo box, so the
 * box must be filled before it runs.
 */
#include "modules/hr/widgets/VelVodHouseMap.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelColorLegend.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString HT(const char* utf8) { return QString::fromUtf8(utf8); }

// Floors sort by their number when they start with one ("10层" above "9层").
bool FloorBelow(const QString& a, const QString& b) {
  // Reads the leading digits only: "10层" gives 10. Without any, or with a number too large for an
  // int, ok becomes false and the floors are compared as text.
  const auto number = [](const QString& f, bool& ok) {
    QString digits;
    for (const QChar ch : f) {
      if (!ch.isDigit()) break;
      digits += ch;
    }
    return digits.toInt(&ok);
  };
  bool okA = false, okB = false;
  const int na = number(a, okA), nb = number(b, okB);
  // Equal numbers fall through to the text comparison, which keeps "9A" and "9B" apart and in a
  // fixed order.
  if (okA && okB && na != nb) return na < nb;
  return a < b;
}

}  // namespace

TfrmVODHouseMap::TfrmVODHouseMap(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frmVODHouseMap"));
  setWindowTitle(HT("示意图"));
  resize(900, 560);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  lblSections = new QLabel(this);
  lblSections->setObjectName(QStringLiteral("lblSections"));
  lblSections->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cboSections = new QComboBox(this);
  cboSections->setObjectName(QStringLiteral("cboSections"));
  edtFocus = new QLineEdit(this);
  edtFocus->setObjectName(QStringLiteral("edtFocus"));
  edtFocus->setFixedWidth(1);
  btn_exit = new QPushButton(HT("关闭"), this);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(HT("按ESC关闭"));
  bar->addWidget(lblSections);
  bar->addWidget(cboSections);
  bar->addWidget(edtFocus);
  bar->addStretch(1);
  bar->addWidget(btn_exit);
  outer->addLayout(bar);
  sbHost = new QScrollArea(this);
  sbHost->setObjectName(QStringLiteral("sbHost"));
  sbHost->setWidgetResizable(true);
  // The host widget carries the row of area panels. The scroll area takes ownership of it, and
  // BuildSections adds and removes the panels inside.
  FHost = new QWidget;
  new QHBoxLayout(FHost);
  FHost->layout()->setAlignment(Qt::AlignLeft);
  sbHost->setWidget(FHost);
  outer->addWidget(sbHost, 1);
  pnlLegend = new QWidget(this);
  pnlLegend->setObjectName(QStringLiteral("pnlLegend"));
  pnlLegend->setFixedHeight(36);
  outer->addWidget(pnlLegend);
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });
  // activated is sent for a choice by the user and not for changes made in code, so refilling the
  // box in ShowHouses doesn't trigger a redraw. Entry 0 is "(全部)" and is passed on as an empty
  // name, meaning all areas.
  connect(cboSections, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    BuildSections(index <= 0 ? QString() : cboSections->itemText(index));
  });
}

TfrmVODHouseMap::~TfrmVODHouseMap() = default;

bool TfrmVODHouseMap::FormInit() {
  if (!TVelForm::FormInit()) return false;
  FunctionSchema = std::make_unique<TVelFunctionSchema>();
  FunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FunctionSchema->Initialize();
  // The schema's global values replace the form's own before the table name is read from them; the
  // three column names below all build on that name.
  SetGlobalParamstr(FunctionSchema->GlobalParamstr());
  FTable = TVelParameters(GlobalParamstr()).GetValue(QStringLiteral("数据信息.表名")).toString();
  SectionBy = FTable + QStringLiteral("_sArea");
  XAxisBy = FTable + QStringLiteral("_sHouseCode");
  YAxisBy = FTable + QStringLiteral("_sFloor");
  if (FunctionSchema->Datas().Count() > 0) {
    const TVelDataInfo* data = FunctionSchema->Datas().Default();
    // The label beside the combo box takes the caption of the area column from the schema and
    // stays empty when no element has that name.
    for (int i = 0; i < data->ElementCount(); ++i)
      if (data->Element(i)->FullName().compare(SectionBy, Qt::CaseInsensitive) == 0) lblSections->setText(data->Element(i)->Caption());
  }
  Legend = std::make_unique<TVelColorLegend>(pnlLegend);
  Legend->Add(HT("启用"), EnabledColor());
  Legend->Add(HT("禁用"), DisabledColor());
  // The outcome isn't passed on: FormInit still returns true when the query fails or columns are
  // missing.
  QueryHouses();
  return true;
}

bool TfrmVODHouseMap::QueryHouses() {
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), HT("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(GlobalParamstr())));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return false;
  return ShowHouses(VarToRecordset(rstrs));
}

// Can be called with rows from any source. Missing rows are replaced by an empty recordset, so the
// code below needs no null check.
bool TfrmVODHouseMap::ShowHouses(const TVelRecordsetPtr& Rows) {
  ResultDataSet = Rows ? Rows : TVelRecordset::Create();
  if (SectionBy.isEmpty()) {
    // Rows handed in before FormInit: named by the plain table "vod_house".
    FTable = QStringLiteral("vod_house");
    SectionBy = FTable + QStringLiteral("_sArea");
    XAxisBy = FTable + QStringLiteral("_sHouseCode");
    YAxisBy = FTable + QStringLiteral("_sFloor");
  }
  // This must come before the box and the panels are touched: when a column is missing, the
  // earlier drawing stays as it was.
  if (!CheckFields()) return false;
  QStringList sections;
  for (ResultDataSet->First(); !ResultDataSet->Eof(); ResultDataSet->Next()) {
    const QString s = ResultDataSet->AsString(SectionBy);
    // Areas are listed once each, in the order in which the rows first mention them.
    if (!sections.contains(s)) sections << s;
  }
  cboSections->clear();
  cboSections->addItem(HT("(全部)"));
  cboSections->addItems(sections);
  // No entry is shown as chosen at first, although the call below draws all areas.
  cboSections->setCurrentIndex(-1);
  BuildSections(QString());
  return true;
}

// Collects all missing columns before reporting, so the user sees them in one message.
bool TfrmVODHouseMap::CheckFields() {
  QStringList missing;
  for (const QString& f : {SectionBy, XAxisBy, YAxisBy})
    if (!ResultDataSet || !ResultDataSet->HasField(f)) missing << f;
  if (missing.isEmpty()) return true;
  VelDialogs::ShowInfo(HT("缺少以下字段：\r\n") + missing.join(QStringLiteral("\r\n")));
  return false;
}

void TfrmVODHouseMap::BuildSections(const QString& Section) {
  if (edtFocus->isVisible()) edtFocus->setFocus();
  // Deleting a panel also deletes its labels and takes it out of the host's layout. The list has
  // to be cleared with it, or the next rebuild would delete the same pointers again.
  qDeleteAll(FSectionPanels);
  FSectionPanels.clear();
  QStringList sections;
  if (!Section.isEmpty()) sections << Section;
  else
    for (int i = 1; i < cboSections->count(); ++i) sections << cboSections->itemText(i);
  const QString status = FTable + QStringLiteral("_sStatus"), tenant = FTable + QStringLiteral("_sTenant");
  for (const QString& section : sections) {
    auto* panel = new QWidget(FHost);
    panel->setObjectName(section);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 0, 8, 0);
    auto* body = new QWidget(panel);
    body->setObjectName(QStringLiteral("pnlHouses"));
    auto* grid = new QGridLayout(body);
    grid->setSpacing(4);
    // The houses of the area by floor, each floor's in code order.
    QMap<QString, QStringList> floors;
    QHash<QString, QPair<QString, QString>> facts;  // code → status, tenant
    for (ResultDataSet->First(); !ResultDataSet->Eof(); ResultDataSet->Next()) {
      // The rows are scanned once per area and those of other areas passed over, so the rows
      // needn't arrive sorted by area.
      if (ResultDataSet->AsString(SectionBy) != section) continue;
      const QString code = ResultDataSet->AsString(XAxisBy);
      floors[ResultDataSet->AsString(YAxisBy)] << code;
      // The status and tenant columns are optional, unlike the three CheckFields asks for; without
      // them the values are empty.
      facts.insert(code, {ResultDataSet->HasField(status) ? ResultDataSet->AsString(status) : QString(),
                          ResultDataSet->HasField(tenant) ? ResultDataSet->AsString(tenant) : QString()});
    }
    QStringList floorNames = floors.keys();
    // The arguments are swapped to sort downwards, putting the highest floor in the top row as in
    // a building: 1层, 9层 and 10层 appear as 10层, 9层, 1层.
    std::sort(floorNames.begin(), floorNames.end(), [](const QString& a, const QString& b) { return FloorBelow(b, a); });
    for (int row = 0; row < floorNames.size(); ++row) {
      QStringList codes = floors.value(floorNames[row]);
      // Codes are compared as text, so "A-10" stands before "A-2".
      std::sort(codes.begin(), codes.end());
      auto* floorLabel = new QLabel(floorNames[row], body);
      grid->addWidget(floorLabel, row, 0);
      for (int col = 0; col < codes.size(); ++col) {
        const auto [state, who] = facts.value(codes[col]);
        auto* tile = new QLabel(codes[col], body);
        tile->setObjectName(codes[col]);
        tile->setAlignment(Qt::AlignCenter);
        tile->setFixedSize(64, 40);
        // Only the exact status 禁用 gets the disabled colour; any other value, including an empty
        // one, is drawn as enabled.
        const QColor colour = state == HT("禁用") ? DisabledColor() : EnabledColor();
        // The number in white on the tile's colour, whatever the palette.
        tile->setAutoFillBackground(true);
        QPalette face = tile->palette();
        face.setColor(QPalette::Window, colour);
        face.setColor(QPalette::WindowText, Qt::white);
        tile->setPalette(face);
        tile->setProperty("tileColor", colour);
        tile->setToolTip(who.isEmpty() ? codes[col] : codes[col] + QLatin1Char('\n') + who);
        // Column 0 holds the floor label, so the houses start at column 1.
        grid->addWidget(tile, row, col + 1);
      }
    }
    column->addWidget(body, 1, Qt::AlignTop);
    auto* caption = new QLabel(section, panel);
    caption->setObjectName(QStringLiteral("pnlCaption"));
    caption->setFixedHeight(25);
    caption->setAlignment(Qt::AlignCenter);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    column->addWidget(caption);
    FHost->layout()->addWidget(panel);
    // Remembered so that the next call can remove this panel before drawing again.
    FSectionPanels << panel;
  }
}
