/*
 * Shows the folders in a tree over a file system model and ties OK to the current node. Both a
 * click and SetSelectedPath change the current index, which raises currentChanged and so runs
 * SelectionChanged, the place where OK is enabled or disabled.
 */
#include "core/widgets/dlg_directory_sel_frm.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

Tfrm_dlg_directory_sel::Tfrm_dlg_directory_sel(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("浏览文件夹"));
  SetClientSize(this, 320, 380);
  lbl_prompt = MakeLabel(this, QStringLiteral("lbl_prompt"), QRect(12, 8, 296, 34));
  lbl_prompt->setWordWrap(true);
  FModel = new QFileSystemModel(this);
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  FModel->setRootPath(QDir::rootPath());
  RzShellTree1 = new QTreeView(this);
  RzShellTree1->setObjectName(QStringLiteral("RzShellTree1"));
  RzShellTree1->setGeometry(12, 46, 296, 284);
  RzShellTree1->setModel(FModel);
  RzShellTree1->setHeaderHidden(true);
  for (int c = 1; c < FModel->columnCount(); ++c) RzShellTree1->hideColumn(c);
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 152, 344);
  btn_ok->setEnabled(false);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 233, 344);
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  // setModel gives the view a new selection model, so this connection has to follow it.
  connect(RzShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });
}

QString Tfrm_dlg_directory_sel::SelectedPath() const {
  const QModelIndex i = RzShellTree1->currentIndex();
  return i.isValid() ? QDir::toNativeSeparators(FModel->filePath(i)) : QString();
}

void Tfrm_dlg_directory_sel::SetSelectedPath(const QString& Path) {
  if (Path.isEmpty() || !QFileInfo(Path).isDir()) return;
  // The model works with forward slashes: on Windows "C:\Data\" is looked up as "C:/Data".
  const QModelIndex i = FModel->index(QDir::cleanPath(QDir::fromNativeSeparators(Path)));
  if (!i.isValid()) return;
  RzShellTree1->setCurrentIndex(i);
  RzShellTree1->scrollTo(i);
}

void Tfrm_dlg_directory_sel::SelectionChanged() {
  const QString path = SelectedPath();
  // The disk is asked again, because a folder shown in the tree may have been deleted since.
  btn_ok->setEnabled(!path.isEmpty() && QFileInfo(path).isDir());
}
