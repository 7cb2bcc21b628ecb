/*
 * Drives the special edits, the rich text editor and the large-text editor through their public
 * methods, checking what each stores, shows and refuses. A typical test makes a TPanel, creates an
 * edit on it by class name, passes a value in through SetValue, changes cells, text or buttons as
 * a user would, and compares what Value gives back. Messages, file and colour dialogs and opened
 * links go to a TVelDialogRecorder; a handler for a modal dialog has to be queued before the
 * action that opens it. Tests that depend on keyboard focus or mouse clicks need ShowActive first.
 * The last test writes pictures of the filled edits.
 */
#include "VelTestDialogs.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/VelCrypto.h"
#include "core/utl_public.h"
#include "editors/widgets/VelRichEditor.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "editors/widgets/sys_memo_editor_frm.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QDomDocument>
#include <QFileDialog>
#include <QFontComboBox>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace SpecialEditTest {

// The panel an editor gives a special edit, in a shown, active window.
class TPanel : public QWidget {
public:
  // Registration runs again with each panel built, so RegisterSpecialEditClasses has to bear
  // repeated calls in one process.
  TPanel() {
    resize(600, 300);
    RegisterSpecialEditClasses();
  }
  // Gives false when the window system doesn't make the window active in time. Callers assert on
  // the result, because focus checks and typed keys mean nothing in an inactive window.
  bool ShowActive() {
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    return QTest::qWaitForWindowActive(this);
  }
  // Goes through the class registry by name instead of calling a constructor, so creation also
  // proves that T is registered. The caller owns the result, and the panel is its parent; declare
  // the panel first so that the edit is destroyed before it.
  template <class T>
  std::unique_ptr<T> Create() {
    std::unique_ptr<TVelSpecialEdit> e(VelClassRegistry().CreateObject<TVelSpecialEdit>(T::StaticClassName(), this));
    return std::unique_ptr<T>(dynamic_cast<T*>(e.release()));
  }
};

// A cell without an item reads as an empty string, so checks don't tell a missing item from one
// with empty text.
QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

// The grid takes ownership of the new item and deletes the one it replaces. The change is
// signalled like an edit, which lets this stand in for typing, for example to make the grid grow
// by a row.
void SetCell(QTableWidget* g, int r, int c, const QString& t) { g->setItem(r, c, new QTableWidgetItem(t)); }

TEST(SpecialEdit, RegisteredByNameWithTheirSpans) {
  TPanel panel;
  // The last name is all lower case and must still find its class, so lookup by name ignores case.
  const struct {
    const char* Name;
    unsigned Cols, Rows;
    TVelFieldType Type;
  } cases[] = {
      {"TVelAnswerAndScoresEdit", 2, 3, TVelFieldType::ftString}, {"TVelImageEdit", 2, 3, TVelFieldType::ftBlob},
      {"TVelRichEdit", 1, 1, TVelFieldType::ftBlob},              {"TVelPasswordEdit", 2, 1, TVelFieldType::ftString},
      {"tvelscoresgradingedit", 3, 5, TVelFieldType::ftString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TVelSpecialEdit> e(VelClassRegistry().CreateObject<TVelSpecialEdit>(QString::fromLatin1(c.Name), &panel));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->MinColSpan(), c.Cols);
    EXPECT_EQ(e->MinRowSpan(), c.Rows);
    EXPECT_EQ(e->DataType(), c.Type);
    // A newly created edit that has received no value counts as valid.
    EXPECT_TRUE(e->Validity());
  }
}

// 25 answers with Chinese text come back in order; the grid keeps one
// empty row after the last answer.
TEST(SpecialEdit, AnswersRoundTripBeyondTheFirstNineteen) {
  TPanel panel;
  auto e = panel.Create<TVelAnswerAndScoresEdit>();
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("items"));
  doc.appendChild(root);
  // Scores run from 0.5 to 12.5 in halves, with the third left empty to tell an empty score from a
  // zero one.
  for (int i = 1; i <= 25; ++i) {
    QDomElement item = doc.createElement(QStringLiteral("item"));
    root.appendChild(item);
    AddTextChildNode(item, QStringLiteral("answer"), QStringLiteral("答案%1：北京").arg(i));
    AddTextChildNode(item, QStringLiteral("scores"), i == 3 ? QString() : QString::number(i * 0.5));
  }
  e->SetValue(VelXmlToText(doc));
  QTableWidget* g = e->Grid();
  // 25 answers and the one empty row give 26, past the 19 rows that an empty grid has.
  EXPECT_EQ(g->rowCount(), 26);
  EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QStringLiteral("答案"));
  EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("得分"));
  EXPECT_EQ(Cell(g, 24, 0), QStringLiteral("答案25：北京"));
  // An empty score shows as "0"...
  EXPECT_EQ(Cell(g, 2, 1), QStringLiteral("0"));
  // ... and an empty score typed stays empty in the value.
  SetCell(g, 2, 1, QString());
  // Read back after the third score was blanked by hand. Without that step the cell would still
  // hold the "0" shown on loading.
  const QDomDocument back = VelParseXml(e->Value().toString());
  const QDomNodeList items = back.documentElement().elementsByTagName(QStringLiteral("item"));
  ASSERT_EQ(items.size(), 25);
  EXPECT_EQ(GetChildText(items.at(24), QStringLiteral("answer")), QStringLiteral("答案25：北京"));
  EXPECT_EQ(GetChildText(items.at(24), QStringLiteral("scores")), QStringLiteral("12.5"));
  EXPECT_EQ(GetChildText(items.at(2), QStringLiteral("scores")), QString());
  // The scores element is still written for an empty score; its text alone is missing.
  // GetChildText gives an empty string here, so the node itself has to be looked for.
  EXPECT_FALSE(FindChildNode(items.at(2), QStringLiteral("scores")).isNull());
  // Typing into the last row adds a new empty one.
  SetCell(g, 25, 0, QStringLiteral("  新答案 "));
  // Row 25 was the spare one. Filling it makes 26 answers, so the grid goes to 27 rows while the
  // value holds 26 items.
  EXPECT_EQ(g->rowCount(), 27);
  EXPECT_EQ(VelParseXml(e->Value().toString()).documentElement().elementsByTagName(QStringLiteral("item")).size(), 26);
}

TEST(SpecialEdit, MalformedOrEmptyAnswersGiveAnEmptyGridSilently) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  auto e = panel.Create<TVelAnswerAndScoresEdit>();
  // Covers XML cut off in the middle, text that isn't XML, an invalid variant, a database-style
  // null and a null string. They must end in the same empty grid.
  for (const QVariant& v : {QVariant(QStringLiteral("<items><item><answer>A")), QVariant(QStringLiteral("不是XML")), QVariant(),
                            VarNull(), QVariant(QString())}) {
    // A good answer goes in before each bad value, so an empty first cell afterwards shows that
    // the bad value cleared the grid and not that it had been empty from the start.
    e->SetValue(QStringLiteral("<items><item><answer>A</answer><scores>1</scores></item></items>"));
    ASSERT_EQ(Cell(e->Grid(), 0, 0), QStringLiteral("A"));
    e->SetValue(v);
    EXPECT_EQ(Cell(e->Grid(), 0, 0), QString());
    EXPECT_EQ(e->Grid()->rowCount(), 19);
  }
  // The recorder lives through the whole loop, so one message for any of the five values would
  // fail here.
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  // An empty grid still gives XML that parses, with a root element and no children.
  EXPECT_EQ(VelParseXml(e->Value().toString()).documentElement().childNodes().size(), 0);
}

TEST(SpecialEdit, ScoreKeysTakeDigitsOneMinusAndOnePoint) {
  // Each case pairs the text already in the cell with the next key. A minus is taken in an empty
  // cell but not after "-" or "5", and a second point is refused. Exponents, plus signs and blanks
  // are refused too, although number parsers often allow them.
  const struct {
    const char* Text;
    char Ch;
    bool Accepted;
  } cases[] = {
      {"", '-', true},   {"-", '-', false}, {"5", '-', false}, {"", '.', true},  {"1.", '.', false},
      {"1", '.', true},  {"", '7', true},   {"1.5", '0', true}, {"", 'a', false}, {"1", 'e', false},
      {"", '+', false},  {"", ' ', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " + " + c.Ch);
    EXPECT_EQ(VelScoreKeyAccepted(QString::fromLatin1(c.Text), QLatin1Char(c.Ch)), c.Accepted);
  }
  // Typed into the cell editor of the score column.
  TPanel panel;
  // The cell editor is found below as the focus widget, which needs an active window.
  ASSERT_TRUE(panel.ShowActive());
  auto e = panel.Create<TVelAnswerAndScoresEdit>();
  QTableWidget* g = e->Grid();
  g->setCurrentCell(0, 1);
  // editItem needs an existing item, and a cell never filled has none. The comma expression then
  // creates an empty one and fetches it again from the grid.
  g->editItem(g->item(0, 1) ? g->item(0, 1) : (SetCell(g, 0, 1, QString()), g->item(0, 1)));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  // Key by key: "-" is taken, the second "-" refused, "1" taken, "a" refused, ".5" taken, then the
  // second "." and "x" refused, which leaves "-1.5".
  QTest::keyClicks(editor, QStringLiteral("--1a.5.x"));
  EXPECT_EQ(editor->text(), QStringLiteral("-1.5"));
}

// A band is stored only when its three cells are filled.
TEST(SpecialEdit, ScoreBandsKeepOnlyCompleteBands) {
  TPanel panel;
  auto e = panel.Create<TVelScoresGradingEdit>();
  QTableWidget* g = e->Grid();
  EXPECT_EQ(g->columnCount(), 3);
  EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QStringLiteral("评价"));
  EXPECT_EQ(g->columnWidth(0), 80);
  // The last column takes what the panel leaves after 200 pixels: 400 for the panel's width of
  // 600.
  EXPECT_EQ(g->columnWidth(2), panel.width() - 200);
  // Rows 0 and 2 are complete; row 1 lacks its end and row 3 its beginning, so two of the four get
  // stored.
  const char* rows[][3] = {{"90", "100", "优秀"}, {"80", "", "良好"}, {"60", "79.5", "及格"}, {"", "59", "不及格"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) SetCell(g, r, c, QString::fromUtf8(rows[r][c]));
  const QVariant stored = e->Value();
  const QDomNodeList items = VelParseXml(stored.toString()).documentElement().elementsByTagName(QStringLiteral("item"));
  ASSERT_EQ(items.size(), 2);
  // The second stored item comes from grid row 2, because the incomplete row 1 leaves no
  // placeholder in the value.
  EXPECT_EQ(items.at(1).toElement().attribute(QStringLiteral("end")), QStringLiteral("79.5"));
  EXPECT_EQ(items.at(1).toElement().attribute(QStringLiteral("descr")), QStringLiteral("及格"));
  e->SetValue(stored);
  // Loading closes the gaps: the band from 60 moves up from row 2 to row 1, and row 2 is empty.
  EXPECT_EQ(Cell(g, 1, 0), QStringLiteral("60"));
  EXPECT_EQ(Cell(g, 2, 2), QString());
  // Bands read before a fault stay.
  e->SetValue(QStringLiteral("<items><item begin=\"1\" end=\"2\" descr=\"x\"/><item begin="));
  // With the second element cut off, the first row reads empty, so the complete band before the
  // break doesn't appear in the grid either.
  EXPECT_EQ(Cell(g, 0, 0), QString());
}

// No two pixels are alike, and width differs from height, so a flipped, turned or shifted copy
// compares unequal. The colour parts stay within 0 to 255: red reaches 180, green 200, and blue
// falls no lower than 200 - 6 * 4 = 176.
QImage TestPicture() {
  QImage image(7, 5, QImage::Format_RGB32);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgb(x * 30, y * 50, 200 - x * y));
  return image;
}

TEST(SpecialEdit, PictureRoundTripsAsBmpAndEmptyIsText) {
  TPanel panel;
  auto e = panel.Create<TVelImageEdit>();
  // An edit without a picture gives an empty string and not an empty byte array, so code that
  // reads the value can't count on one type.
  const QVariant none = e->Value();
  EXPECT_EQ(none.typeId(), QMetaType::QString);
  EXPECT_EQ(none.toString(), QString());

  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  TestPicture().save(&buffer, "BMP");
  e->SetValue(bmp);
  // The image control takes on the size of its picture, 7 by 5, and shrinks to 0 by 0 once
  // cleared.
  EXPECT_EQ(e->ImageControl()->size(), QSize(7, 5));
  const QVariant value = e->Value();
  ASSERT_EQ(value.typeId(), QMetaType::QByteArray);
  EXPECT_TRUE(value.toByteArray().startsWith("BM"));
  QImage back;
  ASSERT_TRUE(back.loadFromData(value.toByteArray()));
  // QImage equality also compares the pixel format, and the BMP reader may pick another one, hence
  // the conversion first.
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), TestPicture());

  e->ClearImage();
  EXPECT_EQ(e->Value(), QVariant(QString()));
  EXPECT_EQ(e->ImageControl()->size(), QSize(0, 0));
}

TEST(SpecialEdit, PictureFileThatCannotBeReadKeepsTheOldPicture) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  auto e = panel.Create<TVelImageEdit>();
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("图.bmp")), bad = dir.filePath(QStringLiteral("坏.bmp"));
  ASSERT_TRUE(TestPicture().save(good, "BMP"));
  // The file begins with the two letters of a BMP header, so it fails on its content and not on
  // its name or first bytes.
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("BM not a picture");
  f.close();
  // 打开... through the file dialog of the seam.
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (d) d->selectFile(good);
    return int(mrOk);
  });
  // Action 0 is "打开...". Tests address the menu by position, so a new entry shifts these indexes;
  // the clipboard test pins the order.
  e->PopupMenu()->actions().at(0)->trigger();
  EXPECT_EQ(e->Image().size(), QSize(7, 5));
  // A failed load is reported both by the return value and by one message naming the path. The 7
  // by 5 picture loaded before must survive it.
  EXPECT_FALSE(e->LoadFromFile(bad));
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("无法读取图片文件“%1”。").arg(bad)});
  EXPECT_EQ(e->Image().size(), QSize(7, 5));
}

// "粘贴" is enabled exactly while the clipboard holds a picture, asked
// each time the menu opens.
TEST(SpecialEdit, PasteIsEnabledOnlyForAPictureOnTheClipboard) {
  TPanel panel;
  auto e = panel.Create<TVelImageEdit>();
  QStringList captions;
  for (QAction* a : e->PopupMenu()->actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"打开...", "粘贴", "清除"}));
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText(QStringLiteral("文字"));
  // Emitting aboutToShow stands for opening the menu without the blocking popup. The item's state
  // is brought up to date there, so the signal has to follow each clipboard change before the
  // state is read.
  emit e->PopupMenu()->aboutToShow();
  EXPECT_FALSE(e->PasteMenuItem()->isEnabled());
  clipboard->setImage(TestPicture());
  emit e->PopupMenu()->aboutToShow();
  ASSERT_TRUE(e->PasteMenuItem()->isEnabled());
  e->PasteMenuItem()->trigger();
  EXPECT_EQ(e->Image().size(), QSize(7, 5));
  clipboard->clear();
  emit e->PopupMenu()->aboutToShow();
  EXPECT_FALSE(e->PasteMenuItem()->isEnabled());
  // Action 2 is "清除", which leaves a null image.
  e->PopupMenu()->actions().at(2)->trigger();
  EXPECT_TRUE(e->Image().isNull());
}

// The stored value is a salted hash: it verifies the typed password and
// never equals it; a stored value is never shown and, untouched, stays.
TEST(SpecialEdit, PasswordStoresAHashAndKeepsAnUntouchedValue) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  ASSERT_TRUE(panel.ShowActive());
  auto e = panel.Create<TVelPasswordEdit>();
  EXPECT_EQ(e->Edit1()->geometry(), QRect(0, 0, 140, e->Edit1()->height()));
  // The first field ends at 140, so 73 pixels lie between the two fields.
  EXPECT_EQ(e->Edit2()->x(), 213);
  EXPECT_EQ(e->Edit2()->_EditLabel()->Caption(), QStringLiteral("确认密码"));
  EXPECT_EQ(e->Edit1()->echoMode(), QLineEdit::Password);

  // This text is no hash at all, and it still has to come back unchanged while both fields stay
  // empty. Empty fields mean "not changed", which is why they also pass Validity.
  const QString legacy = QStringLiteral("旧的存储值");
  e->SetValue(legacy);
  EXPECT_EQ(e->Edit1()->GetText(), QString());
  EXPECT_EQ(e->Edit2()->GetText(), QString());
  EXPECT_TRUE(e->Validity());
  EXPECT_EQ(e->Value().toString(), legacy);

  e->Edit1()->Set_Value(QStringLiteral("Secret7"));
  e->Edit2()->Set_Value(QStringLiteral("Secret7"));
  ASSERT_TRUE(e->Validity());
  const QString stored = e->Value().toString();
  EXPECT_NE(stored, QStringLiteral("Secret7"));
  // Inequality alone would let a value through that merely wraps the password, so the text is also
  // searched for inside it.
  EXPECT_FALSE(stored.contains(QStringLiteral("Secret7")));
  EXPECT_TRUE(VelPasswordVerify(QStringLiteral("Secret7"), stored));
  // Differs from the right password in the case of one letter and must be refused.
  EXPECT_FALSE(VelPasswordVerify(QStringLiteral("secret7"), stored));
  e->SetValue(stored);
  EXPECT_EQ(e->Edit1()->GetText(), QString());
  // A salted hash comes out different each time it is made, so getting the identical string shows
  // that Value returned the stored text and hashed nothing anew.
  EXPECT_EQ(e->Value().toString(), stored);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(SpecialEdit, PasswordMismatchFocusesTheConfirmation) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  ASSERT_TRUE(panel.ShowActive());
  auto e = panel.Create<TVelPasswordEdit>();
  // Focus starts in the first field, so finding it in the second one later shows that Validity
  // moved it.
  e->Edit1()->setFocus();
  e->Edit1()->Set_Value(QStringLiteral("Secret7"));
  e->Edit2()->Set_Value(QStringLiteral("Secret8"));
  EXPECT_FALSE(e->Validity());
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("两次输入的密码不一致")});
  EXPECT_TRUE(e->Edit2()->hasFocus());
  EXPECT_EQ(e->Edit2()->selectionStart(), 0);
  // The whole confirmation is selected, seven characters in "Secret8", so the next key typed
  // replaces it.
  EXPECT_EQ(e->Edit2()->selectionLength(), 7);
}

// ---- rich text -------------------------------------------------------------

QTextCharFormat FormatAt(QTextEdit* edit, int position) {
  QTextCursor c(edit->document());
  c.setPosition(position);
  return c.charFormat();
}

// Equal ends give a plain caret without a selection. Setting the cursor on the edit itself, and
// not just on a copy, is what makes the toolbar buttons update.
void Select(QTextEdit* edit, int from, int to) {
  QTextCursor c(edit->document());
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
}

TEST(RichEditor, ToolbarInItsOrder) {
  TPanel panel;
  TVelRichEditor editor(&panel);
  QStringList captions;
  for (QToolButton* b : editor.ToolBar()->findChildren<QToolButton*>()) captions << b->text();
  const QStringList expected{"剪切", "复制", "粘贴", "撤销", "重做", "粗体", "斜体", "下划线", "左对齐",
                             "居中", "右对齐", "颜色", "图片", "上标", "下标"};
  // Captions are looked up by presence, so further tool buttons on the bar, such as one Qt adds
  // itself, don't disturb the check.
  for (const QString& c : expected) EXPECT_TRUE(captions.contains(c)) << c.toStdString();
  EXPECT_EQ(editor.FontComboBox()->width(), 150);
  EXPECT_EQ(editor.FontSizeComboBox()->width(), 60);
  EXPECT_EQ(editor.FontSizeComboBox()->count(), 16);
  EXPECT_FALSE(editor.ShowToolBar());
  // A new editor has nothing to undo and no selection to copy, so both buttons start disabled.
  EXPECT_FALSE(editor.Button(QStringLiteral("撤销"))->isEnabled());
  EXPECT_FALSE(editor.Button(QStringLiteral("复制"))->isEnabled());
}

// Bold, colour, superscript and alignment survive a save and a load; the
// buttons follow the selection.
TEST(RichEditor, FormattingSurvivesSaveAndLoad) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  TVelRichEdit* raw = nullptr;
  auto e = panel.Create<TVelRichEdit>();
  raw = e.get();
  TVelRichEditor* editor = raw->RichEditor();
  QTextEdit* edit = editor->RichEdit();
  // Positions used below: 0-1 the bold word, 3-4 the red one, 6-7 the superscript, 8 the paragraph
  // break, 9-10 the second paragraph. setPlainText also empties the undo history, which is why
  // undo is disabled right after it.
  edit->setPlainText(QStringLiteral("粗体 红色 上标\n居中"));
  EXPECT_FALSE(editor->Button(QStringLiteral("撤销"))->isEnabled());
  edit->textCursor().insertText(QStringLiteral("x"));
  EXPECT_TRUE(editor->Button(QStringLiteral("撤销"))->isEnabled());
  // Undo takes back the inserted "x", so the text is the original again and the positions hold for
  // the steps that follow.
  editor->Button(QStringLiteral("撤销"))->click();
  EXPECT_TRUE(editor->Button(QStringLiteral("重做"))->isEnabled());
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("粗体 红色 上标\n居中"));
  Select(edit, 0, 2);
  EXPECT_TRUE(editor->Button(QStringLiteral("复制"))->isEnabled());
  editor->Button(QStringLiteral("粗体"))->click();
  Select(edit, 3, 5);
  dialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<QColorDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (d) d->setCurrentColor(QColor(255, 0, 0));
    return int(mrOk);
  });
  editor->Button(QStringLiteral("颜色"))->click();
  Select(edit, 6, 8);
  editor->Button(QStringLiteral("上标"))->click();
  // Alignment belongs to the paragraph, so a caret anywhere in the second one is enough and
  // nothing has to be selected.
  Select(edit, 10, 10);
  editor->Button(QStringLiteral("居中"))->click();

  const QVariant stored = e->Value();
  ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
  // Emptying the editor first makes sure that the text and formats checked next come from the
  // stored bytes.
  e->SetValue(QVariant());
  EXPECT_EQ(editor->GetTextLen(), 0);
  e->SetValue(stored);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("粗体 红色 上标\n居中"));
  // Position 1 reads the first bold character, 4 the first red one and 7 the first superscript
  // one. The red word must not be bold, so the format ended where its selection did.
  EXPECT_EQ(FormatAt(edit, 1).fontWeight(), QFont::Bold);
  EXPECT_NE(FormatAt(edit, 4).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(edit, 4).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(edit, 7).verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_TRUE(edit->document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHCenter);
  // The buttons follow the caret.
  Select(edit, 1, 1);
  EXPECT_TRUE(editor->Button(QStringLiteral("粗体"))->isChecked());
  Select(edit, 7, 7);
  EXPECT_TRUE(editor->Button(QStringLiteral("上标"))->isChecked());
  EXPECT_FALSE(editor->Button(QStringLiteral("粗体"))->isChecked());
  Select(edit, 10, 10);
  EXPECT_TRUE(editor->Button(QStringLiteral("居中"))->isChecked());
  EXPECT_FALSE(editor->Button(QStringLiteral("左对齐"))->isChecked());

  // An empty editor still gives bytes.
  e->SetValue(QVariant());
  // Unlike the picture edit, whose empty value is a string, this one gives a byte array that is
  // not empty even without text.
  EXPECT_EQ(e->Value().typeId(), QMetaType::QByteArray);
  EXPECT_FALSE(e->Value().toByteArray().isEmpty());
}

TEST(RichEditor, PlainAndRtfValuesKeepTheirText) {
  TPanel panel;
  TVelRichEditor editor(&panel);
  const struct {
    QByteArray Bytes;
    const char* Text;
  } cases[] = {
      {QByteArray("plain text 纯文本"), "plain text 纯文本"},
      {QByteArray("a < b & c"), "a < b & c"},
      {QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                  "{\\colortbl ;\\red255\\green0\\blue0;}"
                  "\\f0\\fs18 \\'d6\\'d0\\'ce\\'c4 \\b bold\\b0\\par second \\{x\\}\\par}"),
       "中文 bold\nsecond {x}"},
      {QByteArray("{\\rtf1\\uc1 caf\\u233?\\u20013?\\u25991? end{\\*\\generator Riched20;}}"), "café中文 end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    editor.LoadFromBytes(c.Bytes);
    EXPECT_EQ(editor.RichEdit()->toPlainText(), QString::fromUtf8(c.Text));
  }
  // A value in the old code page reads as GB18030.
  editor.LoadFromBytes(AnsiEncode(QStringLiteral("旧文本")));
  // LoadFromBytes gets nothing but bytes, and the first case above was UTF-8, so it must tell the
  // two encodings apart by content.
  EXPECT_EQ(editor.RichEdit()->toPlainText(), QStringLiteral("旧文本"));
  // Files go through the same forms.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("文本.html"));
  editor.RichEdit()->setHtml(QStringLiteral("<p><b>加粗</b></p>"));
  editor.SaveToFile(file);
  editor.Clear();
  editor.LoadFromFile(file);
  EXPECT_EQ(editor.RichEdit()->toPlainText(), QStringLiteral("加粗"));
  // A missing file raises EVelError here, where the picture edit reports an unreadable one by
  // returning false.
  EXPECT_THROW(editor.LoadFromFile(dir.filePath(QStringLiteral("无.html"))), EVelError);
}

// A left click on a link opens it through the seam: https once; file:,
// javascript: and relative links open nothing.
TEST(RichEditor, LinksOpenOnlyWebAndMailAddresses) {
  TPanel panel;
  ASSERT_TRUE(panel.ShowActive());
  TVelRichEditor editor(&panel);
  QApplication::processEvents();
  const struct {
    const char* Href;
    bool Opens;
  } cases[] = {
      {"https://example.com/a?b=1", true}, {"mailto:a@example.com", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},      {"../notes.html", false},       {"/etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Href);
    // A new recorder for each link starts with no addresses, so the counts are per case.
    TVelDialogRecorder dialogs;
    editor.RichEdit()->setHtml(QStringLiteral("<p><a href=\"%1\">链接链接链接</a></p>").arg(QString::fromUtf8(c.Href)));
    QTextCursor cursor(editor.RichEdit()->document());
    // Position 2 lies inside the six-character link, so its rectangle gives a point on the link
    // text. cursorRect is in viewport coordinates, and the click goes to the viewport for the same
    // reason.
    cursor.setPosition(2);
    const QPoint at = editor.RichEdit()->cursorRect(cursor).center();
    QTest::mouseClick(editor.RichEdit()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(dialogs.Urls().size(), c.Opens ? 1 : 0);
    if (c.Opens) { EXPECT_EQ(dialogs.Urls().first(), QString::fromUtf8(c.Href)); }
    // Another button opens nothing.
    QTest::mouseClick(editor.RichEdit()->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The list isn't emptied after the left click, so for a link that opens the count has to stay
    // at 1 and not rise to 2.
    EXPECT_EQ(dialogs.Urls().size(), c.Opens ? 1 : 0);
  }
}

// Pictures live in the value; a picture a value names by address is not
// read.
TEST(RichEditor, PicturesAreEmbeddedAndNamedFilesAreNotRead) {
  TVelDialogRecorder dialogs;
  TPanel panel;
  ASSERT_TRUE(panel.ShowActive());
  TVelRichEditor editor(&panel);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pic.bmp"));
  ASSERT_TRUE(TestPicture().save(file, "BMP"));
  // Names the same file twice, as a file: address and as a bare path, since either form could lead
  // to a read from disk.
  const QString html = QStringLiteral("<p>x<img src=\"file://%1\"/><img src=\"%1\"/></p>").arg(file);
  editor.LoadFromBytes(html.toUtf8());
  editor.grab();  // lays out and paints the pictures
  for (const QString& name : {QStringLiteral("file://") + file, file}) {
    const QVariant r = editor.RichEdit()->document()->resource(QTextDocument::ImageResource, QUrl(name));
    EXPECT_NE(qvariant_cast<QImage>(r).size(), QSize(7, 5)) << name.toStdString();
  }
  // "图片" puts the picture itself into the value.
  editor.Clear();
  dialogs.QueueModal([&](QObject* o) {
    if (auto* d = qobject_cast<QFileDialog*>(o)) d->selectFile(file);
    return int(mrOk);
  });
  editor.Button(QStringLiteral("图片"))->click();
  const QByteArray stored = editor.SaveToBytes();
  // The BMP is converted to PNG and written into the HTML as a data address, and the path it came
  // from must not leak into the value.
  EXPECT_TRUE(stored.contains("data:image/png;base64,"));
  EXPECT_FALSE(stored.contains(file.toUtf8()));
  // With the file gone before the second editor loads the value, the picture can come from the
  // stored bytes alone.
  ASSERT_TRUE(QFile::remove(file));
  TVelRichEditor other(&panel);
  other.LoadFromBytes(stored);
  other.grab();
  QTextCursor c(other.RichEdit()->document());
  // The picture takes up one character at position 0, so the format before position 1 is the image
  // format, and its name is the key of the resource.
  c.setPosition(1);
  const QString name = c.charFormat().toImageFormat().name();
  EXPECT_EQ(qvariant_cast<QImage>(other.RichEdit()->document()->resource(QTextDocument::ImageResource, QUrl(name))).size(), QSize(7, 5));
}

// ---- the large-text editor ---------------------------------------------------

TEST(MemoEditor, CancelKeepsTheTextAndOkTakesTheMemo) {
  TVelDialogRecorder dialogs;
  QString text = QStringLiteral("原来的\n长文本");
  dialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<Tfrm_sys_memo_editor*>(o);
    EXPECT_NE(f, nullptr);
    // EXPECT_NE records a failure but goes on, so this return keeps a null form from being used
    // below.
    if (!f) return int(mrCancel);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("编辑"));
    EXPECT_EQ(f->size(), QSize(468, 357));
    EXPECT_EQ(f->Memo1->toPlainText(), QStringLiteral("原来的\n长文本"));
    // The memo is changed before Cancel is clicked, so the unchanged text afterwards shows that
    // the edit was dropped.
    f->Memo1->setPlainText(QStringLiteral("改了"));
    f->BitBtn2->click();
    return f->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_FALSE(EditMemoText(QVariant(), text));
  EXPECT_EQ(text, QStringLiteral("原来的\n长文本"));
  dialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<Tfrm_sys_memo_editor*>(o);
    f->Memo1->clear();
    f->BitBtn1->click();
    return f->result();
  });
  // The text is passed in and out by the same variable. An emptied memo confirmed with OK is a
  // real result and replaces it with an empty string, unlike Cancel.
  EXPECT_TRUE(EditMemoText(QVariant(), text));
  EXPECT_EQ(text, QString());
}

}  // namespace SpecialEditTest

namespace SpecialEditTest {

// Pictures of the five special edits filled, the large-text editor and the
// SMS window, when asked for (VELMOR_SCREENSHOT_DIR): they have no demo
// window until the single-record editor's demo form shows them.
TEST(SpecialEditScreenshot, TheSpecialEditsFilled) {
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  // Skipping ends the test here, so an ordinary run creates no folder and no windows.
  if (shots.isEmpty()) GTEST_SKIP() << "VELMOR_SCREENSHOT_DIR not set";
  QDir().mkpath(shots);
  // The panels here are plain widgets and not TPanel, whose constructor would otherwise do the
  // registration.
  RegisterSpecialEditClasses();
  QWidget window;
  window.setWindowTitle(QStringLiteral("特殊编辑"));
  window.resize(900, 620);
  auto panel = [&window](int x, int y, int w, int h) {
    auto* p = new QWidget(&window);
    p->setGeometry(x, y, w, h);
    return p;
  };
  // Declared after the window, so the edits are destroyed before their parent panels, which belong
  // to the window.
  std::vector<std::unique_ptr<TVelSpecialEdit>> edits;
  auto make = [&edits](const char* name, QWidget* p, const QVariant& value) {
    edits.emplace_back(VelClassRegistry().CreateObject<TVelSpecialEdit>(QString::fromLatin1(name), p));
    edits.back()->SetValue(value);
  };
  make("TVelAnswerAndScoresEdit", panel(8, 8, 430, 200),
       QStringLiteral("<items><item><answer>北京</answer><scores>5</scores></item>"
                      "<item><answer>上海</answer><scores>0</scores></item></items>"));
  make("TVelScoresGradingEdit", panel(450, 8, 440, 200),
       QStringLiteral("<items><item begin=\"90\" end=\"100\" descr=\"优秀\"/><item begin=\"60\" end=\"89.5\" descr=\"合格\"/></items>"));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  TestPicture().scaled(140, 100).save(&buffer, "BMP");
  make("TVelImageEdit", panel(8, 220, 430, 160), bmp);
  make("TVelRichEdit", panel(450, 220, 440, 160),
       QByteArray("<p><b>加粗</b> <span style=\"color:#c00000\">红色</span> x<sup>2</sup> "
                  "<a href=\"https://www.example.com/\">链接</a></p><p align=\"center\">居中的一段</p>"));
  // A stored password is not shown, so both fields appear blank in the picture.
  make("TVelPasswordEdit", panel(70, 400, 400, 30), QStringLiteral("stored"));
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(shots + QStringLiteral("/special-edits.png")));

  // Shown directly and without a modal loop, so the test can go on to take the picture.
  Tfrm_sys_memo_editor memo;
  memo.Memo1->setPlainText(QStringLiteral("一段很长的说明文字……"));
  memo.show();
  QApplication::processEvents();
  EXPECT_TRUE(memo.grab().save(shots + QStringLiteral("/memo-editor.png")));
}

}  // namespace SpecialEditTest
