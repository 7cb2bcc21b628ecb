#pragma once
// The picking files a device writes: an XML document whose document
// element holds one child per entry, each entry's children its fields
// (element name = field name, text = value; attributes and deeper levels
// are not read). A file with a DTD or an entity of its own, larger than
// 10 MB or with more than 100,000 entries is refused with a message.
#include <QPair>
#include <QString>
#include <QVector>

class TVelParameters;

using TVelPickEntry = QVector<QPair<QString, QString>>;

QVector<TVelPickEntry> VelReadPickFile(const QString& FileName);

// The device's field names copied to the names the stock records use:
// sUnit → sUnitName, sPhase → sItemPhase, sGrade → sItemGrade,
// sIdNo → sItemIdNo, sAlias → sItemAlias.
void VelPickFieldAliases(TVelParameters& Session);
