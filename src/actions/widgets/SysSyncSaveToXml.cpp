/*
 * Exports the grid's rows to an XML text file chosen by the user. Execute asks for the name, then
 * builds the document row by row inside the progress window and saves it once at the end.
 * BuildDocument makes the same structure without dialog or progress, and both leave the content of
 * a row to AddRow.
 */
#include "actions/widgets/SysSyncSaveToXml.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

namespace SysSyncSaveToXmlImpl {
QString SyncText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace SysSyncSaveToXmlImpl

using namespace SysSyncSaveToXmlImpl;

bool TSysSyncSaveToXml::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : TVelRecordsetPtr();
  return rows && rows->RecordCount() > 0;
}

QString TSysSyncSaveToXml::ProposedFileName() const {
  // The time is written with hyphens because a colon is not allowed in Windows file names; hh
  // without an AM/PM mark counts 24 hours, so names of one function sort by time.
  return VelSafeFileName(GlobalParam.GetValue(SyncText("产品信息.产品名称")).toString() + SyncText("-") +
                         GlobalParam.GetValue(SyncText("功能信息.功能名称")).toString() + SyncText("-") +
                         VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + SyncText(".txt"));
}

// Dereferences the grid and its recordset unchecked: callers must have found at least one row
// first, as both loops here do.
void TSysSyncSaveToXml::AddRow(QDomDocument& Doc, QDomElement& Root, int Row) const {
  QDomElement sync = Doc.createElement(SyncText("sync"));
  Root.appendChild(sync);
  const TVelDataInfo* data = FunctionSchema() ? FunctionSchema()->Datas().Default() : nullptr;
  // The "sync" element is already appended, so a function without a default data object still
  // yields one empty element per row.
  if (!data) return;
  const TVelRecordset& rows = *DBGrid()->GridDataSet();
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    if (e->InteractiveMeans() != imInteractive && e->InteractiveMeans() != imInput) continue;
    // An element the grid's rows lack is written empty.
    AddTextChildNode(sync, e->FieldName(), VelCellText(rows, Row, e->FullName()));
  }
}

QDomDocument TSysSyncSaveToXml::BuildDocument(int Count) const {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(SyncText("syncs"));
  doc.appendChild(root);
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : TVelRecordsetPtr();
  // With 10 rows, Count 3 gives 3, Count 50 gives 10 and -1 gives 10; without a recordset only the
  // root is made.
  const int n = rows ? (Count < 0 ? rows->RecordCount() : std::min(Count, rows->RecordCount())) : 0;
  for (int r = 0; r < n; ++r) AddRow(doc, root, r);
  return doc;
}

TVelActionResult TSysSyncSaveToXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(SyncText("外部程序未传递Grid"));
  QString file = VelFileDialogs::SaveFileName(nullptr, SyncText("导出"), SyncText("Xml文件(*.txt)|*.txt"), ProposedFileName());
  if (file.isEmpty()) return result;
  // "a.xml" becomes "a.xml.txt", while "A.TXT" stays as it is.
  if (!file.endsWith(SyncText(".txt"), Qt::CaseInsensitive)) file += SyncText(".txt");
  FXmlFileName = file;
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  const int count = rows ? rows->RecordCount() : 0;
  ExecuteWithProgress(SyncText("导出..."), count, [&](TVelProgressIndicator* progress, QObject*) {
    QDomDocument doc = CreateXmlDocument();
    QDomElement root = doc.createElement(SyncText("syncs"));
    doc.appendChild(root);
    for (int r = 0; r < count; ++r) {
      progress->SetText(SyncText("正在导出 (%1 / %2)").arg(r + 1).arg(count));
      // Checked before the row is added, so a cancel seen at index 4 leaves exactly rows 0 to 3 in
      // the document.
      if (progress->Abort()) break;
      AddRow(doc, root, r);
      progress->StepIt();
    }
    // The rows written so far are kept, also after a cancel.
    VelSaveXmlFile(doc, FXmlFileName);
  });
  return result;
}
