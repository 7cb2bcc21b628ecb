#include "editors/widgets/VelImageList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPushButton>

namespace {

// The one table of the program's own icons (Icon/<file>.svg), by the caption
// or name a window asks for: tree nodes, toolbar buttons, database kinds.
// A picture of the caption's own name in the icon folder comes first.
const QHash<QString, QString>& CaptionIcons() {
  static const QHash<QString, QString> table = [] {
    const std::pair<const char*, const char*> rows[] = {
        // the function tree
        {"功能树", "tree"}, {"系统", "folder"}, {"功能", "function"},
        {"业务期间", "calendar"}, {"用户管理", "users"}, {"系统参数", "settings"}, {"操作日志", "log"},
        {"数据备份", "backup"}, {"数据还原", "restore"}, {"数据结转", "carry"}, {"个人设置", "person"},
        {"修改密码", "key"}, {"关于系统", "about"}, {"网站", "web"},
        // toolbar buttons
        {"增加", "add"}, {"新增", "add"}, {"删除", "delete"}, {"关闭", "close"}, {"清除", "clear"},
        {"引入", "import"}, {"连接", "connect"}, {"切换", "switch"}, {"备份", "backup"}, {"还原", "restore"},
        {"密码", "key"}, {"帮助", "help"}, {"刷新", "refresh"},
        // the shortcuts' icon of a function without a picture of its own
        {"默认功能图标", "function"},
        // the message centre's kinds of message
        {"业务消息-系统消息", "message"}, {"业务消息-备忘提醒", "message"}, {"业务消息-业务流转", "message"},
        {"业务消息-数据分发", "message"}, {"业务消息-数据传递", "message"},
        // database kinds of the suite lists
        {"Access", "database"}, {"SqlServer", "server"},
    };
    QHash<QString, QString> t;
    for (const auto& [caption, file] : rows) t.insert(QString::fromUtf8(caption), QString::fromLatin1(file));
    return t;
  }();
  return table;
}

}  // namespace

QString TVelImageList::CaptionIconFile(const QString& Caption) { return CaptionIcons().value(Caption); }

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
  const QString own = CaptionIconFile(Name);
  if (index < 0 && !own.isEmpty()) {
    const QIcon icon(FImagePath + own + QStringLiteral(".svg"));
    if (!icon.isNull() && !icon.pixmap(16, 16).isNull()) {
      FIcons.push_back(icon);
      index = int(FIcons.size()) - 1;
    }
  }
  FImages.insert(Name, index);
  return index;
}

QIcon TVelImageList::Icon(int Index) const {
  if (Index < 0 || Index >= FIcons.size()) return QIcon();
  return FIcons[Index];
}

QIcon TVelImageList::IconByName(const QString& Name) { return Icon(GetImageIndex(Name)); }

void VelLoadButtonGlyphs(QWidget* Form, const QString& IconFolder) {
  if (!Form || IconFolder.isEmpty()) return;
  for (QPushButton* b : Form->findChildren<QPushButton*>()) {
    QImageReader reader(IconFolder + b->text() + QStringLiteral(".bmp"));
    const QImage glyph = reader.read();
    if (!glyph.isNull()) b->setIcon(QIcon(QPixmap::fromImage(glyph)));
  }
}

bool VelIsPlainPictureName(const QString& Name) {
  return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) &&
         !Name.contains(QStringLiteral(".."));
}
