#pragma once
// What printing product labels needs to know without windows: the groups
// of the selected labels (layout, batch) in the order they first occur,
// the filter of one group, and the master fields a layout's texts and
// barcodes refer to (Master."field", read in small letters).
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class TVelRecordset;

QVector<QPair<QString, QString>> VelLabelGroups(const TVelRecordset& Rows, const QString& Table);
QString VelLabelGroupFilter(const QString& Table, const QString& LabelName, const QString& Makeno);
QStringList VelLayoutMasterFields(const QByteArray& Definition);
