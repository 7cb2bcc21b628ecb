#pragma once
// The user manual "操作手册": the HTML file shipped in the program's Help
// folder, shown in a window of its own (pictures and links of the Help
// folder work; no scripts run).
#include <QDialog>

class QTextBrowser;

class Tfrm_App_Manual : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_App_Manual(QWidget* parent = nullptr);

  // Shows the manual of that Help folder ("操作手册.html"); when it is
  // missing, the information box says where it was looked for and the
  // answer is null.
  static Tfrm_App_Manual* Open(QWidget* parent, const QString& HelpFolder);
  static QString FileName() { return QStringLiteral("操作手册.html"); }

  QTextBrowser* Browser() const { return FBrowser; }

private:
  QTextBrowser* FBrowser;
};
