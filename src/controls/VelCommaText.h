#pragma once
// Comma text: the value of a multiple-choice field, phrases joined by
// commas ("红色,蓝色"). The glossary edit and its phrase list both read and
// write it here, so they agree on what one phrase is.
//
// Splitting cuts at commas only (a phrase may hold blanks: "red car"),
// trims each item and drops empty ones. An item written in double quotes by
// an older value is read without its quotes, a doubled quote inside it
// standing for one. Joining writes "," between items and quotes an item only
// when it holds a comma or starts with a quote, so plain values stay exactly
// as stored.
#include <QString>
#include <QStringList>

QStringList VelCommaSplit(const QString& text);
QString VelCommaJoin(const QStringList& items);
// The position of `item` in `items`, capitals ignored; -1 when absent.
int VelCommaIndexOf(const QStringList& items, const QString& item);
// True when both name the same phrase (capitals ignored).
bool VelCommaSame(const QString& a, const QString& b);
