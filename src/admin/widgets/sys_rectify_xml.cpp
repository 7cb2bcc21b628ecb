/*
 * Writes correction methods to GB18030 XML text files, one per method, and loads such files back
 * as new records. On export the highlighted grid rows are collected, each method's items are
 * queried from the server, and both go into one text. Import runs the other way: it inserts the
 * method, sends its items with the new record's rid, and deletes the method again when an item is
 * refused. Both directions pass their values through the action's SessionParam, which is refilled
 * before the calls, so filling and calling must stay in step. The table name has to be set before
 * the row or file loops run, because field names are built from it.
 */
#include "admin/widgets/sys_rectify_xml.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/VelProgressSink.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_design.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

namespace SysRectifyXmlImpl {

QString XT(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kAttributes[] = {"sKind", "sName", "sFieldName", "sDescr", "sRemark"};
const char* const kItemFields[] = {"sItemName", "sSqlString", "sDescr", "sRemark"};

// The text is escaped, so an ampersand or angle bracket in a value cannot break the XML; Name is
// written as it stands and has to be a valid element name.
QString Element(int Depth, const QString& Name, const QString& Text) {
  return QString(Depth, QLatin1Char('\t')) + QLatin1Char('<') + Name + QLatin1Char('>') + Text.toHtmlEscaped() + QStringLiteral("</") +
         Name + QStringLiteral(">\r\n");
}

}  // namespace SysRectifyXmlImpl

using namespace SysRectifyXmlImpl;

// The header declares GB18030 while the result is still a QString, so whoever stores it has to
// encode it that way, as SaveRows does. Null Items gives an empty Items element.
QString VelRectifyXml(const TVelParameters& Attribute, const TVelRecordset* Items) {
  QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>\r\n<Rectify>\r\n\t<Attribute>\r\n");
  for (const char* name : kAttributes) x += Element(2, QString::fromLatin1(name), VarToStr(Attribute.GetValue(QString::fromLatin1(name))));
  x += QStringLiteral("\t</Attribute>\r\n\t<Items>\r\n");
  for (int r = 0; Items && r < Items->RecordCount(); ++r) {
    x += QStringLiteral("\t\t<Item>\r\n");
    for (const char* name : kItemFields) {
      const int f = Items->FieldIndex(QString::fromLatin1(name));
      // A field that the recordset lacks becomes an empty element instead of an error.
      const QString text = f < 0 ? QString() : Items->TextAt(r, f);
      // The line breaks around the statement are layout only: LoadFile trims them off again,
      // together with blanks at the statement's own ends.
      if (QLatin1String(name) == QLatin1String("sSqlString"))
        // The statement stands on lines of its own.
        x += QStringLiteral("\t\t\t<sSqlString>\r\n") + text.toHtmlEscaped() + QStringLiteral("\r\n\t\t\t</sSqlString>\r\n");
      else
        x += Element(3, QString::fromLatin1(name), text);
    }
    x += QStringLiteral("\t\t</Item>\r\n");
  }
  x += QStringLiteral("\t</Items>\r\n</Rectify>\r\n");
  return x;
}

QString VelRectifyFileName(const QString& Folder, const QString& Name) {
  // The checks and the file name use the trimmed name, so " abc " gives 数据更正-abc.txt, while "a/b"
  // raises because of its separator. The message quotes the name untrimmed.
  const QString name = Name.trimmed();
  bool plain = !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..");
  for (const QChar ch : name)
    if (ch.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(ch)) plain = false;
  if (!plain) throw EVelError(XT("更正方法名称“%1”不能用作文件名。").arg(Name));
  return QDir(Folder).filePath(XT("数据更正-") + name + QStringLiteral(".txt"));
}

// ---- export ----------------------------------------------------------------

TVelActionResult TSysRectifySaveXml::Execute(QVariant& rec) {
  // The base action's result is returned on every normal path, so closing the folder dialog or
  // having no row ends without an error.
  const TVelActionResult result = TVelBaseExport::Execute(rec);
  QString folder = FPath;
  if (!BrowseForFolder(XT("请选择保存位置"), folder)) return result;
  // Kept in the member because SaveRows builds its file names from it, and the next folder dialog
  // of this object starts there.
  FPath = folder;
  FTableName = SessionParam.GetValue(XT("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  // Bookmarks are turned into view row numbers; one that is no longer in the view gives a negative
  // number and is left out.
  QVector<int> viewRows;
  if (const TVelDBGridEh* grid = VelActionRecordGrid(*this))
    for (const TVelBookmark& mark : grid->SelectedBookmarks())
      if (const int r = rows ? rows->ViewRowOf(mark) : -1; r >= 0) viewRows << r;
  // Nothing highlighted: the current method.
  if (viewRows.isEmpty() && DBGrid() && DBGrid()->GridCurrentRow() >= 0) viewRows << DBGrid()->GridCurrentRow();
  if (viewRows.isEmpty()) return result;
  ExecuteWithProgress(XT("导出..."), int(viewRows.size()),
                      [&](TVelProgressIndicator* progress, QObject*) { SaveRows(progress, viewRows); });
  return result;
}

void TSysRectifySaveXml::SaveRows(IVelProgressSink* Progress, const QVector<int>& ViewRows) {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return;
  Tcio_sys_data proxy(Location());
  const int count = int(ViewRows.size());
  for (int i = 0; i < count; ++i) {
    const int row = ViewRows[i];
    Progress->SetText(XT("正在进行导出 (%1 / %2)").arg(i + 1).arg(count));
    // Cancelling takes effect between methods; files already written stay.
    if (Progress->Abort()) return;
    TVelParameters values;
    for (int f = 0; f < rows->FieldCount(); ++f) {
      QString name = rows->FieldDef(f).Name;
      // Takes the table prefix off: with FTableName "t", the field "t_sName" is stored as "sName".
      // VelRectifyXml and the file name below look values up by these bare names.
      if (name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive)) name = name.mid(FTableName.size() + 1);
      values.SetValue(name, rows->ValueAt(row, f));
    }
    SessionParam.SetStr(values.Str());
    // Set after the row's values so that the operation asked for is the item query, whatever the
    // row carried.
    SessionParam.SetValue(XT("会话信息.操作名称"), XT("更正明细查询"));
    // Any result but 1 ends the whole run, not just this method.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    const TVelRecordsetPtr items = VarToRecordset(rstrs);
    const QString file = VelRectifyFileName(FPath, values.GetValue(XT("sName")).toString());
    const QByteArray bytes = QStringEncoder("GB18030").encode(VelRectifyXml(values, items.get()));
    // QSaveFile replaces the target only at commit, so a failed write leaves an existing file of
    // that name as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw EVelError(XT("无法写入文件 %1：%2").arg(file, out.errorString()));
    Progress->SetPosition(i + 1);
  }
}

// ---- import ----------------------------------------------------------------

TVelActionResult TSysRectifyLoadXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  FTableName = SessionParam.GetValue(XT("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  TVelConfigurationManager* config = VelConfiguration();
  const QString key = QStringLiteral("TSysRectifyLoadXml");
  // The dialog opens in the folder of the last import, remembered in the application settings;
  // without a configuration the start folder is empty.
  const QString start = config ? config->AppSettings().GetSetting(key) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, XT("打开"), QString(), start);
  if (files.isEmpty()) return result;
  if (config) config->AppSettings().SetSetting(key, QFileInfo(files.front()).absolutePath());
  ExecuteWithProgress(XT("装入..."), int(files.size()),
                      [&](TVelProgressIndicator* indicator, QObject*) { LoadFiles(indicator, files); });
  return result;
}

void TSysRectifyLoadXml::LoadFiles(IVelProgressSink* Progress, const QStringList& Files) {
  int done = 0;
  for (const QString& file : Files) {
    Progress->SetText(XT("正在装入 ") + file);
    if (Progress->Abort()) return;
    // A failure ends the run at this file. Files loaded before it stay loaded, and the progress
    // counts only those.
    try {
      LoadFile(file);
    } catch (const EVelError& e) {
      VelDialogs::ShowWarning(e.Message());
      return;
    }
    Progress->SetPosition(++done);
  }
}

void TSysRectifyLoadXml::LoadFile(const QString& FileName) {
  const QDomDocument doc = VelLoadXmlFile(FileName);
  const QDomElement root = doc.documentElement();
  const QDomElement attribute = root.firstChildElement(QStringLiteral("Attribute"));
  // An Attribute without child elements counts as missing. This is raised before the first server
  // call, so nothing has to be undone.
  if (attribute.isNull() || attribute.firstChildElement().isNull())
    throw EVelError(XT("文件 %1 中没有更正定义（Attribute）。").arg(FileName));
  // SessionParam still holds the values of the previous file or item; without clearing they would
  // be sent along with this method.
  SessionParam.Clear();
  for (QDomElement e = attribute.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    SessionParam.SetValue(e.tagName(), e.text().trimmed());
  // Set after the file's elements, so the operation and table are the ones given here.
  SessionParam.SetValue(XT("会话信息.操作名称"), XT("增加"));
  SessionParam.SetValue(XT("会话信息.操作表名"), FTableName);
  Tcio_sys_data data(Location());
  data.SetSilenceMode(true);
  if (data.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1)
    throw EVelError(XT("在装载文件 %1 时发生错误：%2").arg(FileName, rststr));
  // rstrs is handed to the later calls as well, so the inserted row is kept apart for the grid at
  // the end.
  const QVariant stored = rstrs;
  const TVelRecordsetPtr row = VarToRecordset(stored);
  // The key field carries the table prefix, "t_rid" for table "t". The value is needed twice: to
  // tie the items to the method and to delete it again.
  const int ridField = row ? row->FieldIndex(FTableName + QStringLiteral("_rid")) : -1;
  const qint64 rid = ridField >= 0 && !row->IsEmpty() ? row->IntegerAt(0, ridField) : 0;
  const QDomElement items = root.firstChildElement(QStringLiteral("Items"));
  Tcio_sys_design design(Location());
  design.SetSilenceMode(true);
  // A file without Items gives null elements here, so the loop does not run and the method is
  // loaded without items.
  for (QDomElement item = items.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
    SessionParam.Clear();
    SessionParam.SetValue(QStringLiteral("iRectifyId"), rid);
    SessionParam.SetValue(XT("会话信息.操作表名"), FTableName + QStringLiteral("_detail"));
    for (QDomElement e = item.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
      SessionParam.SetValue(e.tagName(), e.text().trimmed());
    if (design.LoadData(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) {
      // Copied first because the delete below writes its own text into rststr.
      const QString refusal = rststr;
      // The file loads whole or not at all: the method goes again, and
      // its items with it.
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("rid"), rid);
      SessionParam.SetValue(XT("会话信息.操作名称"), XT("删除"));
      SessionParam.SetValue(XT("会话信息.操作表名"), FTableName);
      data.delete_(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
      throw EVelError(XT("在装载文件 %1 时发生错误：%2").arg(FileName, refusal));
    }
  }
  // Reached only when every item was accepted, so a method taken out again does not show up in the
  // grid.
  if (TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, stored);
  if (DBGrid()) DBGrid()->GridAppendRecord(stored);
}

void VelRegisterRectifyXmlClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TSysRectifySaveXml>();
  r.RegisterClass<TSysRectifyLoadXml>();
}
