#pragma once
// User avatars. A face name is "H" (the default face, whose files lie
// directly in the picture folder "Face/" beside the program) or
// "group\name" (files in the group's sub-folder); each face has a large
// "<face>-l.bmp" (40 × 40) and a small "<face>-s.bmp" (20 × 20) picture and
// is usable when both exist. Names come from user rows: a name of other
// parts than plain ones (a "/", "..", a drive, a control character) or
// whose files would lie outside the picture folder is treated as missing,
// and so is a picture file over 1 MiB; a missing face shows "H".
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QVector>

class QListWidget;
class QPushButton;

enum class TVelFaceSize { fsLarge, fsSmall };

class TVelUserFace {
public:
  static constexpr qint64 kMaxPictureBytes = qint64(1) << 20;

  // FacePath empty: "Face/" beside the program.
  explicit TVelUserFace(const QString& FacePath = QString());

  const QString& FacePath() const { return FFacePath; }
  // True for "H" and for "group\name" of plain parts.
  static bool IsValidFaceName(const QString& Face);
  // The face itself when both of its files can be used, otherwise "H".
  QString EffectiveFace(const QString& Face) const;
  // Index of the face in LargeFaces (-1 when neither it nor "H" has
  // pictures); the same face always gives the same index.
  int GetFaceIndex(const QString& Face);
  QIcon LargeFace(int Index) const { return Index >= 0 && Index < FLargeFaces.size() ? QIcon(FLargeFaces[Index]) : QIcon(); }
  QPixmap SmallFace(int Index) const { return Index >= 0 && Index < FSmallFaces.size() ? FSmallFaces[Index] : QPixmap(); }
  int Count() const { return int(FLargeFaces.size()); }
  // The picture of a face for a label (a null pixmap when none).
  QPixmap FacePicture(const QString& Face, TVelFaceSize Size) const;

  // The groups of the picture folder, and the face names a group offers
  // (its "*-l.bmp" files, the base name ending at the first ".").
  QStringList Groups() const;
  QStringList GroupFaces(const QString& Group) const;
  // The file of a face's picture inside the picture folder, or empty.
  QString FaceFile(const QString& Face, TVelFaceSize Size) const;

  // "用户头像": true with the chosen face in Face.
  bool SelectFace(QString& Face, QWidget* Parent = nullptr);

private:
  QString FFacePath;
  QHash<QString, int> FIndexes;
  QVector<QPixmap> FLargeFaces;
  QVector<QPixmap> FSmallFaces;
};

class Tfrm_sys_user_face_sel : public QDialog {
  Q_OBJECT

public:
  Tfrm_sys_user_face_sel(TVelUserFace& Faces, QWidget* Parent = nullptr);
  bool FormInit();
  QString Face() const;
  QListWidget* Groups() const { return lst_group; }
  QListWidget* Faces() const { return lv_faces; }
  QPushButton* OkButton() const { return btn_ok; }

private:
  void ListFaces(const QString& Group);

  TVelUserFace& FFaces;
  QListWidget* lst_group;
  QListWidget* lv_faces;
  QPushButton* btn_ok;
};
