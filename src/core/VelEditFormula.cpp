/*
 * Cuts a formula text at its first colon into a kind and a semicolon-separated parameter list, and
 * uses the same split to collect the formulas of an XML tree that fail it. A blank formula counts
 * as absent and is passed over rather than reported. No state is kept between calls.
 */
#include "core/VelEditFormula.h"

#include <QDomElement>
#include <QDomNodeList>

QString VelFormulaFormatMessage() { return QStringLiteral("公式格式错误，请以这样的格式定义公式：计算类型:参数1;参数2"); }

bool VelSplitFormula(const QString& Text, TVelFormulaParts& Parts) {
  Parts = {};
  // Only the first colon separates, so a later one stays inside a parameter: "*:nQty;nPrice;"
  // gives the kind "*" and the two parameters nQty and nPrice.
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
  // The edits of a function script (Formula, Caption) and the elements of a
  // data design (sFormula, sCaption).
  const auto check = [&out, &Root](const char* tag, const char* formulaAttr, const char* captionAttr, const char* fieldAttr) {
    const QDomNodeList nodes = Root.elementsByTagName(QString::fromLatin1(tag));
    for (int i = 0; i < nodes.size(); ++i) {
      const QDomElement e = nodes.at(i).toElement();
      const QString formula = e.attribute(QString::fromLatin1(formulaAttr));
      TVelFormulaParts parts;
      if (formula.trimmed().isEmpty() || VelSplitFormula(formula, parts)) continue;
      QString name = e.attribute(QString::fromLatin1(captionAttr));
      // An edit without a caption is named by its field instead.
      if (name.isEmpty()) name = e.attribute(QString::fromLatin1(fieldAttr));
      out << QStringLiteral("%1：%2").arg(name, formula);
    }
  };
  check("Edit", "Formula", "Caption", "FieldName");
  check("Element", "sFormula", "sCaption", "sFieldName");
  return out;
}
