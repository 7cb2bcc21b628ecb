/*
 * Shows two parameter sets on two tabs and saves them as one text file. The lists and the file
 * both take their values from VelParamViewValue, so they are masked alike. The lists are filled
 * once, on construction, while the file's text is built from the sets at the moment of saving.
 */
#include "runtime/widgets/sys_param_view_frm.h"

#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Masks in two steps. A name containing one of the words, in any case, hides the whole value:
// "UserPwd" gives "******". Otherwise only the password items inside the value are hidden:
// "Server=a;Password=x;Db=b" becomes "Server=a;Password=******;Db=b".
QString VelParamViewValue(const QString& Name, const QVariant& Value) {
  static const QRegularExpression secretName(QStringLiteral("密码|口令|令牌|password|pwd|token"),
                                             QRegularExpression::CaseInsensitiveOption);
  if (secretName.match(Name).hasMatch()) return QStringLiteral("******");
  QString text = Value.toString();
  // Group 1 holds the separator, the item name and "=", and is put back by \1; [^;]* takes the
  // item's value up to the next semicolon, so the items after it survive.
  static const QRegularExpression passwordItem(QStringLiteral("((?:^|;)\\s*(?:password|pwd)\\s*=)[^;]*"),
                                               QRegularExpression::CaseInsensitiveOption);
  text.replace(passwordItem, QStringLiteral("\\1******"));
  return text;
}

static void AddLines(QString& Text, const TVelParameters& Params) {
  const int count = Params.Count();
  for (int i = 0; i < count; ++i)
    Text += Params.GetName(i) + QStringLiteral(" = ") + VelParamViewValue(Params.GetName(i), Params.GetValueAt(i)) + QLatin1Char('\n');
}

// An empty set still gets its heading, with no lines below it.
QString VelParamViewText(const TVelParameters& GlobalParams, const TVelParameters& SessionParams) {
  QString text = QStringLiteral("==========以下为GlobalParam中的内容==========\n\n");
  AddLines(text, GlobalParams);
  text += QStringLiteral("\n\n==========以下为SessionParam中的内容==========\n\n");
  AddLines(text, SessionParams);
  return text;
}

// Parent owns the list and the list owns its rows, so nothing here needs deleting. The rows are
// copies of the values as text and do not follow later changes.
static QTreeWidget* ParamList(const TVelParameters& Params, QWidget* Parent) {
  auto* list = new QTreeWidget(Parent);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("参数名称"), QStringLiteral("参数值")});
  list->setColumnWidth(0, 150);
  list->setAlternatingRowColors(true);
  const int count = Params.Count();
  for (int i = 0; i < count; ++i)
    new QTreeWidgetItem(list, {Params.GetName(i), VelParamViewValue(Params.GetName(i), Params.GetValueAt(i))});
  return list;
}

// The dialog keeps references, not copies: both sets must outlive it, because btn_execClick reads
// them again.
Tfrm_sys_param_view::Tfrm_sys_param_view(const TVelParameters& GlobalParams, const TVelParameters& SessionParams,
                                         QWidget* parent)
    : QDialog(parent), FGlobalParams(GlobalParams), FSessionParams(SessionParams) {
  setWindowTitle(QStringLiteral("参数查看"));
  resize(754, 440);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  lv_GlobalParam = ParamList(GlobalParams, PageControl1);
  lv_SessionParam = ParamList(SessionParams, PageControl1);
  PageControl1->addTab(lv_GlobalParam, QStringLiteral("GlobalParam"));
  PageControl1->addTab(lv_SessionParam, QStringLiteral("SessionParam"));
  layout->addWidget(PageControl1, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btn_exec = new QPushButton(QStringLiteral("保存"), this);
  btn_cancel = new QPushButton(QStringLiteral("关闭"), this);
  // Enter closes the window rather than starting a save.
  btn_cancel->setDefault(true);
  row->addWidget(btn_exec);
  row->addWidget(btn_cancel);
  layout->addLayout(row);
  connect(btn_exec, &QPushButton::clicked, this, [this]() { btn_execClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty name means no file was chosen, and nothing happens. An existing file is emptied on
// opening. The write is tried only after a successful open, and its negative result marks a
// failure, so one warning with the file's error text serves both cases.
void Tfrm_sys_param_view::btn_execClick() {
  const QString name = VelFileDialogs::SaveFileName(this, QStringLiteral("保存"), QStringLiteral("文本文件|*.txt"));
  if (name.isEmpty()) return;
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(AnsiEncode(VelParamViewText(FGlobalParams, FSessionParams))) < 0) {
    VelDialogs::ShowWarning(QStringLiteral("无法写入文件“%1”：%2").arg(name, file.errorString()));
    return;
  }
  file.close();
  VelDialogs::MessageBox(QStringLiteral("保存完毕"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

// The modal call returns before the view is destroyed, so the caller's sets need to live only as
// long as this call. "关闭" rejects the dialog and so gives 2; saving leaves it open.
int ShowParamView(const TVelParameters& GlobalParams, const TVelParameters& SessionParams) {
  Tfrm_sys_param_view view(GlobalParams, SessionParams);
  return VelDialogs::ExecModal(&view) == mrOk ? 1 : 2;
}
