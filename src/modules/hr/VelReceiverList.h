#pragma once
// The texts of the office messages: receiver lists as typed or picked
// ("name<number>;" or a bare number, items separated by ";"), and the fax
// contacts written for an outside fax program (one CSV line per customer).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TVelReceiver {
  QString Name;     // text before the first "<", empty without one
  QString Address;  // between the first "<" and the first ">", else the whole item
};

// Every item of the text, trimmed, in order; an item without an address
// ("<>", an empty item) gives nothing.
QList<TVelReceiver> VelParseReceivers(const QString& Text);
// The items of the text (split at ";", trimmed, empty ones kept out).
QStringList VelReceiverItems(const QString& Text);
// One picked receiver as the pickers append it: "name<address>;".
QString VelReceiverItem(const QString& Name, const QString& Address);

// A fax text split at its first "-": the area code before it, the number
// after it; without "-" the area code is empty and the number the whole
// text.
void VelSplitFax(const QString& Fax, QString& AreaCode, QString& Number);
// An area code as the fax program keeps it: its integer value, 0 when it
// is not a number.
int VelAreaCodeValue(const QString& AreaCode);

// The columns of a fax contact, in order.
const QStringList& VelFaxContactColumns();
// One CSV line of values (quoted where needed, CR LF at the end).
QByteArray VelCsvLine(const QStringList& Values);
