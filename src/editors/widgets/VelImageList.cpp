#include "editors/widgets/VelImageList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>

TVelImageList::TVelImageList(const QString& Folder) {
  FImagePath = Folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Icon/") : Folder;
  if (!FImagePath.endsWith(QLatin1Char('/'))) FImagePath += QLatin1Char('/');
}

int TVelImageList::GetImageIndex(const QString& Name) {
  if (Name.isEmpty()) return -1;
  auto it = FImages.constFind(Name);
  if (it != FImages.constEnd()) return *it;
  int index = -1;
  for (const char* ext : {".bmp", ".png"}) {
    const QString file = FImagePath + Name + QLatin1String(ext);
    if (!QFileInfo::exists(file)) continue;
    QPixmap pixmap(file);
    if (pixmap.isNull()) continue;
    FIcons.push_back(QIcon(pixmap));
    index = int(FIcons.size()) - 1;
    break;
  }
  FImages.insert(Name, index);
  return index;
}

QIcon TVelImageList::Icon(int Index) const {
  if (Index < 0 || Index >= FIcons.size()) return QIcon();
  return FIcons[Index];
}

QIcon TVelImageList::IconByName(const QString& Name) { return Icon(GetImageIndex(Name)); }
