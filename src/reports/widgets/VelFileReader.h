#pragma once
// 阅读 of a local copy (an attachment, a document): PDF, pictures and plain
// texts are shown inside the program in the window "阅读"; any other file
// goes to the desktop's program for its kind, and where the desktop has
// none the user is told so instead of nothing happening.
#include <QDialog>

class TVelDocumentView;

class TVelFileReaderDialog : public QDialog {
  Q_OBJECT
public:
  explicit TVelFileReaderDialog(QWidget* Parent = nullptr);
  // False when the view cannot show the file.
  bool LoadFile(const QString& FileName);
  TVelDocumentView* View() const { return FView; }

private:
  TVelDocumentView* FView;
};

// Whether the program shows a file of this name itself.
bool VelReadsInside(const QString& FileName);
// Shows the file; false when it was shown nowhere (the user was told why).
bool VelReadLocalFile(const QString& FileName, QWidget* Parent = nullptr);
