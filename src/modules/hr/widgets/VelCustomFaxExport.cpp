/*
 * Writes the customer rows of a grid as a CSV contact file for a fax program. Execute asks for the
 * file name, then runs Export under a progress indicator and puts the grid's record position back.
 * Export walks the grid's own recordset, building field names from Prefix and NameField, so a
 * subclass adapts the export by overriding those small methods alone. The default area code is
 * shared state that lasts for one export.
 */
#include "modules/hr/widgets/VelCustomFaxExport.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/VelReceiverList.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QString FT(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TVelActionResult TVelCustomSaveToFax::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  QString fileName;
  // Answering No to the replace question opens the file dialog again; cancelling the dialog is the
  // way out without an export.
  for (;;) {
    QFileDialog dialog;
    dialog.setWindowTitle(FT("保存"));
    dialog.setNameFilter(FT("传真联系人文件(*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The loop asks the replace question itself, so Qt's own prompt is switched off to avoid
    // asking twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (VelDialogs::ExecModal(&dialog) != mrOk || dialog.selectedFiles().isEmpty()) return result;
    fileName = dialog.selectedFiles().front();
    if (!QFileInfo::exists(fileName) ||
        VelDialogs::MessageBox(FT("文件 ") + QFileInfo(fileName).fileName() + FT(" 已经存在，是否替换？"), FT("保存"), TVelMsgIcon::Warning,
                               mbYes | mbNo) == mrYes)
      break;
  }
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return result;
  // Export moves the current record of the very recordset the grid uses, so the position is saved
  // here and restored afterwards.
  const int bookmark = rows->RecNo();
  ExecuteWithProgress(FT("保存..."), rows->RecordCount(), [&](TVelProgressIndicator* progress, QObject*) { Export(rows, fileName, progress); });
  // Skips the restore when there was no current record, for example in an empty set, where the
  // count is 0.
  if (bookmark > 0 && bookmark <= rows->RecordCount()) rows->SetRecNo(bookmark);
  return result;
}

bool TVelCustomSaveToFax::Export(const TVelRecordsetPtr& Rows, const QString& FileName, TVelProgressIndicator* Progress) {
  QFile file(FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    VelDialogs::ShowInfo(FT("无法写入文件 %1。").arg(FileName));
    return false;
  }
  // Written before Rows is checked, so a call without rows still leaves a file with its title line
  // and returns true.
  file.write(VelCsvLine(VelFaxContactColumns()));
  FDefaultAreaCode.clear();
  if (!Rows) return true;
  // With the default prefix "sFax" reads "opp_custom_sFax"; a field the grid lacks gives an empty
  // column instead of an error.
  const auto text = [&](const char* field) {
    const QString name = Prefix() + QLatin1Char('_') + QLatin1String(field);
    return Rows->HasField(name) ? Rows->AsString(name) : QString();
  };
  for (Rows->First(); !Rows->Eof(); Rows->Next()) {
    try {
      QString area, number;
      VelSplitFax(text("sFax"), area, number);
      if (area.isEmpty()) {
        // A code once entered serves all later rows. Cancelling or entering blanks leaves it
        // empty, so the next row without an area code asks again.
        if (FDefaultAreaCode.isEmpty()) {
          QString value;
          if (InputTextBox(FT("默认区号"), FT("请输入默认区号："), value, 4, false)) FDefaultAreaCode = value.trimmed();
        }
        area = FDefaultAreaCode;
      }
      const QString name = text(NameField().toLatin1().constData());
      // The order must match the columns of the title line. The name is written twice, as the
      // first and the eleventh of the thirteen values.
      const QStringList values{name,
                               QStringLiteral("86"),
                               QString::number(VelAreaCodeValue(area)),
                               number,
                               HasAccount() ? text("sAccount") : QString(),
                               QString(),
                               text("sTel"),
                               text("sEmail"),
                               text("sAddr"),
                               text("sZip"),
                               name,
                               QStringLiteral("2"),
                               QStringLiteral("0")};
      const QByteArray line = VelCsvLine(values);
      // A short write is raised as an error so that it reaches the same question as any other
      // failing row.
      if (file.write(line) != line.size()) throw EVelError(FT("无法写入文件 %1。").arg(FileName));
    } catch (const std::exception& e) {
      // Yes carries on with the next row, and the progress still steps for the failed one; any
      // other answer ends the export with false.
      if (VelDialogs::MessageBox(QString::fromLocal8Bit(e.what()) + QStringLiteral("\r") + FT("是否继续？"), FT("保存"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return false;
    }
    if (Progress) Progress->StepIt();
  }
  return true;
}

// Registers the base class too: it is concrete and exports with the default "opp_custom" fields.
void RegisterCustomFaxClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelCustomSaveToFax>();
  r.RegisterClass<Teip_custom_saveto_aofax>();
  r.RegisterClass<Topp_custom_saveto_aofax>();
  r.RegisterClass<Tsal_custom_saveto_aofax>();
}
