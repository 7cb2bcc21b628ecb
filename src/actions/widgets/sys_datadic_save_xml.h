#pragma once
// Tsys_datadic_save_xml: each selected data dictionary of the grid, with
// all its values, into an XML text file of its own in a folder the user
// chooses: "数据字典-<name>.txt", root "数据字典" (type "data", selected
// "true"), one "datadic" element with the dictionary's attributes in a
// fixed order and one "option" per value. A name with characters no file
// name may hold is written with them replaced, inside the chosen folder; a
// name of dots only is refused. GB18030 with that declaration.
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class Tsys_datadic_save_xml : public TVelActionButton {
  VEL_CLASS(Tsys_datadic_save_xml, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;

  // The text of one dictionary's file: Row holds the dictionary's columns
  // by short name (sSystem, sType, sName, sNew, sTree, sReference).
  static QString DictionaryXml(const TVelParameters& Row, const QStringList& Values);
  // The file of a dictionary in Folder ("数据字典-<name>.txt").
  static QString DictionaryFileName(const QString& Folder, const QString& Name);
  // Writes the text as GB18030, replacing the file; raises on failure.
  static void SaveText(const QString& Text, const QString& FileName);

  QString SavePath() const { return FSavePath; }
  void SetSavePath(const QString& Value) { FSavePath = Value; }

private:
  QString FSavePath;
  QString FTableName;
};
