#pragma once
// WHERE texts made of conditions and IN lists.
#include <QString>
#include <QStringList>

class TVelWhereString {
public:
  // Expression IN (values joined by ", "): each value in single quotes with
  // inner quotes doubled, or, with IsNumeric, as it stands once it reads as
  // a number (anything else raises EVelConvertError and adds nothing). An
  // empty list adds nothing.
  void Add(const QString& Expression, const QStringList& InValues, bool IsNumeric);
  // Appends a condition as it stands.
  void Add(const QString& WhereStr);
  // " WHERE " + first condition + " AND " + next ...; each condition trimmed
  // and without a leading WHERE; empty without conditions.
  QString Text() const;

private:
  QStringList FList;
};

// A text as an SQL literal: in single quotes, inner quotes doubled.
QString VelSqlLiteral(const QString& Value);
// True when the text (trimmed) is a plain number that may stand unquoted.
bool VelIsPlainNumber(const QString& Value);

// " WHERE " + Expression + " IN (...)", or an empty text for an empty list.
QString MakeInWhereString(const QString& Expression, const QStringList& InValues, bool IsNumeric);
