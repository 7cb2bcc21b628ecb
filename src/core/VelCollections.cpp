/*
 * Keeps an ordered list of text pairs in two parallel lists, with path and folder helpers beside
 * it. Position i in FKeys belongs to position i in FValues, so adding and removing must touch
 * both. Lookups scan from the front, so the first of several equal keys wins. Text is cut into
 * pairs by SplitKeyValue and stored through the two-text Add, while ListFiles calls itself for
 * subfolders.
 */
#include "core/VelCollections.h"

#include "core/utl_public.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace VelCollections_cpp {

// Lines of a text: a line ends at CR, LF or CR LF; a final line break
// does not start an empty last line.
QStringList KeyValueLines(const QString& Text) {
  // CR LF stands first, or the pair would count as two breaks and yield an empty line between.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = Text.split(breaks);
  // Only one empty line goes: a text ending in two breaks keeps one, and an empty text gives no
  // lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void SplitKeyValue(const QString& Line, QString& Key, QString& Value) {
  // Only the first sign splits, so a=b=c gives the key a and the value b=c.
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  Key = eq < 0 ? Line : Line.left(eq);
  Value = eq < 0 ? QString() : Line.mid(eq + 1);
}

}  // namespace VelCollections_cpp

using namespace VelCollections_cpp;

int TVelKeyValues::IndexOfKey(const QString& Key) const {
  for (int i = 0; i < FKeys.size(); ++i)
    if (FKeys[i].compare(Key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TVelKeyValues::IndexOfValue(const QString& Value) const {
  for (int i = 0; i < FValues.size(); ++i)
    if (FValues[i].compare(Value, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TVelKeyValues::Add(const QString& Key, const QString& Value) {
  FKeys << Key;
  // Keeps the pair on one line, so a break inside the value cannot start a new pair when Text is
  // read back.
  FValues << KeyValueLines(Value).join(QLatin1Char(' '));
}

void TVelKeyValues::Add(const QString& S, QChar Separator) {
  QStringList items;
  SplitText(S, Separator, items);
  QStringList keys, values;
  for (const QString& item : items) {
    QString k, v;
    SplitKeyValue(item, k, v);
    keys << k;
    values << v;
  }
  // Looks only among the items of S, not the pairs already held: a=1;A=2 appends a with 1 and A
  // with 1. The scan below ends because k is itself in keys.
  for (const QString& k : keys) {
    qsizetype first = 0;
    while (keys[first].compare(k, Qt::CaseInsensitive) != 0) ++first;
    Add(k, values[first]);
  }
}

void TVelKeyValues::Delete(const QString& Key) {
  const int i = IndexOfKey(Key);
  if (i < 0) return;
  FKeys.removeAt(i);
  FValues.removeAt(i);
}

void TVelKeyValues::Clear() {
  FKeys.clear();
  FValues.clear();
}

QString TVelKeyValues::Text() const {
  QString out;
  for (int i = 0; i < FKeys.size(); ++i) out += FKeys[i] + QLatin1Char('=') + FValues[i] + QLatin1Char('\r');
  return out;
}

void TVelKeyValues::SetText(const QString& Value) {
  Clear();
  for (const QString& line : KeyValueLines(Value)) {
    QString k, v;
    SplitKeyValue(line, k, v);
    Add(k, v);
  }
}

void TVelKeyValues::CheckIndex(int Index) const {
  if (Index < 0 || Index >= FKeys.size()) throw EVelListError(QStringLiteral("列表序号 %1 越界。").arg(Index));
}

QString TVelKeyValues::GetKey(int Index) const {
  CheckIndex(Index);
  return FKeys[Index];
}

QString TVelKeyValues::GetValueAt(int Index) const {
  CheckIndex(Index);
  return FValues[Index];
}

void TVelKeyValues::SetValueAt(int Index, const QString& Value) {
  CheckIndex(Index);
  FValues[Index] = Value;
}

QString TVelKeyValues::GetValue(const QString& Key) const {
  const int i = IndexOfKey(Key);
  return i < 0 ? QString() : FValues[i];
}

QString IncludeTrailingBackslash(const QString& Path) {
  if (Path.isEmpty() || Path.endsWith(QLatin1Char('/')) || Path.endsWith(QLatin1Char('\\'))) return Path;
  return Path + QLatin1Char('/');
}

QString ExtractFileTitle(const QString& FileName, bool KeepExtension) {
  // A missing separator gives -1, so for a bare name the cut below starts at 0.
  const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
  QString name = FileName.mid(slash + 1);
  if (!KeepExtension) {
    // With the extension cut, a.tar.gz becomes a.tar, and a name whose only point comes first
    // becomes empty.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
  }
  return name;
}

void ListFiles(const QString& Folder, const QString& Mask, bool Recursive, QStringList& List) {
  const QString f = IncludeTrailingBackslash(Folder);
  QDir dir(f);
  QStringList filters;
  for (const QString& m : Mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    filters << (m.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : m.trimmed());
  // Files (and links to folders) matching the mask.
  const QFileInfoList entries =
      dir.entryInfoList(filters, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Name | QDir::IgnoreCase);
  // Folders are in the filter so that links to them turn up; real folders are dropped here.
  for (const QFileInfo& e : entries)
    if (!e.isDir() || e.isSymLink()) List << f + e.fileName();
  if (!Recursive) return;
  // Every real subfolder is entered, whatever the mask.
  const QFileInfoList folders =
      dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  // Skipping links keeps a link to a parent folder from causing endless recursion.
  for (const QFileInfo& d : folders)
    if (!d.isSymLink()) ListFiles(f + d.fileName() + QLatin1Char('/'), Mask, Recursive, List);
}
