/*
 * Provides a formatted-text editor with its own toolbar, plus a converter from RTF to plain text.
 * Content comes in as bytes that may be RTF, HTML or plain text, and goes out as UTF-8 HTML with
 * its inserted pictures embedded as data: addresses. Toolbar clicks build a partial character
 * format and pass it through MergeFormat, while caret and format changes flow back through
 * UpdateSelectionStates into the buttons and boxes. FUpdating marks that return path, so that
 * refreshing a box does not format the text again. Clipboard and read-only changes go through
 * UpdatePaste.
 */
#include "editors/widgets/VelRichEditor.h"

#include "base/VelError.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cctype>
#include <vector>

namespace VelRichEditor_cpp {

// A document that loads only the pictures its own value carries (data:
// addresses). Any other resource gets a grey placeholder picture, so
// neither the document nor the picture handler reads a file or an address
// a value names.
class TSafeTextDocument : public QTextDocument {
public:
  using QTextDocument::QTextDocument;

protected:
  QVariant loadResource(int Type, const QUrl& Name) override {
    // An invalid variant means no resource, so style sheets and other non-picture requests yield
    // nothing.
    if (Type != QTextDocument::ImageResource) return QVariant();
    if (Name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
      // The path is kept percent-encoded so that the decoding below happens once. For
      // data:image/png;base64,AAAA the path splits at the comma into the head "image/png;base64"
      // and the body "AAAA"; without ";base64" the body is only percent-decoded.
      const QString path = Name.path(QUrl::FullyEncoded);
      const int comma = path.indexOf(QLatin1Char(','));
      if (comma >= 0) {
        const QByteArray head = path.left(comma).toLatin1();
        const QByteArray body = path.mid(comma + 1).toLatin1();
        const QByteArray data =
            head.endsWith(";base64") ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(body)) : QByteArray::fromPercentEncoding(body);
        QImage image;
        if (image.loadFromData(data)) return image;
      }
    }
    // Reached for other addresses as well as for a data: address with no comma or with bytes that
    // do not decode as a picture.
    QImage placeholder(16, 16, QImage::Format_ARGB32);
    placeholder.fill(QColor(0xC0, 0xC0, 0xC0));
    return placeholder;
  }
};

// A picture as a data: address holding its PNG bytes.
QString ImageDataUrl(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

void InsertImage(QTextEdit* Edit, const QImage& Image) {
  // The name is the picture itself, so toHtml writes the whole picture into the saved value.
  // Registering the image under the same name lets the document draw it without decoding the
  // address again.
  const QString name = ImageDataUrl(Image);
  Edit->document()->addResource(QTextDocument::ImageResource, QUrl(name), Image);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(Image.width());
  format.setHeight(Image.height());
  Edit->textCursor().insertImage(format);
}

bool IsValidUtf8(const QByteArray& Bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // Decoding runs for its error flag alone; the text is not used.
  const QString text = decoder.decode(Bytes);
  return !decoder.hasError();
}

// RTF destinations whose text is no part of the document's text.
bool IsSkippedDestination(const QByteArray& Word) {
  // Words are matched whole and without the backslash. A match silences the enclosing group, so
  // headers, footers and footnotes do not reach the plain text either.
  static const char* const kSkipped[] = {"fonttbl",   "colortbl",  "stylesheet", "info",      "pict",       "object",
                                         "header",    "footer",    "headerl",    "headerr",   "footerl",    "footerr",
                                         "listtable", "listoverridetable",       "rsidtbl",   "generator",  "themedata",
                                         "colorschememapping",     "datastore",  "latentstyles", "xmlnsdecl", "fldinst",
                                         "filetbl",   "revtbl",    "pgdsctbl",   "footnote",  "bkmkstart",  "bkmkend"};
  for (const char* s : kSkipped)
    if (Word == s) return true;
  return false;
}

// A drawn glyph for a toolbar button without a glyph file.
QIcon DrawnGlyph(const QString& Caption) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
  auto letter = [&p](const QString& text, QFont::Weight weight, bool italic, bool underline, const QRect& rect, int size) {
    QFont f = p.font();
    f.setPixelSize(size);
    f.setWeight(weight);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.drawText(rect, Qt::AlignCenter, text);
  };
  // Draws four strokes, 12 and 8 pixels wide in turn. An 8-pixel stroke starts at x = 2 for left,
  // (16 - 8) / 2 = 4 for centre and 14 - 8 = 6 for right; the 12-pixel strokes start at 2 in all
  // three cases.
  auto lines = [&p](int align) {
    const int widths[] = {12, 8, 12, 8};
    for (int i = 0; i < 4; ++i) {
      const int w = widths[i];
      const int x = align == 0 ? 2 : align == 1 ? (16 - w) / 2 : 14 - w;
      p.drawLine(x, 3 + i * 3, x + w, 3 + i * 3);
    }
  };
  if (Caption == QStringLiteral("剪切")) {
    p.drawEllipse(QRectF(2, 10, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
    p.drawLine(5, 10, 11, 2);
    p.drawLine(11, 10, 5, 2);
  } else if (Caption == QStringLiteral("复制")) {
    p.drawRect(QRectF(2.5, 2.5, 8, 9));
    p.fillRect(QRectF(6, 5.5, 8, 9), Qt::white);
    p.drawRect(QRectF(6, 5.5, 8, 9));
  } else if (Caption == QStringLiteral("粘贴")) {
    p.drawRect(QRectF(3, 3, 10, 11));
    p.fillRect(QRectF(6, 1.5, 4, 3), QColor(0x30, 0x30, 0x30));
  } else if (Caption == QStringLiteral("撤销") || Caption == QStringLiteral("重做")) {
    if (Caption == QStringLiteral("重做")) {
      // Redo is the undo arrow mirrored: the two transforms together map x to 16 - x, so a point
      // at 5 lands at 11. They must be set before the arc and the arrow head are drawn.
      p.translate(16, 0);
      p.scale(-1, 1);
    }
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise: here 200
    // degrees from the top.
    p.drawArc(QRectF(3, 4, 10, 9), 90 * 16, -200 * 16);
    p.drawLine(QPointF(8, 4), QPointF(5, 2));
    p.drawLine(QPointF(8, 4), QPointF(5, 7));
  } else if (Caption == QStringLiteral("粗体")) {
    letter(QStringLiteral("B"), QFont::Bold, false, false, pixmap.rect(), 13);
  } else if (Caption == QStringLiteral("斜体")) {
    letter(QStringLiteral("I"), QFont::Normal, true, false, pixmap.rect(), 13);
  } else if (Caption == QStringLiteral("下划线")) {
    letter(QStringLiteral("U"), QFont::Normal, false, true, pixmap.rect(), 13);
  } else if (Caption == QStringLiteral("左对齐")) {
    lines(0);
  } else if (Caption == QStringLiteral("居中")) {
    lines(1);
  } else if (Caption == QStringLiteral("右对齐")) {
    lines(2);
  } else if (Caption == QStringLiteral("颜色")) {
    letter(QStringLiteral("A"), QFont::Bold, false, false, QRect(0, -2, 16, 14), 12);
    p.fillRect(QRect(2, 12, 12, 3), Qt::red);
  } else if (Caption == QStringLiteral("图片")) {
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(QColor(0x40, 0x90, 0x40));
    p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(10, 10), QPointF(12, 8), QPointF(14, 13)}));
  } else if (Caption == QStringLiteral("上标") || Caption == QStringLiteral("下标")) {
    letter(QStringLiteral("x"), QFont::Normal, false, false, QRect(0, 2, 10, 14), 12);
    letter(QStringLiteral("2"), QFont::Normal, false, false, Caption == QStringLiteral("上标") ? QRect(9, 0, 7, 8) : QRect(9, 8, 7, 8), 8);
  } else {
    letter(Caption.left(1), QFont::Normal, false, false, pixmap.rect(), 12);
  }
  // Painting has to end before the pixmap is handed to the icon.
  p.end();
  return QIcon(pixmap);
}

// The sizes of the font-size box.
constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace VelRichEditor_cpp

using namespace VelRichEditor_cpp;

// Scans the bytes once, keeping a state per brace group. Plain characters and \'hh bytes collect
// in pending, while characters made from control words go through put. Text formatting is dropped;
// paragraphs, line breaks and tabs survive.
QString VelRtfToPlainText(const QByteArray& Rtf) {
  struct TState {
    bool Skip = false;
    int Uc = 1;  // characters to skip after \uN
  };
  std::vector<TState> stack;
  TState st;
  QString out;
  QByteArray pending;  // \'hh bytes and plain characters, decoded together
  int skipChars = 0;
  auto flush = [&] {
    // A character may span two bytes, such as \'d6\'d0, so the bytes are decoded as one run rather
    // than singly.
    if (!pending.isEmpty()) out += AnsiDecode(pending);
    pending.clear();
  };
  auto put = [&](const QString& s) {
    if (st.Skip) return;
    // Earlier bytes must reach the output before s, or the text would change order.
    flush();
    out += s;
  };
  const int n = Rtf.size();
  int i = 0;
  while (i < n) {
    const char c = Rtf[i];
    if (c == '{') {
      // A group inherits the state around it, and its own changes to Skip and Uc end at the
      // closing brace. That is how a skipped destination stops being skipped.
      stack.push_back(st);
      ++i;
      continue;
    }
    if (c == '}') {
      // A surplus closing brace finds the stack empty and leaves the state as it is.
      if (!stack.empty()) {
        st = stack.back();
        stack.pop_back();
      }
      skipChars = 0;
      ++i;
      continue;
    }
    // Raw line ends only wrap the RTF source; line breaks in the text come from \par and \line.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (skipChars > 0) {
        --skipChars;
      } else if (!st.Skip) {
        pending.append(c);
      }
      ++i;
      continue;
    }
    // A control word or symbol.
    if (i + 1 >= n) break;
    const char next = Rtf[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      if (skipChars > 0) {
        --skipChars;
      } else if (!st.Skip) {
        pending.append(next);
      }
      i += 2;
      continue;
    }
    if (next == '\'') {
      // Both hex digits must lie inside the input. On a cut-off escape nothing is added, and the
      // step of 4 ends the loop.
      const bool ok = i + 3 < n;
      bool hex = false;
      const int byte = ok ? Rtf.mid(i + 2, 2).toInt(&hex, 16) : 0;
      // A whole \'hh escape counts as one fallback character, not as four.
      if (skipChars > 0) {
        --skipChars;
      } else if (hex && !st.Skip) {
        pending.append(char(byte));
      }
      i += 4;
      continue;
    }
    if (next == '*') {
      // \* marks a destination that a reader may ignore if it does not know it; here the rest of
      // its group is always dropped.
      st.Skip = true;
      i += 2;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      // The nonbreaking space and hyphen become ordinary ones. Other control symbols add nothing,
      // and their two characters are passed over.
      if (next == '~') put(QStringLiteral(" "));
      if (next == '_') put(QStringLiteral("-"));
      i += 2;
      continue;
    }
    int j = i + 1;
    while (j < n && std::isalpha(static_cast<unsigned char>(Rtf[j]))) ++j;
    const QByteArray word = Rtf.mid(i + 1, j - i - 1);
    int k = j;
    if (k < n && (Rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(Rtf[k])))) {
      ++k;
      while (k < n && std::isdigit(static_cast<unsigned char>(Rtf[k]))) ++k;
    }
    const bool hasParam = k > j;
    const int param = hasParam ? Rtf.mid(j, k - j).toInt() : 0;
    // One space after a control word is its delimiter and no text; a second space would be kept.
    if (k < n && Rtf[k] == ' ') ++k;
    i = k;
    if (word == "par" || word == "line") {
      put(QStringLiteral("\n"));
    } else if (word == "tab") {
      put(QStringLiteral("\t"));
    } else if (word == "u" && hasParam) {
      const int code = param < 0 ? param + 65536 : param;
      put(QString(QChar(char16_t(code))));
      skipChars = st.Uc;
    } else if (word == "uc") {
      st.Uc = qMax(0, param);
    } else if (IsSkippedDestination(word)) {
      st.Skip = true;
    }
  }
  // Bytes after the last control word are still pending. The flush must precede the trimming of
  // closing line breaks, which would otherwise look at unfinished text.
  flush();
  while (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  return out;
}

// ---- TVelRichTextEdit ----------------------------------------------------

TVelRichTextEdit::TVelRichTextEdit(QWidget* Parent) : QTextEdit(Parent) {
  // The document is replaced before any content is loaded, so pictures are looked up through its
  // loadResource from the start.
  setDocument(new TSafeTextDocument(this));
  setFrameShape(QFrame::NoFrame);
}

void TVelRichTextEdit::mousePressEvent(QMouseEvent* E) {
  // Remembers the link under a left press. Any other button stores an empty string, which
  // mouseReleaseEvent takes as no link.
  FPressedAnchor = E->button() == Qt::LeftButton ? anchorAt(E->position().toPoint()) : QString();
  QTextEdit::mousePressEvent(E);
}

void TVelRichTextEdit::mouseMoveEvent(QMouseEvent* E) {
  // A drag is a selection, not a click on the link.
  if (E->buttons() & Qt::LeftButton) FPressedAnchor.clear();
  QTextEdit::mouseMoveEvent(E);
}

void TVelRichTextEdit::mouseReleaseEvent(QMouseEvent* E) {
  QTextEdit::mouseReleaseEvent(E);
  if (E->button() != Qt::LeftButton || FPressedAnchor.isEmpty()) return;
  // The link opens only if press and release fall on the same address; moving off it before
  // releasing cancels the click.
  const QString anchor = anchorAt(E->position().toPoint());
  const bool same = anchor == FPressedAnchor;
  FPressedAnchor.clear();
  // The seam opens only http, https and mailto addresses.
  if (same) VelDialogs::OpenUrl(QUrl(anchor, QUrl::StrictMode));
}

bool TVelRichTextEdit::canInsertFromMimeData(const QMimeData* Source) const {
  // QTextEdit decides here what can be pasted or dropped, so this answer also enables the paste
  // button for a picture on the clipboard.
  return Source->hasImage() || QTextEdit::canInsertFromMimeData(Source);
}

void TVelRichTextEdit::insertFromMimeData(const QMimeData* Source) {
  // A pasted picture goes into the value itself.
  if (Source->hasImage() && !Source->hasHtml()) {
    // Data that also carries HTML skips this branch, so text copied along with a picture is not
    // lost. A picture that cannot be read as a QImage falls through to the base handling.
    const QImage image = qvariant_cast<QImage>(Source->imageData());
    if (!image.isNull()) {
      InsertImage(this, image);
      return;
    }
  }
  QTextEdit::insertFromMimeData(Source);
}

// ---- TVelRichEditor --------------------------------------------------------

TVelRichEditor::TVelRichEditor(QWidget* AOwner) : QFrame(AOwner) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  FToolBar = new QToolBar(this);
  FToolBar->setFixedHeight(30);
  FToolBar->setContentsMargins(2, 0, 0, 0);
  FToolBar->setIconSize(QSize(16, 16));
  layout->addWidget(FToolBar);
  FRichEdit = new TVelRichTextEdit(this);
  layout->addWidget(FRichEdit, 1);

  FCutButton = AddButton(QStringLiteral("剪切"), false);
  FCopyButton = AddButton(QStringLiteral("复制"), false);
  FPasteButton = AddButton(QStringLiteral("粘贴"), false);
  AddDivider();
  FUndoButton = AddButton(QStringLiteral("撤销"), false);
  FRedoButton = AddButton(QStringLiteral("重做"), false);
  AddDivider();
  // The positions in both arrays matter: ApplyStyles and UpdateSelectionStates read 0, 1, 2 as
  // bold, italic, underline, and ApplyAlignment pairs 0, 1, 2 with left, centre, right.
  FFontStyleButtons[0] = AddButton(QStringLiteral("粗体"), true);
  FFontStyleButtons[1] = AddButton(QStringLiteral("斜体"), true);
  FFontStyleButtons[2] = AddButton(QStringLiteral("下划线"), true);
  AddDivider();
  FAlignmentButtons[0] = AddButton(QStringLiteral("左对齐"), true);
  FAlignmentButtons[1] = AddButton(QStringLiteral("居中"), true);
  FAlignmentButtons[2] = AddButton(QStringLiteral("右对齐"), true);
  AddDivider();
  FColorButton = AddButton(QStringLiteral("颜色"), false);
  FPictureButton = AddButton(QStringLiteral("图片"), false);
  FSuperScriptButton = AddButton(QStringLiteral("上标"), true);
  FSubScriptButton = AddButton(QStringLiteral("下标"), true);
  AddDivider();
  FFontComboBox = new QFontComboBox(FToolBar);
  FFontComboBox->setFixedWidth(150);
  FFontComboBox->setMaxVisibleItems(20);
  FFontComboBox->setCurrentFont(FRichEdit->font());
  FToolBar->addWidget(FFontComboBox);
  AddDivider();
  FFontSizeComboBox = new QComboBox(FToolBar);
  FFontSizeComboBox->setEditable(true);
  FFontSizeComboBox->setFixedWidth(60);
  FFontSizeComboBox->setMaxVisibleItems(20);
  for (int size : kFontSizes) FFontSizeComboBox->addItem(QString::number(size));
  FFontSizeComboBox->setCurrentText(QString::number(font().pointSize()));
  FToolBar->addWidget(FFontSizeComboBox);

  connect(FCutButton, &QToolButton::clicked, FRichEdit, &QTextEdit::cut);
  connect(FCopyButton, &QToolButton::clicked, FRichEdit, &QTextEdit::copy);
  connect(FPasteButton, &QToolButton::clicked, FRichEdit, &QTextEdit::paste);
  connect(FUndoButton, &QToolButton::clicked, FRichEdit, &QTextEdit::undo);
  connect(FRedoButton, &QToolButton::clicked, FRichEdit, &QTextEdit::redo);
  // clicked is emitted for user clicks and not for setChecked, so UpdateSelectionStates can set
  // the buttons without formatting the text.
  for (QToolButton* b : FFontStyleButtons) connect(b, &QToolButton::clicked, this, [this] { ApplyStyles(); });
  for (QToolButton* b : FAlignmentButtons) connect(b, &QToolButton::clicked, this, [this, b] { ApplyAlignment(b); });
  connect(FColorButton, &QToolButton::clicked, this, [this] { ChooseColor(); });
  connect(FPictureButton, &QToolButton::clicked, this, [this] { InsertPicture(); });
  for (QToolButton* b : {FSuperScriptButton, FSubScriptButton})
    connect(b, &QToolButton::clicked, this, [this, b] { SetVerticalAlignment(b); });
  connect(FFontComboBox, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
    // currentFontChanged also fires when code sets the font. Without this test, moving the caret
    // would write the displayed font into the text.
    if (FUpdating) return;
    QTextCharFormat format;
    format.setFontFamilies({f.family()});
    MergeFormat(format);
  });
  connect(FFontSizeComboBox, &QComboBox::textActivated, this, [this](const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // The box is editable, so typed text that is no positive whole number is ignored.
    if (!ok || size <= 0 || FUpdating) return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    MergeFormat(format);
  });

  // The availability signals report changes only, so the state for a new, empty document is set by
  // hand.
  FUndoButton->setEnabled(false);
  FRedoButton->setEnabled(false);
  FCutButton->setEnabled(false);
  FCopyButton->setEnabled(false);
  connect(FRichEdit, &QTextEdit::undoAvailable, FUndoButton, &QToolButton::setEnabled);
  connect(FRichEdit, &QTextEdit::redoAvailable, FRedoButton, &QToolButton::setEnabled);
  connect(FRichEdit, &QTextEdit::copyAvailable, this, [this](bool yes) {
    FCutButton->setEnabled(yes && !FRichEdit->isReadOnly());
    FCopyButton->setEnabled(yes);
  });
  connect(FRichEdit, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateSelectionStates(); });
  // Needed beside the format signal: moving between two paragraphs with equal character formats
  // can still change the alignment to show.
  connect(FRichEdit, &QTextEdit::cursorPositionChanged, this, [this] { UpdateSelectionStates(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePaste(); });
  UpdatePaste();
  UpdateSelectionStates();

  // The panel fills its owner.
  if (AOwner) {
    // An existing layout of the owner is reused because a widget can hold only one; otherwise a
    // layout without margins is created.
    if (AOwner->layout()) {
      AOwner->layout()->addWidget(this);
    } else {
      auto* ownerLayout = new QVBoxLayout(AOwner);
      ownerLayout->setContentsMargins(0, 0, 0, 0);
      ownerLayout->addWidget(this);
    }
  }
}

TVelRichEditor::~TVelRichEditor() = default;

// The caption serves as tooltip, as the object name that Button searches for and as part of the
// glyph file name, and DrawnGlyph selects its drawing by it. Changing a caption therefore touches
// all of these.
QToolButton* TVelRichEditor::AddButton(const QString& Caption, bool Checkable) {
  auto* b = new QToolButton(FToolBar);
  b->setText(Caption);
  b->setToolTip(Caption);
  b->setObjectName(Caption);
  b->setCheckable(Checkable);
  b->setAutoRaise(true);
  const QString glyph = QCoreApplication::applicationDirPath() + QStringLiteral("/Icon/编辑框-") + Caption + QStringLiteral(".bmp");
  b->setIcon(QFileInfo::exists(glyph) ? QIcon(glyph) : DrawnGlyph(Caption));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FToolBar->addWidget(b);
  return b;
}

void TVelRichEditor::AddDivider() { FToolBar->addSeparator(); }

QToolButton* TVelRichEditor::Button(const QString& Caption) const {
  return FToolBar ? FToolBar->findChild<QToolButton*>(Caption) : nullptr;
}

void TVelRichEditor::Clear() { FRichEdit->clear(); }

// RTF is recognised by its opening bytes before any decoding. Other bytes are read as UTF-8 if
// they are valid as such, else as ANSI, and only then tested for HTML. UTF-8 goes first because
// ANSI text with non-ASCII characters seldom happens to be valid UTF-8.
void TVelRichEditor::LoadFromBytes(const QByteArray& Bytes) {
  if (Bytes.startsWith("{\\rtf")) {
    FRichEdit->setPlainText(VelRtfToPlainText(Bytes));
    return;
  }
  const QString text = IsValidUtf8(Bytes) ? QString::fromUtf8(Bytes) : AnsiDecode(Bytes);
  if (Qt::mightBeRichText(text))
    FRichEdit->setHtml(text);
  else
    FRichEdit->setPlainText(text);
}

// The output is HTML whatever was loaded, so a value read from RTF or plain text changes its form
// once saved.
QByteArray TVelRichEditor::SaveToBytes() const { return FRichEdit->toHtml().toUtf8(); }

void TVelRichEditor::LoadFromStream(QIODevice& Stream) { LoadFromBytes(Stream.readAll()); }

void TVelRichEditor::SaveToStream(QIODevice& Stream) const { Stream.write(SaveToBytes()); }

void TVelRichEditor::LoadFromFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取文件 %1：%2").arg(FileName, f.errorString()));
  LoadFromStream(f);
}

void TVelRichEditor::SaveToFile(const QString& FileName) const {
  QFile f(FileName);
  // Opening empties an existing file before the new text is written.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EVelError(QStringLiteral("无法写入文件 %1：%2").arg(FileName, f.errorString()));
  SaveToStream(f);
}

// Counts UTF-16 units of the plain text, line breaks included and markup left out.
int TVelRichEditor::GetTextLen() const { return FRichEdit->toPlainText().size(); }

bool TVelRichEditor::ReadOnly() const { return FRichEdit->isReadOnly(); }

void TVelRichEditor::SetReadOnly(bool Value) {
  // Switching read-only off needs no flags of its own, since setReadOnly(false) restores the
  // editing ones. Links work in both states because TVelRichTextEdit handles the clicks itself.
  FRichEdit->setReadOnly(Value);
  // A read-only text still opens its links.
  if (Value) FRichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  UpdatePaste();
}

void TVelRichEditor::SetShowToolBar(bool Value) {
  FShowToolBar = Value;
  FToolBar->setVisible(Value);
}

void TVelRichEditor::MergeFormat(const QTextCharFormat& Format) {
  // The selection, or else the word at the caret.
  QTextCursor cursor = FRichEdit->textCursor();
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  // textCursor returned a copy, so selecting the word does not show on screen. The second merge,
  // on the editor itself, makes the format apply to text typed next.
  cursor.mergeCharFormat(Format);
  FRichEdit->mergeCurrentCharFormat(Format);
}

void TVelRichEditor::ApplyStyles() {
  QTextCharFormat format;
  // All three properties are set on every click, so the selection takes the state of the three
  // buttons together, not just of the one pressed.
  format.setFontWeight(FFontStyleButtons[0]->isChecked() ? QFont::Bold : QFont::Normal);
  format.setFontItalic(FFontStyleButtons[1]->isChecked());
  format.setFontUnderline(FFontStyleButtons[2]->isChecked());
  MergeFormat(format);
}

void TVelRichEditor::ApplyAlignment(QToolButton* Sender) {
  // AlignAbsolute keeps left and right literal; without it Qt swaps them in right-to-left
  // paragraphs.
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter, Qt::AlignRight | Qt::AlignAbsolute};
  for (int i = 0; i < 3; ++i) {
    // The click has already toggled the button, so a second click on the active alignment would
    // switch it off; this turns it on again and clears the other two.
    FAlignmentButtons[i]->setChecked(FAlignmentButtons[i] == Sender);
    if (FAlignmentButtons[i] == Sender) FRichEdit->setAlignment(kAlign[i]);
  }
}

void TVelRichEditor::ChooseColor() {
  QColorDialog dialog(FRichEdit->textColor(), this);
  dialog.setWindowTitle(QStringLiteral("颜色"));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  QTextCharFormat format;
  format.setForeground(dialog.currentColor());
  MergeFormat(format);
}

void TVelRichEditor::SetVerticalAlignment(QToolButton* Sender) {
  // The click has already changed the button, so this is the new state: unchecked means back to
  // the normal baseline. The other button is released because a character has a single vertical
  // alignment.
  const bool down = Sender->isChecked();
  QToolButton* other = Sender == FSuperScriptButton ? FSubScriptButton : FSuperScriptButton;
  if (down) other->setChecked(false);
  QTextCharFormat format;
  format.setVerticalAlignment(!down                          ? QTextCharFormat::AlignNormal
                              : Sender == FSuperScriptButton ? QTextCharFormat::AlignSuperScript
                                                             : QTextCharFormat::AlignSubScript);
  MergeFormat(format);
}

void TVelRichEditor::InsertPicture() {
  const QString file = VelFileDialogs::OpenFileName(this, QStringLiteral("图片"), QStringLiteral("位图文件(*.bmp)|*.bmp"));
  if (!file.isEmpty()) InsertPictureFile(file);
}

QImage VelReadPictureFile(const QString& FileName) {
  QImageReader reader(FileName);
  const QImage image = reader.read();
  // The failure is reported here, so InsertPictureFile only returns false and leaves the text
  // alone.
  if (image.isNull()) VelDialogs::ShowInfo(QStringLiteral("无法读取图片文件“%1”。").arg(FileName));
  return image;
}

bool TVelRichEditor::InsertPictureFile(const QString& FileName) {
  const QImage image = VelReadPictureFile(FileName);
  if (image.isNull()) return false;
  InsertImage(FRichEdit, image);
  return true;
}

void TVelRichEditor::UpdateSelectionStates() {
  if (!FRichEdit || !FFontComboBox) return;
  // Held until the end because setting the font box below emits currentFontChanged, whose handler
  // would otherwise format the text.
  FUpdating = true;
  const QTextCharFormat format = FRichEdit->currentCharFormat();
  // Weights above bold also show as bold, while a semi-bold weight of 600 does not.
  FFontStyleButtons[0]->setChecked(format.fontWeight() >= QFont::Bold);
  FFontStyleButtons[1]->setChecked(format.fontItalic());
  FFontStyleButtons[2]->setChecked(format.fontUnderline());
  const Qt::Alignment align = FRichEdit->alignment();
  // Left is shown when no other horizontal alignment is set. Justified text checks none of the
  // three buttons.
  FAlignmentButtons[0]->setChecked(!(align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
  FAlignmentButtons[1]->setChecked(bool(align & Qt::AlignHCenter));
  FAlignmentButtons[2]->setChecked(bool(align & Qt::AlignRight));
  FSuperScriptButton->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  FSubScriptButton->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
  // Text without a family or size of its own shows the editor's font. Sizes are rounded to whole
  // points, so 10.5 appears as 11, though the text keeps 10.5.
  const QStringList families = format.fontFamilies().toStringList();
  FFontComboBox->setCurrentFont(QFont(families.isEmpty() ? FRichEdit->font().family() : families.first()));
  const double size = format.fontPointSize() > 0 ? format.fontPointSize() : FRichEdit->font().pointSizeF();
  FFontSizeComboBox->setCurrentText(QString::number(qRound(size)));
  const bool selected = FRichEdit->textCursor().hasSelection();
  FCutButton->setEnabled(selected && !FRichEdit->isReadOnly());
  FCopyButton->setEnabled(selected);
  FUpdating = false;
}

void TVelRichEditor::UpdatePaste() {
  // canPaste asks canInsertFromMimeData about the clipboard, so the button follows both the
  // content there and the read-only state.
  if (FPasteButton && FRichEdit) FPasteButton->setEnabled(!FRichEdit->isReadOnly() && FRichEdit->canPaste());
}
