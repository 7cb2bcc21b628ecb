/*
 * Turns marked grid rows into dictionary scripts on disk. Execute asks for a folder, settles which
 * rows to export, then loads one row at a time into a parameter set, fetches the dictionary's
 * values by its sName and passes both on to DictionaryXml, DictionaryFileName and SaveText.
 * FSavePath carries the chosen folder from one run to the next as the dialog's starting point.
 */
#include "actions/widgets/sys_datadic_save_xml.h"

#include "actions/widgets/VelRowActions.h"
#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelScriptUtils.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamWriter>

namespace SysDatadicSaveXmlImpl {
QString DicText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace SysDatadicSaveXmlImpl

using namespace SysDatadicSaveXmlImpl;

// The writer runs on a QString without writeStartDocument, so it adds no XML declaration of its
// own and the text stays Unicode until SaveText encodes it.
QString Tsys_datadic_save_xml::DictionaryXml(const TVelParameters& Row, const QStringList& Values) {
  QString text;
  QXmlStreamWriter w(&text);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(-1);  // one tab per level
  w.writeStartElement(ScriptKindToName(skDataDic));
  w.writeAttribute(DicText("type"), DicText("data"));
  w.writeAttribute(DicText("selected"), DicText("true"));
  w.writeStartElement(DicText("datadic"));
  // The attributes in the order the script readers expect.
  for (const char* name : {"sSystem", "sType", "sName", "sDescr", "sNew", "sTree", "sUseIn", "sReference"}) {
    const QString key = DicText(name);
    // sDescr and sUseIn are written empty even when the row has values for them.
    const bool blank = key == DicText("sDescr") || key == DicText("sUseIn");
    w.writeAttribute(key, blank ? QString() : Row.GetValue(key).toString());
  }
  for (const QString& v : Values) {
    w.writeStartElement(DicText("option"));
    w.writeTextElement(DicText("sValue"), v);
    for (const char* empty : {"sAttr", "sHint", "sStatus"}) w.writeTextElement(DicText(empty), QString());
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  // The declared encoding has to match the encoder in SaveText; change both together.
  return DicText("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n") + text + QLatin1Char('\n');
}

QString Tsys_datadic_save_xml::DictionaryFileName(const QString& Folder, const QString& Name) {
  return QDir(Folder).filePath(ScriptKindToName(skDataDic) + DicText("-") + VelRequireFileName(Name) + DicText(".txt"));
}

// QSaveFile writes beside the target and puts the new file in place at commit(), so a failure on
// the way throws and leaves an earlier file of that name as it was.
void Tsys_datadic_save_xml::SaveText(const QString& Text, const QString& FileName) {
  QStringEncoder encoder("GB18030");
  const QByteArray bytes = encoder.encode(Text);
  QSaveFile f(FileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EVelError(DicText("无法写入文件 %1：%2").arg(FileName, f.errorString()));
}

TVelActionResult Tsys_datadic_save_xml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  // A copy goes to the dialog, so cancelling keeps the remembered folder.
  QString folder = FSavePath;
  if (!BrowseForFolder(DicText("请选择保存位置"), folder)) return result;
  FSavePath = folder;
  // Read before the loop, which sets SessionParam from the row values.
  FTableName = SessionParam.GetValue(DicText("会话信息.操作表名")).toString();
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  QVector<TVelBookmark> marks = grid ? grid->SelectedBookmarks() : QVector<TVelBookmark>();
  // Without marked rows the current row is exported.
  if (marks.isEmpty() && rows && DBGrid()->GridCurrentRow() >= 0) marks << rows->BookmarkAt(DBGrid()->GridCurrentRow());
  const int count = int(marks.size());
  ExecuteWithProgress(DicText("保存..."), count, [&](TVelProgressIndicator* progress, QObject*) {
    TVelDataDicManager dictionaries;
    dictionaries.SetGlobalParamstr(GlobalParamstr());
    for (int i = 0; i < count; ++i) {
      const int row = rows->ViewRowOf(marks[i]);
      if (row < 0) continue;
      if (grid) grid->Set_Row(row + 1);
      progress->SetText(DicText("正在导出数据字典脚本(%1 / %2)").arg(i + 1).arg(count));
      // Cancelling ends the loop before this row is written; files already saved stay.
      if (progress->Abort()) break;
      TVelParameters values;
      for (int f = 0; f < rows->FieldCount(); ++f) {
        QString name = rows->FieldDef(f).Name;
        values.SetValue(name, rows->ValueAt(row, f));
        // Prefixed columns are stored under their short name as well: with table name "dic", the
        // column "dic_sName" is stored again as "sName" (mid(3 + 1)), the key that DictionaryXml
        // and the lookup below use.
        if (!FTableName.isEmpty() && name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive))
          values.SetValue(name.mid(FTableName.size() + 1), rows->ValueAt(row, f));
      }
      RecordParam.SetStr(values.Str());
      SessionParam.SetStr(values.Str());
      const QString name = values.GetValue(DicText("sName")).toString();
      const QStringList items = dictionaries.GetItem(name).Values();
      SaveText(DictionaryXml(values, items), DictionaryFileName(FSavePath, name));
      progress->StepIt();
    }
  });
  return result;
}
