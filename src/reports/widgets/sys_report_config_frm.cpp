/*
 * Edits the dataset settings of a report as a round trip from XML to controls and back.
 * SetConfigXml parses the text into FConfig and fills the controls, Accept copies the controls
 * back into FConfig, and ConfigXml writes it out. Typed values therefore reach the XML only after
 * Accept has run. VelEditReportConfig keeps that order: load, run modally, then read.
 */
#include "reports/widgets/sys_report_config_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace VelReportConfigFrm {
QString CT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace VelReportConfigFrm

using namespace VelReportConfigFrm;

Tfrm_sys_report_config::Tfrm_sys_report_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CT("报表设置"));
  auto* pages = new QTabWidget(this);
  auto* page = new QWidget(pages);
  pages->addTab(page, CT("记录集设置"));
  auto* form = new QFormLayout(page);
  const auto edit = [&](const char* caption, const char* name) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(CT(caption), e);
    return e;
  };
  edtDataSetSort = edit("记录集排序条件:", "edtDataSetSort");
  edtDataSetFilter = edit("记录集过滤条件:", "edtDataSetFilter");
  chkRequery = new QCheckBox(CT("通过查询重新获取记录集内容"), page);
  chkRequery->setObjectName(CT("chkRequery"));
  form->addRow(chkRequery);
  edtLogicName = edit("逻辑名称:", "edtLogicName");
  edtWhereStr = edit("Where条件:", "edtWhereStr");
  edtHavingStr = edit("Having条件:", "edtHavingStr");
  // The signal comes only when the tick changes, so the constructor and SetConfigXml also call
  // EnableLogicEdits themselves. Loading an unticked setting into an unticked box, for example,
  // emits nothing.
  connect(chkRequery, &QCheckBox::toggled, this, [this] { EnableLogicEdits(); });
  btnOK = new QPushButton(CT("确定"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(CT("取消"), this);
  connect(btnOK, &QPushButton::clicked, this, [this] { Accept(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(buttons);
  resize(460, 300);
  EnableLogicEdits();
}

void Tfrm_sys_report_config::SetConfigXml(const QString& Value) {
  FConfig.SetXml(Value);
  edtDataSetSort->setText(FConfig.Sort);
  edtDataSetFilter->setText(FConfig.Filter);
  chkRequery->setChecked(FConfig.Requery);
  edtLogicName->setText(FConfig.LogicName);
  edtWhereStr->setText(FConfig.WhereStr);
  edtHavingStr->setText(FConfig.HavingStr);
  EnableLogicEdits();
}

// Disabling an edit keeps its text, so ticking the box again brings the earlier conditions back.
void Tfrm_sys_report_config::EnableLogicEdits() {
  for (QLineEdit* e : {edtLogicName, edtWhereStr, edtHavingStr}) e->setEnabled(chkRequery->isChecked());
}

// Takes over the logic name and both conditions even while the box is unticked, so switching the
// query off does not lose them. Nothing is checked here; the texts are stored as typed.
void Tfrm_sys_report_config::Accept() {
  FConfig.Sort = edtDataSetSort->text();
  FConfig.Filter = edtDataSetFilter->text();
  FConfig.Requery = chkRequery->isChecked();
  FConfig.LogicName = edtLogicName->text();
  FConfig.WhereStr = edtWhereStr->text();
  FConfig.HavingStr = edtHavingStr->text();
  SetModalResult(mrOk);
}

bool VelEditReportConfig(QString& Xml) {
  Tfrm_sys_report_config window;
  window.SetConfigXml(Xml);
  // Leaving here on any result but mrOk keeps the caller's Xml as it was.
  if (window.ShowModal() != mrOk) return false;
  Xml = window.ConfigXml();
  return true;
}
