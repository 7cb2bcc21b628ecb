/*
 * Lets the user pick a trend interval and the year, end year and month that go with it. The radio
 * buttons drive everything: checking one runs ApplyVisibility, which shows the lists that interval
 * needs, and ConfirmClick tests the same lists before accepting. The caller fills the dialog
 * through the setters, runs it modally and reads the getters after OK. An empty string stands for
 * "nothing selected" throughout.
 */
#include "statements/widgets/sys_trend_option_frm.h"

#include "base/VelClock.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

int VelTrendFirstYear() { return 2000; }
// In 2025 this gives max(2030, 2029) = 2030; from 2027 on the second value wins, for example 2032
// in 2028.
int VelTrendLastYear() { return std::max(2030, VelToday().year() + 4); }

namespace {
// The lists are not editable, so a value is either one of the added entries or missing, with index
// -1.
QComboBox* TrendPickList(QWidget* parent, const QString& name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(false);
  list->setMaxVisibleItems(20);
  return list;
}
}  // namespace

Tfrm_sys_trend_option::Tfrm_sys_trend_option(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(QStringLiteral("查询条件"));
  setFixedSize(330, 250);
  auto* box = new QGroupBox(this);
  box->setGeometry(10, 8, 310, 84);
  auto radio = [box](const QString& caption, const QString& name, int x, int y) {
    auto* r = new QRadioButton(caption, box);
    r->setObjectName(name);
    r->move(x, y);
    return r;
  };
  rb_day = radio(QStringLiteral("日趋势"), QStringLiteral("rb_day"), 12, 14);
  rb_month = radio(QStringLiteral("月趋势"), QStringLiteral("rb_month"), 110, 14);
  rb_quarter = radio(QStringLiteral("季趋势"), QStringLiteral("rb_quarter"), 208, 14);
  rb_halfyear = radio(QStringLiteral("半年趋势"), QStringLiteral("rb_halfyear"), 12, 48);
  rb_year = radio(QStringLiteral("年趋势"), QStringLiteral("rb_year"), 110, 48);
  // Checked before the signals are connected, because ApplyVisibility uses labels and lists that
  // are created further down and whose pointers are not set yet.
  rb_month->setChecked(true);
  // A change of choice toggles two buttons, one off and one on. Reacting to the one switched on
  // updates the lists once, when the new state is in place.
  for (QRadioButton* r : {rb_day, rb_month, rb_quarter, rb_halfyear, rb_year})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) ApplyVisibility();
    });

  lbl_year = new QLabel(QStringLiteral("统计年度"), this);
  lbl_year->setGeometry(20, 108, 60, 22);
  cbo_year = TrendPickList(this, QStringLiteral("cbo_year"));
  cbo_year->setGeometry(84, 108, 90, 22);
  lbl_end_year = new QLabel(QStringLiteral("～"), this);
  lbl_end_year->setGeometry(182, 108, 20, 22);
  cbo_end_year = TrendPickList(this, QStringLiteral("cbo_end_year"));
  cbo_end_year->setGeometry(204, 108, 90, 22);
  lbl_month = new QLabel(QStringLiteral("统计月份"), this);
  lbl_month->setGeometry(20, 144, 60, 22);
  cbo_month = TrendPickList(this, QStringLiteral("cbo_month"));
  cbo_month->setGeometry(84, 144, 90, 22);
  lbl_year->setBuddy(cbo_year);
  lbl_month->setBuddy(cbo_month);

  for (int y = VelTrendFirstYear(); y <= VelTrendLastYear(); ++y) {
    cbo_year->addItem(QString::number(y));
    cbo_end_year->addItem(QString::number(y));
  }
  // Months are two-digit texts, "01" to "12". SetMonth compares texts, so callers must pad in the
  // same way.
  for (int m = 1; m <= 12; ++m) cbo_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
  const QDate today = VelToday();
  SetBeginYear(QString::number(today.year()));
  cbo_end_year->setCurrentIndex(cbo_end_year->findText(QString::number(today.year())));
  SetMonth(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));

  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  btn_ok->setGeometry(150, 210, 75, 25);
  connect(btn_ok, &QPushButton::clicked, this, [this] { ConfirmClick(); });
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setGeometry(240, 210, 75, 25);
  connect(btn_cancel, &QPushButton::clicked, this, [this] { reject(); });
  // The initial check was made before the connections existed, so the lists are brought into line
  // with it here.
  ApplyVisibility();
}

Tfrm_sys_trend_option::~Tfrm_sys_trend_option() = default;

QString Tfrm_sys_trend_option::Interval() const {
  if (rb_day->isChecked()) return QStringLiteral("日");
  if (rb_quarter->isChecked()) return QStringLiteral("季");
  if (rb_halfyear->isChecked()) return QStringLiteral("半年");
  if (rb_year->isChecked()) return QStringLiteral("年");
  return QStringLiteral("月");
}

// Takes the short texts that Interval returns, such as "季", not the button captions, such as
// "季趋势".
void Tfrm_sys_trend_option::SetInterval(const QString& Value) {
  QRadioButton* target = rb_month;
  if (Value == QStringLiteral("日")) target = rb_day;
  else if (Value == QStringLiteral("季")) target = rb_quarter;
  else if (Value == QStringLiteral("半年")) target = rb_halfyear;
  else if (Value == QStringLiteral("年")) target = rb_year;
  target->setChecked(true);
  // Checking a button that is already checked emits no toggled signal, so the update is called
  // directly.
  ApplyVisibility();
}

// "日" shows year and month, "年" shows begin and end year, and the other three show the year alone.
// Hidden lists keep their selection, and their getters still return it.
void Tfrm_sys_trend_option::ApplyVisibility() {
  const bool day = rb_day->isChecked();
  const bool year = rb_year->isChecked();
  lbl_year->setVisible(true);
  cbo_year->setVisible(true);
  lbl_end_year->setVisible(year);
  cbo_end_year->setVisible(year);
  lbl_month->setVisible(day);
  cbo_month->setVisible(day);
}

// Looks up by the full caption, for example "日趋势"; the short text "日" finds nothing and gives
// null.
QRadioButton* Tfrm_sys_trend_option::IntervalButton(const QString& Caption) const {
  for (QRadioButton* r : {rb_day, rb_month, rb_quarter, rb_halfyear, rb_year})
    if (r->text() == Caption) return r;
  return nullptr;
}

QString Tfrm_sys_trend_option::BeginYear() const { return cbo_year->currentIndex() < 0 ? QString() : cbo_year->currentText(); }
// findText gives -1 for an unknown text, and index -1 clears the selection, so BeginYear then
// returns an empty string.
void Tfrm_sys_trend_option::SetBeginYear(const QString& Value) { cbo_year->setCurrentIndex(cbo_year->findText(Value)); }
QString Tfrm_sys_trend_option::EndYear() const { return cbo_end_year->currentIndex() < 0 ? QString() : cbo_end_year->currentText(); }
void Tfrm_sys_trend_option::SetEndYear(const QString& Value) {
  // Unlike the other setters, an unknown text changes nothing here. The trend window relies on
  // this when it passes its initially empty end year.
  const int i = cbo_end_year->findText(Value);
  if (i >= 0) cbo_end_year->setCurrentIndex(i);
}
QString Tfrm_sys_trend_option::Month() const { return cbo_month->currentIndex() < 0 ? QString() : cbo_month->currentText(); }
void Tfrm_sys_trend_option::SetMonth(const QString& Value) { cbo_month->setCurrentIndex(cbo_month->findText(Value)); }

// The branches exclude each other by interval, so at most one message is set. With "日" checked and
// no month selected, for instance, the first branch applies and the dialog stays open for another
// try.
void Tfrm_sys_trend_option::ConfirmClick() {
  QString message;
  if (rb_day->isChecked() && (BeginYear().isEmpty() || Month().isEmpty()))
    message = QStringLiteral("日趋势查询需要指定统计年度和统计月份。");
  else if (rb_month->isChecked() && BeginYear().isEmpty())
    message = QStringLiteral("月趋势查询需要指定统计年度。");
  else if (rb_quarter->isChecked() && BeginYear().isEmpty())
    message = QStringLiteral("季趋势查询需要指定统计年度。");
  else if (rb_halfyear->isChecked() && BeginYear().isEmpty())
    message = QStringLiteral("半年趋势查询需要指定统计年度。");
  else if (rb_year->isChecked() && (BeginYear().isEmpty() || EndYear().isEmpty()))
    message = QStringLiteral("年趋势查询需要指定统计的开始年度和结束年度。");
  if (!message.isEmpty()) {
    VelDialogs::ShowInfo(message);
    return;
  }
  accept();
}
