#pragma once
// The page view that stands in for the web browser control: a QTextBrowser
// that runs no scripts and loads nothing from the network. It shows local
// .htm/.html pages and .mht web archives (pictures served from the archive
// or from beside the page), sends http, https and mailto addresses to the
// user's browser through VelDialogs::OpenUrl and refuses every other
// address. Local files are shown only from the folders it is allowed.
// Every navigation, a clicked link included, first goes to
// OnBeforeNavigate, which may change the address or cancel it.
#include "platform/web/VelMhtReader.h"

#include <QStringList>
#include <QTextBrowser>
#include <functional>
#include <memory>

class TVelTextView : public QTextBrowser {
  Q_OBJECT

public:
  static constexpr qint64 MaxPageBytes = 32 * 1024 * 1024;

  explicit TVelTextView(QWidget* Parent = nullptr);
  ~TVelTextView() override;

  // Asked before each navigation (Url may be changed; Cancel stops it).
  std::function<void(QString& Url, bool& Cancel)> OnBeforeNavigate;
  // After a page was shown (not after a refused or failed one).
  std::function<void()> OnNavigateComplete;

  // Local files are shown only from inside these folders.
  void SetAllowedFolders(const QStringList& Folders);
  const QStringList& AllowedFolders() const { return FAllowedFolders; }

  // Asks OnBeforeNavigate, then shows the address.
  void Navigate(const QString& Address);
  // Shows the page shown now again, read anew.
  void Reload();
  // The address of the page shown ("" when blank).
  const QString& Address() const { return FAddress; }
  // The file shown ("" when none).
  const QString& FileName() const { return FFileName; }

  // True when File (made canonical) lies inside one of the allowed folders.
  bool IsAllowedFile(const QString& File) const;
  // True when File exists and, made canonical, lies inside Folder.
  static bool IsFileInFolder(const QString& File, const QString& Folder);

protected:
  QVariant loadResource(int Type, const QUrl& Name) override;
  void doSetSource(const QUrl& Name, QTextDocument::ResourceType Type) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void Show(const QString& Address);
  bool ShowFile(const QString& File, const QString& Fragment);
  void ShowBlank();
  void Refuse(const QString& Message);
  QString LocalFileOf(const QString& Reference) const;

  QStringList FAllowedFolders;
  QString FAddress;
  QString FFileName;
  QString FPressedAnchor;
  std::unique_ptr<TVelMhtDocument> FArchive;
};
