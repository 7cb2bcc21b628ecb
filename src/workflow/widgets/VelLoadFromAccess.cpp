/*
 * Reads one table of a database file into the loader window's grid and stores the rows one at a
 * time through the business service. Execute wires the window's two callbacks. The open callback
 * leads through OpenDatabase to ReadDatabaseFile, which opens a copy of the file, settles on a
 * table, matches its columns to the grid's captions and hands the grid a new recordset. The load
 * callback then passes each row's values to LoadThroughService. TableName has to be set before the
 * window is shown, because storing a row depends on it.
 */
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelTableSchema.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelMdbStaging.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "workflow/widgets/VelLoadFromExcel.h"

#include <QFile>
#include <QTemporaryDir>

namespace VelLoadFromAccessImpl {

QString AcText(const char* utf8) { return QString::fromUtf8(utf8); }

// A name of the file's own catalogue as an SQL identifier.
QString Quoted(const QString& Name) { return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// An unreadable file gives empty bytes, so the signature test in ReadDatabaseFile refuses it like
// any file of a foreign format.
QByteArray FileHead(const QString& FileName, qint64 Size) {
  QFile f(FileName);
  return f.open(QIODevice::ReadOnly) ? f.read(Size) : QByteArray();
}

}  // namespace VelLoadFromAccessImpl

using namespace VelLoadFromAccessImpl;

bool TVelLoadFromAccess::IsJetFile(const QString& FileName) { return TVelMdbStaging::IsJetFile(FileName); }

TVelActionResult TVelLoadFromAccess::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(AcText("外部程序未传递Grid"));
  TableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TVelLoaderRun run(frm_sys_data_loader);
  Tfrm_sys_data_loader& loader = run.Loader();
  loader.SetGlobalParamstr(GlobalParamstr());
  loader.SetFunctionSchema(FunctionSchema());
  // Both callbacks are set before FormInit and ShowModal and capture this object, which outlives
  // the modal window.
  loader.SetOnOpen([this](QObject*, TVELDBGrids* grid) { OpenDatabase(grid); });
  loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
  loader.FormInit();
  loader.ShowModal();
  return result;
}

void TVelLoadFromAccess::OpenDatabase(TVELDBGrids* Grid) {
  const QString file = VelFileDialogs::OpenFileName(nullptr, AcText("请选择需要装入的Access数据库"), AcText("Access数据库|*.mdb"));
  // A cancelled dialog gives an empty name and leaves the grid as it was.
  if (!file.isEmpty()) ReadDatabaseFile(file, Grid);
}

// Table may name the table in advance; left empty, it is settled below. The grid is touched only
// by Set_RecordSet at the end, so an early return or an exception keeps its former rows.
void TVelLoadFromAccess::ReadDatabaseFile(const QString& FileName, TVELDBGrids* Grid, QString Table) {
  // A legacy Jet file is read through its staged copy, anything else must be
  // one of our own SQLite files, read through a private copy: the user's
  // file is only read.
  TVelMdbStaging staging;
  QTemporaryDir dir;
  // Declared after staging and dir, so it is destroyed first: the connection closes before the
  // temporary files under it are removed.
  std::unique_ptr<TVelConnection> db;
  if (IsJetFile(FileName)) {
    const auto progress = [this](qint64 done, qint64 total) {
      // The window exists only during a run; the null tests let the file be read without one.
      if (frm_sys_data_loader) frm_sys_data_loader->SetStateString(AcText("正在读取 Access 数据库 (%1 / %2)").arg(done).arg(total));
    };
    staging.Stage(FileName, progress);
    db = staging.Open();
  } else {
    if (!FileHead(FileName, 16).startsWith("SQLite format 3")) throw EVelError(AcText("“%1”不是可以读取的数据库文件。").arg(FileName));
    const QString copy = dir.filePath(QStringLiteral("source.db"));
    if (!dir.isValid() || !QFile::copy(FileName, copy)) throw EVelError(AcText("无法读取文件“%1”。").arg(FileName));
    // The copy takes over the source's permissions, so a read-only source would otherwise leave a
    // copy that cannot be opened for writing.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + copy);
  }
  QStringList tables;
  // The underscore is a wildcard in LIKE, hence the escape: sqlite_sequence is left out, while a
  // user table called sqlite1data is still listed.
  const TVelRecordsetPtr list =
      db->QueryNative(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                     "AND name <> 'vel_mdb_source' ORDER BY name"));
  for (int r = 0; r < list->RecordCount(); ++r) tables << list->TextAt(r, 0);
  if (tables.isEmpty()) throw EVelError(AcText("未在指定的数据库中发现表"));
  // A single table is taken without asking.
  if (Table.isEmpty() && tables.size() == 1) Table = tables.first();
  if (Table.isEmpty() && SelectLoadTable(GlobalParamstr(), tables, Table) != mrOk) return;
  // Guards a name given by the caller, before it goes into the SQL below. The comparison is
  // case-sensitive.
  if (!tables.contains(Table)) throw EVelError(AcText("未在指定的数据库中发现表 %1").arg(Table));
  if (frm_sys_data_loader) frm_sys_data_loader->SetStateString(AcText("正在比较列信息"));
  // The condition matches no row; the query is run for its field names alone.
  const QStringList fields = db->QueryNative(QStringLiteral("SELECT * FROM ") + Quoted(Table) + QStringLiteral(" WHERE 1 = 0"))->FieldNames();
  QStringList select, missing, targets, sources;
  for (const TVelGridColumn& c : std::as_const(Grid->Columns())) {
    // System fields are recognised by the part after the last underscore, so "order_item_code" is
    // tested as "code".
    if (c.FieldName.isEmpty() || !c.Visible || c.FieldName.compare(QStringLiteral("LoadStatus"), Qt::CaseInsensitive) == 0 ||
        c.FieldName.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0 ||
        SystemFields().IsSystemField(c.FieldName.section(QLatin1Char('_'), -1)))
      continue;
    // The file's column must bear the caption the user sees, in any letter case, not the grid's
    // field name.
    QString source;
    for (const QString& f : fields)
      if (f.compare(c.Title, Qt::CaseInsensitive) == 0) source = f;
    if (source.isEmpty()) {
      missing << c.Title;
      continue;
    }
    // select, sources and targets grow together, so index i means the same column in all three and
    // in the query's result.
    select << Quoted(source);
    sources << source;
    targets << c.FieldName;
  }
  if (!missing.isEmpty() &&
      VelDialogs::MessageBox(AcText("找不到列 ") + missing.join(QLatin1Char(',')) + AcText(" 是否继续？"), AcText("数据装入"),
                             TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  if (select.isEmpty()) return;
  if (frm_sys_data_loader) frm_sys_data_loader->SetStateString(AcText("正在读取数据"));
  const TVelRecordsetPtr source =
      db->QueryNative(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Quoted(Table));
  const TVelRecordsetPtr rows = Grid->DataSet() ? Grid->DataSet()->CloneStructure() : TVelRecordset::Create();
  for (int r = 0; r < source->RecordCount(); ++r) {
    rows->Append();
    for (int i = 0; i < targets.size(); ++i) {
      const int field = rows->FieldIndex(targets[i]);
      // A null, or a target the recordset lacks, is left unset.
      if (field < 0 || source->IsNullAt(r, i)) continue;
      try {
        rows->SetValue(field, TVelRecordset::ConvertForField(rows->FieldDef(field).DataType, source->ValueAt(r, i), targets[i]));
      } catch (const EVelError& e) {
        // Drops the half-filled row before the error is reported. The row number in the message
        // counts from 1, so r = 0 is reported as row 1.
        rows->Cancel();
        throw EVelError(AcText("表 %1 第 %2 行“%3”：%4").arg(Table).arg(r + 1).arg(sources[i], e.Message()));
      }
    }
    rows->Post();
  }
  Grid->Set_RecordSet(VarFromRecordset(rows));
  if (frm_sys_data_loader) frm_sys_data_loader->SetStateString(QString());
}

void TVelLoadFromAccess::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  // Unlike the XML import, no window values are added (false) and the stored record is not
  // appended to the function's grid.
  Success = LoadThroughService(LoadParam, false, ErrorMsg);
}
