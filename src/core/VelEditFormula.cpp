#include "definitions/VelEditFormula.h"

#include <QDomElement>
#include <QDomNodeList>

QString VelFormulaFormatMessage() { return QStringLiteral("公式格式错误，请以这样的格式定义公式：计算类型:参数1;参数2"); }

bool VelSplitFormula(const QString& Text, TVelFormulaParts& Parts) {
  Parts = {};
  const int colon = Text.indexOf(u':');
  if (colon < 0) return false;
  const QString kind = Text.left(colon).trimmed();
  const QString rest = Text.mid(colon + 1).trimmed();
  if (kind.isEmpty() || rest.isEmpty()) return false;
  QStringList items = rest.split(u';');
  if (items.size() > 1 && items.last().trimmed().isEmpty()) items.removeLast();
  for (QString& item : items) item = item.trimmed();
  Parts.Kind = kind;
  Parts.Params = items;
  return true;
}

QStringList VelUnreadableFormulas(const QDomElement& Root) {
  QStringList out;
  const QDomNodeList edits = Root.elementsByTagName(QStringLiteral("Edit"));
  for (int i = 0; i < edits.size(); ++i) {
    const QDomElement e = edits.at(i).toElement();
    const QString formula = e.attribute(QStringLiteral("Formula"));
    TVelFormulaParts parts;
    if (formula.trimmed().isEmpty() || VelSplitFormula(formula, parts)) continue;
    QString name = e.attribute(QStringLiteral("Caption"));
    if (name.isEmpty()) name = e.attribute(QStringLiteral("FieldName"));
    out << QStringLiteral("%1：%2").arg(name, formula);
  }
  return out;
}
