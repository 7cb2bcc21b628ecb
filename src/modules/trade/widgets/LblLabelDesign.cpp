/*
 * Opens the report designer on the layout stored in the current label record and writes the edited
 * layout back to it. Execute queries the layout, lets NewLabelContent supply one when the record
 * has none, and hands the bytes to a TVelReport whose save callback is SaveReport. These steps
 * share SessionParam and the answer fields rstno, rststr and rstrs, so what one step leaves there
 * is seen by the next. The dialog only picks the name of a source label; its table name and global
 * parameters must be set before its names are loaded.
 */
#include "modules/trade/widgets/LblLabelDesign.h"

#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelReport.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace LblLabelDesignImpl {
QString LD(const char* utf8) { return QString::fromUtf8(utf8); }

// oContent of the first row of a query's answer; empty without one.
QByteArray FirstContent(const QVariant& Rows) {
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs || rs->IsEmpty() || !rs->HasField(LD("oContent"))) return {};
  return rs->BytesAt(0, rs->FieldIndex(LD("oContent")));
}
}  // namespace LblLabelDesignImpl

using namespace LblLabelDesignImpl;

// Constructor and destructor are defined here because the header only forward-declares TVelReport
// and Tcio_sys_data, and the unique_ptr members need the complete types to delete them.
TLblLabelDesign::TLblLabelDesign() = default;
TLblLabelDesign::~TLblLabelDesign() = default;

TVelActionResult TLblLabelDesign::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  cio_sys_data = std::make_unique<Tcio_sys_data>(GlobalParam.GetValue(LD("帐套信息.帐套位置")).toString());
  // The guard releases the report and then the proxy on every way out, a thrown error included.
  struct TFree {
    TLblLabelDesign& A;
    ~TFree() {
      A.FReport.reset();
      A.cio_sys_data.reset();
    }
  } release{*this};
  SessionParam.SetStr(GetCurrentRecordParamStr(FTableName));
  SessionParam.SetValue(LD("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(LD("会话信息.操作名称"), LD("标签信息"));
  if (cio_sys_data->query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return result;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return result;
  QByteArray content = FirstContent(rstrs);
  // Only a cancelled dialog stops here. An accepted blank choice returns true with empty content,
  // which reaches the report as a null QVariant.
  if (content.isEmpty() && !NewLabelContent(content)) return result;

  // The target function goes into a copy, so the designer sees its name while SaveReport still
  // sends the button's own global parameters.
  TVelParameters global(GlobalParam.Str());
  const QString target = ActionInfo().Parameters().GetValue(LD("TargetFunction")).trimmed();
  if (!target.isEmpty()) global.SetValue(LD("功能信息.功能名称"), target);
  FReport = std::make_unique<TVelReport>();
  FReport->SetGlobalParamstr(global.Str());
  FReport->SetReportContent(content.isEmpty() ? QVariant() : QVariant(content));
  FReport->OnSaveReport = [this](TVelReport* Sender) { SaveReport(Sender); };
  FReport->Design();
  return result;
}

bool TLblLabelDesign::NewLabelContent(QByteArray& Content) {
  Content.clear();
  Tfrm_lbl_label_new form;
  form.FTableName = FTableName;
  form.SetGlobalParamstr(GlobalParamstr());
  form.FormInit();
  if (VelDialogs::ExecModal(&form) != QDialog::Accepted) return false;
  // No name stands for the blank choice and also for a copy with nothing selected in the list;
  // both start from an empty layout.
  if (form.FRefLabelName.isEmpty()) return true;
  // The source name takes the place of the current record's name in the session, so the query goes
  // out with the chosen label.
  SessionParam.SetValue(LD("sLabelName"), form.FRefLabelName);
  SessionParam.SetValue(LD("会话信息.操作名称"), LD("标签信息"));
  Tcio_sys_data proxy(GlobalParam.GetValue(LD("帐套信息.帐套位置")).toString());
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 0)
    Content = FirstContent(rstrs);
  return true;
}

void TLblLabelDesign::SaveReport(TVelReport* Sender) {
  // The session is rebuilt from the current grid record, since after a copy it still holds the
  // source label's name, which must not be written into the record being edited.
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  SessionParam.SetValue(LD("oContent"), Sender->ReportContent());
  SessionParam.SetValue(LD("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(LD("会话信息.操作名称"), LD("修改"));
  Tcio_sys_data proxy(GlobalParam.GetValue(LD("帐套信息.帐套位置")).toString());
  proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
}

Tfrm_lbl_label_new::Tfrm_lbl_label_new(QWidget* parent) : QDialog(parent) {
  setWindowTitle(LD("新建标签"));
  rdoNew = new QRadioButton(LD("新建空白标签"));
  rdoNew->setObjectName(QStringLiteral("rdoNew"));
  rdoNew->setChecked(true);
  rdoCopy = new QRadioButton(LD("复制现有标签"));
  rdoCopy->setObjectName(QStringLiteral("rdoCopy"));
  cboLabelNames = new QComboBox;
  cboLabelNames->setObjectName(QStringLiteral("cboLabelNames"));
  cboLabelNames->setMaxVisibleItems(20);
  cboLabelNames->setEnabled(false);
  btn_ok = new QPushButton(LD("确定"));
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(LD("取消"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rdoNew);
  layout->addWidget(rdoCopy);
  layout->addWidget(cboLabelNames);
  layout->addLayout(buttons);
  connect(rdoNew, &QRadioButton::clicked, this, [this] { cboLabelNames->setEnabled(rdoCopy->isChecked()); });
  // Names are fetched on the first click here, so a user who wants a blank layout causes no query.
  connect(rdoCopy, &QRadioButton::clicked, this, [this] {
    LoadLabelNames();
    cboLabelNames->setEnabled(rdoCopy->isChecked());
  });
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    FRefLabelName.clear();
    if (rdoCopy->isChecked() && cboLabelNames->currentIndex() >= 0) FRefLabelName = cboLabelNames->currentText();
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_lbl_label_new::~Tfrm_lbl_label_new() = default;

void Tfrm_lbl_label_new::FormInit() {
  const QString folder = GlobalParam.GetValue(LD("运行信息.Icon目录")).toString();
  for (QPushButton* b : {btn_ok, BitBtn2}) {
    b->setToolTip(b->text());
    // Pictures are found by caption, so the OK button looks for "确定.bmp". A QIcon made from a
    // missing file need not be null, hence the extra look at its sizes.
    const QIcon icon(QDir(folder).filePath(b->text() + LD(".bmp")));
    if (!folder.isEmpty() && !icon.isNull() && !icon.availableSizes().isEmpty()) b->setIcon(icon);
  }
}

void Tfrm_lbl_label_new::LoadLabelNames() {
  if (HasLoadLabel) return;
  // Set before the query, so a failed one is not repeated and the list stays empty for the life of
  // the dialog.
  HasLoadLabel = true;
  ++NameQueries;
  SessionParam.SetValue(LD("会话信息.操作名称"), LD("查询"));
  Tcio_sys_data proxy(GlobalParam.GetValue(LD("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  // Columns of the answer carry the table name in front: for a table T the field is T_sLabelName.
  const int field = rows->FieldIndex(FTableName + LD("_sLabelName"));
  if (field < 0) return;
  for (int r = 0; r < rows->RecordCount(); ++r) cboLabelNames->addItem(rows->TextAt(r, field));
}
