#pragma once
// An icon list on the program's icon folder: an icon is named by its file
// name without extension and loaded on first use.
#include <QHash>
#include <QIcon>
#include <QString>
#include <QVector>

class QWidget;

// Every push button of Form takes as its glyph the bitmap named after its
// caption ("<IconFolder><caption>.bmp"); a button whose file is missing or
// unreadable keeps what it has. Nothing happens without a folder.
void VelLoadButtonGlyphs(QWidget* Form, const QString& IconFolder);

// True for a picture named by a file name only (no folder separator, no
// ".."): names that come from data (a message kind, a shortcut's target)
// never reach outside the picture folder.
bool VelIsPlainPictureName(const QString& Name);

class TVelImageList {
public:
  // Folder with or without a trailing separator; empty = "Icon/" beside the program.
  explicit TVelImageList(const QString& Folder = QString());

  // Index of the icon Name ("Name.bmp", or ".png"; else the program's own
  // icon the caption table gives for Name), loaded on first use; -1 when no
  // such picture can be loaded.
  int GetImageIndex(const QString& Name);
  QIcon Icon(int Index) const;
  // The icon of that name, or an empty icon.
  QIcon IconByName(const QString& Name);
  int Count() const { return int(FIcons.size()); }
  // The file (without ".svg") of the program's own icon for a caption; ""
  // when the table has none.
  static QString CaptionIconFile(const QString& Caption);
  const QString& ImagePath() const { return FImagePath; }

private:
  QString FImagePath;
  QHash<QString, int> FImages;  // name → index, -1 remembered for missing files
  QVector<QIcon> FIcons;
};
