/*
 * Finds, checks, loads and offers avatar pictures kept as pairs of bitmap files. A face name
 * passes through IsValidFaceName and FaceFile to become a path, EffectiveFace replaces an unusable
 * face by "H", and ReadPicture turns the file into a pixmap of fixed size. GetFaceIndex caches the
 * pictures in two lists that grow together, whereas FacePicture reads from disk on each call. The
 * selection dialog takes its groups and faces from the same object, which must outlive it, and
 * SelectFace hands the choice back.
 */
#include "modules/hr/widgets/VelUserFace.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString UF(const char* utf8) { return QString::fromUtf8(utf8); }

// A part is one folder or file name. Two dots in a row are refused anywhere, so "a..b" fails while
// "a.b" passes.
bool IsPlainPart(const QString& part) {
  if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1String("..")))
    return false;
  for (const QChar ch : part)
    if (ch.unicode() < 0x20 || ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() == 0x7f)
      return false;
  return true;
}

// A picture file as a pixmap of the size shown; null when missing, too
// large or unreadable.
QPixmap ReadPicture(const QString& file, int size) {
  const QFileInfo info(file);
  // The size is checked before the file is opened as a picture, so an oversized file is never
  // decoded. A file of exactly kMaxPictureBytes still loads.
  if (file.isEmpty() || !info.isFile() || info.size() > TVelUserFace::kMaxPictureBytes) return QPixmap();
  QPixmap p(file);
  if (p.isNull()) return p;
  // The picture is stretched to a square without keeping its proportions: 80 × 40 becomes 40 × 40
  // for the large size.
  return p.size() == QSize(size, size) ? p : p.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TVelUserFace::TVelUserFace(const QString& FacePath) {
  FFacePath = FacePath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Face/") : FacePath;
  // The closing slash is needed because FaceFile and GroupFaces simply append names to the folder.
  if (!FFacePath.endsWith(QLatin1Char('/'))) FFacePath += QLatin1Char('/');
}

bool TVelUserFace::IsValidFaceName(const QString& Face) {
  if (Face == QLatin1String("H")) return true;
  // Exactly one backslash is accepted: "a\b" gives two parts, while "a" and "a\b\c" fail. "\b"
  // fails too, as its first part is empty.
  const QStringList parts = Face.split(QLatin1Char('\\'));
  return parts.size() == 2 && IsPlainPart(parts[0]) && IsPlainPart(parts[1]);
}

QString TVelUserFace::FaceFile(const QString& Face, TVelFaceSize Size) const {
  if (!IsValidFaceName(Face)) return QString();
  const QString suffix = Size == TVelFaceSize::fsLarge ? QStringLiteral("-l.bmp") : QStringLiteral("-s.bmp");
  // For example "a\b" in the large size becomes "a/b-l.bmp" below the picture folder, and "H"
  // becomes "H-l.bmp" directly in it.
  const QString relative = QString(Face).replace(QLatin1Char('\\'), QLatin1Char('/')) + suffix;
  const QString file = FFacePath + relative;
  const QFileInfo info(file);
  if (!info.isFile()) return QString();
  // The file must resolve inside the picture folder (no link leads out).
  const QString root = QFileInfo(FFacePath).canonicalFilePath();
  // Both paths are compared with links resolved. The slash added to the root keeps a neighbour
  // such as "Face2" from passing as a part of "Face".
  const QString real = info.canonicalFilePath();
  if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/'))) return QString();
  return file;
}

// The "H" returned as a fallback is not checked itself, so callers must still cope with FaceFile
// giving an empty path for it.
QString TVelUserFace::EffectiveFace(const QString& Face) const {
  if (!FaceFile(Face, TVelFaceSize::fsLarge).isEmpty() && !FaceFile(Face, TVelFaceSize::fsSmall).isEmpty() &&
      !ReadPicture(FaceFile(Face, TVelFaceSize::fsLarge), 40).isNull())
    return Face;
  return QStringLiteral("H");
}

int TVelUserFace::GetFaceIndex(const QString& Face) {
  // The index is cached under the effective name, so names that fall back to "H" share its entry
  // instead of loading the picture again.
  const QString face = EffectiveFace(Face);
  if (auto it = FIndexes.constFind(face); it != FIndexes.constEnd()) return it.value();
  const QPixmap large = ReadPicture(FaceFile(face, TVelFaceSize::fsLarge), 40);
  const QPixmap small = ReadPicture(FaceFile(face, TVelFaceSize::fsSmall), 20);
  int index = -1;
  if (!large.isNull() && !small.isNull()) {
    // The index is taken before appending and is therefore the position of the new pictures. Both
    // lists must grow together, because one index serves both.
    index = int(FLargeFaces.size());
    FLargeFaces << large;
    FSmallFaces << small;
  }
  // A result of -1 is cached as well, so pictures added to the folder later aren't picked up for
  // that name by this object.
  FIndexes.insert(face, index);
  return index;
}

QPixmap TVelUserFace::FacePicture(const QString& Face, TVelFaceSize Size) const {
  const QString face = EffectiveFace(Face);
  return ReadPicture(FaceFile(face, Size), Size == TVelFaceSize::fsLarge ? 40 : 20);
}

QStringList TVelUserFace::Groups() const {
  QStringList groups;
  const QDir d(FFacePath);
  if (!d.exists()) return groups;
  // Folders whose names IsPlainPart refuses are left out, since no valid face name could be formed
  // from them.
  for (const QString& g : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    if (IsPlainPart(g)) groups << g;
  return groups;
}

QStringList TVelUserFace::GroupFaces(const QString& Group) const {
  QStringList faces;
  if (!IsPlainPart(Group)) return faces;
  const QDir d(FFacePath + Group);
  if (!d.exists()) return faces;
  for (const QFileInfo& f : d.entryInfoList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name)) {
    // "cat-l.bmp" in group "a" gives the key "a\cat-l" and so the face "a\cat"; "cat-s.bmp" is
    // passed over, which keeps the face from being listed twice. Because the base ends at the
    // first dot, "my.cat-l.bmp" gives "my" and isn't listed.
    const QString base = f.fileName().section(QLatin1Char('.'), 0, 0);
    const QString key = Group + QLatin1Char('\\') + base;
    if (key.size() > 2 && key.right(2).compare(QLatin1String("-l"), Qt::CaseInsensitive) == 0) faces << key.chopped(2);
  }
  return faces;
}

bool TVelUserFace::SelectFace(QString& Face, QWidget* Parent) {
  Tfrm_sys_user_face_sel dlg(*this, Parent);
  // The lists are empty until FormInit runs, so it has to come before the dialog is shown. Face is
  // written only after acceptance with a selection and otherwise keeps the caller's value.
  dlg.FormInit();
  if (VelDialogs::ExecModal(&dlg) != QDialog::Accepted || dlg.Face().isEmpty()) return false;
  Face = dlg.Face();
  return true;
}

Tfrm_sys_user_face_sel::Tfrm_sys_user_face_sel(TVelUserFace& Faces, QWidget* Parent) : QDialog(Parent), FFaces(Faces) {
  setWindowTitle(UF("用户头像"));
  resize(460, 320);
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  lst_group = new QListWidget(this);
  lst_group->setObjectName(QStringLiteral("lst_group"));
  lst_group->setFixedWidth(120);
  lv_faces = new QListWidget(this);
  lv_faces->setObjectName(QStringLiteral("lv_faces"));
  lv_faces->setViewMode(QListView::IconMode);
  lv_faces->setIconSize(QSize(40, 40));
  lv_faces->setResizeMode(QListView::Adjust);
  lists->addWidget(lst_group);
  lists->addWidget(lv_faces, 1);
  layout->addLayout(lists, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = new QPushButton(UF("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  btn_ok->setEnabled(false);
  auto* cancel = new QPushButton(UF("取消"), this);
  buttons->addWidget(btn_ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Selecting a group fills the face list. FormInit relies on this connection: its setCurrentRow
  // shows the first group's faces.
  connect(lst_group, &QListWidget::currentTextChanged, this, [this](const QString& g) { ListFaces(g); });
  connect(lv_faces, &QListWidget::itemSelectionChanged, this, [this] { btn_ok->setEnabled(!lv_faces->selectedItems().isEmpty()); });
  connect(lv_faces, &QListWidget::itemDoubleClicked, this, [this] {
    if (btn_ok->isEnabled()) btn_ok->click();
  });
}

bool Tfrm_sys_user_face_sel::FormInit() {
  lst_group->clear();
  lst_group->addItems(FFaces.Groups());
  if (lst_group->count() > 0) lst_group->setCurrentRow(0);
  return true;
}

void Tfrm_sys_user_face_sel::ListFaces(const QString& Group) {
  lv_faces->clear();
  for (const QString& face : FFaces.GroupFaces(Group)) {
    // The item shows the name without its group, while the full "group\name" is kept as item data
    // for Face() to return. Created with the list as parent, the item is added to it and owned by
    // it.
    auto* item = new QListWidgetItem(face.section(QLatin1Char('\\'), 1), lv_faces);
    item->setData(Qt::UserRole, face);
    const QString file = FFaces.FacePath() + Group + QLatin1Char('/') + face.section(QLatin1Char('\\'), 1) + QStringLiteral("-l.bmp");
    const QFileInfo info(file);
    if (info.isFile() && info.size() <= TVelUserFace::kMaxPictureBytes) item->setIcon(QIcon(QPixmap(file)));
  }
  // Refilling the list drops the earlier selection, so OK is switched off until a face is chosen
  // again.
  btn_ok->setEnabled(false);
}

QString Tfrm_sys_user_face_sel::Face() const {
  const QList<QListWidgetItem*> selected = lv_faces->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
}
