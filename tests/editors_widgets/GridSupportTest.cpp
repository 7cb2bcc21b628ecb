/*
 * Exercises the classes around the grid: grouping and bulk updates over a recordset, a drop-down
 * button, theme colours, the debug window with its log, and the paint cache. The data tests build
 * fresh recordsets from one helper, move filter and cursor, then expect both back after a call,
 * even one that raises. The theme manager, debugger and paint cache are shared by the whole
 * process, so the ring test clears the cache before it counts anything. The drawing tests compare
 * pixels of off-screen images; fonts, widgets and the clipboard need a running Qt application.
 */
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelDataSetHandler.h"
#include "editors/widgets/VelGridDelegate.h"
#include "editors/widgets/VelDebugger.h"
#include "editors/widgets/VelDropButton.h"
#include "editors/widgets/VelThemeManager.h"
#include "VelTestDialogs.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Rows of (name, qty): b 1, a 2, b 3, c 4.
TVelRecordsetPtr Letters() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("name"), TVelFieldType::ftWideString, 10);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  rs->AppendRecord({QStringLiteral("b"), 1});
  rs->AppendRecord({QStringLiteral("a"), 2});
  rs->AppendRecord({QStringLiteral("b"), 3});
  rs->AppendRecord({QStringLiteral("c"), 4});
  rs->First();
  return rs;
}

}  // namespace

TEST(DataSetHandler, GroupByKeepsFirstSeenOrderAndTheState) {
  TVelDataSetHandler handler;
  auto rs = Letters();
  // This filter hides c 4, which lets the calls below show whether GroupBy works under the
  // dataset's own filter or under the condition passed to it.
  rs->SetFilter(QStringLiteral("qty < 4"));
  rs->SetRecNo(2);
  const TVelBookmark at = rs->Bookmark();
  const QStringList& all = handler.GroupBy(*rs, QStringLiteral("name"), QString());
  EXPECT_EQ(all, (QStringList{"b", "a"}));  // b, a, b under the dataset's own filter
  // A condition replaces the dataset's filter instead of narrowing it: c has qty 4, which "qty <
  // 4" would have shut out. The field name is matched without regard to case.
  const QStringList& big = handler.GroupBy(*rs, QStringLiteral("NAME"), QStringLiteral("qty >= 3"));
  EXPECT_EQ(big, (QStringList{"b", "c"}));
  EXPECT_EQ(rs->Filter(), QStringLiteral("qty < 4"));
  EXPECT_EQ(rs->Bookmark(), at);
  EXPECT_EQ(all, (QStringList{"b", "a"}));  // earlier lists stay valid
  // A missing field raises; the state comes back.
  EXPECT_THROW(handler.GroupBy(*rs, QStringLiteral("nosuch"), QStringLiteral("qty > 1")), EVelError);
  // The call failed after being given "qty > 1", so finding the old filter and bookmark here, and
  // no state left over, shows that the saved state is also restored on the error path.
  EXPECT_EQ(rs->Filter(), QStringLiteral("qty < 4"));
  EXPECT_EQ(rs->Bookmark(), at);
  EXPECT_EQ(handler.StateCount(), 0);
  // Variants: nothing to group gives an empty list.
  EXPECT_TRUE(handler.GroupBy(QVariant(), QStringLiteral("name"), QString()).isEmpty());
  // This recordset has no fields at all, yet "name" raises nothing here, unlike the missing field
  // above.
  EXPECT_TRUE(handler.GroupBy(VarFromRecordset(TVelRecordset::Create()), QStringLiteral("name"), QString()).isEmpty());
  EXPECT_EQ(handler.GroupBy(VarFromRecordset(Letters()), QStringLiteral("name"), QString()), (QStringList{"b", "a", "c"}));
}

TEST(DataSetHandler, NestedStatesRestoreInReverse) {
  TVelDataSetHandler handler;
  auto rs = Letters();
  rs->SetRecNo(2);
  const TVelBookmark outer = rs->Bookmark();
  // SaveState returns the index of the state it pushed, and RestoreState takes that index back.
  // Indexes count up from 0, so the inner state gets 1.
  EXPECT_EQ(handler.SaveState(*rs), 0);
  rs->SetFilter(QStringLiteral("name = 'b'"));
  rs->Last();
  const TVelBookmark inner = rs->Bookmark();
  EXPECT_EQ(handler.SaveState(*rs), 1);
  // Filter and cursor are moved away from both saved states, otherwise the restores below could
  // pass without doing anything.
  rs->SetFilter(QString());
  rs->First();
  handler.RestoreState(*rs, 1);
  EXPECT_EQ(rs->Filter(), QStringLiteral("name = 'b'"));
  EXPECT_EQ(rs->Bookmark(), inner);
  handler.RestoreState(*rs, 0);
  EXPECT_EQ(rs->Filter(), QString());
  EXPECT_EQ(rs->Bookmark(), outer);
  // Restoring a state uses it up, so asking for index 0 a second time raises.
  EXPECT_THROW(handler.RestoreState(*rs, 0), EVelError);
}

TEST(DataSetHandler, UpdateWhenSetsTheMatchingRows) {
  TVelDataSetHandler handler;
  auto rs = Letters();
  // The new value takes rows out of the condition: none is skipped.
  handler.UpdateWhen(*rs, QStringLiteral("name"), QStringLiteral("z"), QStringLiteral("name = 'b'"));
  // Names are now z, a, z, c. Had the row b 3 been skipped when b 1 left the filter, a "b" would
  // still be in the list.
  EXPECT_EQ(handler.GroupBy(*rs, QStringLiteral("name"), QString()), (QStringList{"z", "a", "c"}));
  EXPECT_EQ(rs->Filter(), QString());
  // An empty condition means every row, taking the sum from 10 to 0. The variant refers to the
  // same recordset, since the result is read through rs.
  handler.UpdateWhen(VarFromRecordset(rs), QStringLiteral("qty"), 0, QString());
  EXPECT_EQ(rs->ViewSum(rs->FieldIndex(QStringLiteral("qty"))), 0.0);
  // Text that is no number cannot go into the integer field; the conversion error must still leave
  // no saved state behind.
  EXPECT_THROW(handler.UpdateWhen(*rs, QStringLiteral("qty"), QStringLiteral("x"), QString()), EVelConvertError);
  EXPECT_EQ(handler.StateCount(), 0);
  handler.UpdateWhen(QVariant(), QStringLiteral("qty"), 1, QString());  // nothing
}

TEST(DropButton, ItemsDefaultsAndWidth) {
  TVelDropButton button;
  QStringList fired;
  // Each firing is recorded as caption=value, so the order and the arguments of the calls can be
  // compared in one list.
  button.Set_OnDropDown([&](TVelDropButton*, const QString& caption, int value) { fired << QStringLiteral("%1=%2").arg(caption).arg(value); });
  QAction* first = button._AddNvItem(QStringLiteral("Excel"), 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), QStringLiteral("mnuAddFields"));
  EXPECT_EQ(button._AddNvItem(QStringLiteral("EXCEL"), 11), nullptr);  // capitals ignored
  QAction* second = button._AddNvItem(QStringLiteral("文本"), 20);
  EXPECT_EQ(button._ItemCount(), 2);
  // The item added first becomes the default, and adding a second one does not change that.
  EXPECT_TRUE(button.IsDefaultItem(first));
  EXPECT_FALSE(button.IsDefaultItem(second));
  second->trigger();
  EXPECT_EQ(fired, QStringList{"文本=20"});
  EXPECT_EQ(button._SepWidth(), 11);
  EXPECT_THROW(button.Set_SepWidth(-1), EVelError);
  // The throw itself is demanded by the line above; this block only reads the message text. A
  // refused width leaves the old value of 11 in place.
  try {
    button.Set_SepWidth(-5);
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("SepWidth Value than 0!"));
  }
  EXPECT_EQ(button._SepWidth(), 11);
  // Without a drop part the main part runs the default item.
  button.Set_SepWidth(0);
  // Choosing the second item earlier did not make it the default: the click still runs Excel with
  // 10.
  button.MainButton()->click();
  EXPECT_EQ(fired, (QStringList{"文本=20", "Excel=10"}));
  button.Set_Enabled(false);
  EXPECT_FALSE(button.MainButton()->isEnabled());
  EXPECT_FALSE(button.DropPart()->isEnabled());
}

TEST(ThemeManager, ColoursFromBGR) {
  // The low byte is red and the high byte blue, so 0xC65D21 splits into blue C6, green 5D and red
  // 21.
  EXPECT_EQ(VelColorFromBGR(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(VelColorFromBGR(0xC65D21), QColor(0x21, 0x5D, 0xC6));
  const TVelGroupBarThemeInfo& t = TVelThemeManager::Instance().GroupBarThemeInfo();
  EXPECT_EQ(t.ItemSelectedColor, QColor(255, 0, 0));
  EXPECT_EQ(t.ItemHoverColor, QColor(0, 0, 255));
  TVELDBGrids grid;
  // Black rows to begin with make sure that the odd row colour found afterwards was set by the
  // theme.
  grid.SetRowColors(Qt::black, Qt::black);
  TVelThemeManager::Instance().SetGridTheme(&grid);
  EXPECT_EQ(grid.OddRowColor(), QColor(0xEB, 0xF2, 0xEB));
  EXPECT_EQ(grid.FooterColor(), QColor(0xC0, 0xDC, 0xC0));
  QTabWidget pages;
  TVelThemeManager::Instance().SetPageControlTheme(&pages);
  EXPECT_TRUE(pages.styleSheet().contains(QStringLiteral("#f09b14")));
}

TEST(Debugger, MasksSecretsOnScreenAndInTheCopy) {
  TVelDialogRecorder dialogs;
  TVelParameters params;
  params.SetValue(QStringLiteral("用户信息.用户名称"), QStringLiteral("Admin"));
  params.SetValue(QStringLiteral("用户信息.登录密码"), QStringLiteral("admin1"));
  params.SetValue(QStringLiteral("db_pwd"), QStringLiteral("s3"));
  // Only the password part of a connection string may be masked; the parts on either side have to
  // stay readable.
  params.SetValue(QStringLiteral("连接"), QStringLiteral("Provider=x;Data Source=a.db;Password=topsecret;User ID=sa"));
  QString shown, copied;
  // The handler stands in for the user while the box is open: it reads the memo, presses copy,
  // fetches the clipboard and only then closes, because the box is not available after ShowMessage
  // returns.
  dialogs.QueueModal([&](QObject* dialog) {
    auto* box = qobject_cast<Tfrm_dbg_message_box*>(dialog);
    // ASSERT_NE cannot be used here, as it returns without a value and this lambda returns an int;
    // hence the check followed by an explicit return.
    EXPECT_NE(box, nullptr);
    if (!box) return int(mrCancel);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息"));
    shown = box->Memo()->toPlainText();
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("复制到粘贴板")) b->click();
    copied = QGuiApplication::clipboard()->text();
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("关闭")) b->click();
    return int(mrOk);
  });
  TVelDebugger::Instance().ShowMessage(params);
  EXPECT_EQ(dialogs.ModalCount(), 1);
  EXPECT_TRUE(shown.contains(QStringLiteral("用户信息.用户名称 = Admin"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("用户信息.登录密码 = ******"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("db_pwd = ******"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Password=******;User ID=sa"))) << shown.toStdString();
  // These are plain substring searches, so no key or unmasked value above may contain one of the
  // three secrets. An empty clipboard would pass them too, which the comparison of copied with
  // shown rules out.
  for (const char* secret : {"admin1", "s3", "topsecret"}) {
    EXPECT_FALSE(shown.contains(QString::fromUtf8(secret))) << secret;
    EXPECT_FALSE(copied.contains(QString::fromUtf8(secret))) << secret;
  }
  EXPECT_EQ(copied, shown);
  // The mask is six stars whatever the length of the value, so it does not give away that "abc"
  // has three characters.
  EXPECT_EQ(TVelDebugger::MaskSecrets(QStringLiteral("pwd = abc")), QStringLiteral("pwd = ******"));
}

TEST(Debugger, WriteLogAppendsLines) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("debug.log"));
  TVelDebugger::Instance().WriteLog(file, QStringLiteral("第一行"));
  TVelDebugger::Instance().WriteLog(file, QStringLiteral("second"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Text is stored as UTF-8 and each call ends its line with a bare \n. The file is read without
  // text translation, so a \r would show up as a difference.
  EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("第一行\nsecond\n"));
  // WriteLog creates a missing file but not missing folders; it raises instead.
  EXPECT_THROW(TVelDebugger::Instance().WriteLog(dir.filePath(QStringLiteral("no/such/dir/x.log")), QStringLiteral("x")), EVelError);
}

// Texts set from their glyphs' kept pixels over a face whose colours
// change down its lines, along them, both ways, or not at all: the pixels
// the painter's own text drawing gives, each text drawn twice over the
// same face (the second time from the kept glyphs) and in a second place.
TEST(PaintCache, TextsFromKeptGlyphsOverAFaceLookAsThePainterDrawsThem) {
  const QSize size(90, 24);
  // Every channel must stay within 0 to 255, as qRgb keeps only the low eight bits. At the far
  // edges, y = 23 gives 181, 202, 217 and x = 89 gives 244, 239, 166.
  const struct {
    const char* name;
    std::function<QRgb(int, int)> face;
  } faces[] = {
      {"one colour", [](int, int) { return qRgb(238, 238, 238); }},
      {"down its lines", [](int, int y) { return qRgb(250 - 3 * y, 248 - 2 * y, 240 - y); }},
      {"along its lines", [](int x, int) { return qRgb(200 + x / 2, 210 + x / 3, 255 - x); }},
      {"both ways", [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(220, 230, 240); }},
  };
  const Qt::Alignment alignments[] = {Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom};
  const QString texts[] = {QStringLiteral("1234567890"), QStringLiteral("W.i-1,7"), QStringLiteral("88")};
  QFont font = QGuiApplication::font();
  font.setPointSize(9);
  // The face is computed from coordinates inside rect, so both places get identical pixels under
  // the text.
  auto paintFace = [&](QPainter& p, const QRect& rect, const std::function<QRgb(int, int)>& face) {
    QImage pixels(rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) pixels.setPixel(x, y, face(x, y));
    p.drawImage(rect.topLeft(), pixels);
  };
  int serial = 0;
  for (const auto& f : faces)
    for (const Qt::Alignment alignment : alignments)
      for (const QString& text : texts) {
        const std::string where = std::string(f.name) + ", " + text.toStdString() + ", alignment " + std::to_string(int(alignment));
        // Twice the height holds the two places one below the other, and together they cover the
        // whole image.
        QImage expected(size.width(), 2 * size.height(), QImage::Format_ARGB32_Premultiplied);
        {
          QPainter p(&expected);
          p.setFont(font);
          p.setPen(Qt::black);
          for (const QRect rect : {QRect(QPoint(0, 0), size), QRect(QPoint(0, size.height()), size)}) {
            paintFace(p, rect, f.face);
            p.drawText(rect, int(alignment), text);
          }
        }
        for (int round = 0; round < 2; ++round) {
          QImage own(expected.size(), QImage::Format_ARGB32_Premultiplied);
          // Red occurs in none of the faces, so a pixel that the cache fails to cover shows up in
          // the comparison.
          own.fill(Qt::red);
          QPainter painter(&own);
          painter.setFont(font);
          painter.setLayoutDirection(Qt::LeftToRight);  // as a widget's painter is
          for (const QRect rect : {QRect(QPoint(0, 0), size), QRect(QPoint(0, size.height()), size)}) {
            TVelPaintCache::TKey key;
            // A new number per draw keeps the cache from finding a finished piece, which would
            // skip the callback and leave drawn false. What carries over between rounds is then
            // the kept glyphs alone.
            key.Add(qint64(++serial));
            bool drawn = false;
            TVelPaintCache::Draw(&painter, key, rect, Qt::white, [&](QPainter& p) {
              paintFace(p, rect, f.face);
              p.setPen(Qt::black);
              drawn = TVelGridDelegate::DrawTextFromGlyphs(p, rect, alignment, text);
            });
            ASSERT_TRUE(drawn) << where;
          }
          painter.end();
          EXPECT_EQ(own, expected) << where << ", round " << round;
        }
      }
}

// Pieces kept through several laps of the paint cache's ring (a few
// megabytes): a piece found is always its own pixels, never those of a
// piece kept later in its place; the pieces kept last are found; a piece
// asked for all along (a title on every page) is painted once.
TEST(PaintCache, KeptPiecesStayTheirOwnThroughTheRing) {
  // Pieces kept by earlier tests would take room in the ring and upset the counts below.
  TVelPaintCache::Clear();
  QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&target);
  const QRect rect(0, 0, 160, 90);  // 57,600 bytes a piece
  const auto key = [](int i) {
    TVelPaintCache::TKey k;
    // The text is the same in all keys, so a lookup that ignored the number would return a wrong
    // piece.
    k.Add(qint64(i)).SetText(QStringLiteral("piece"));
    return k;
  };
  // Each piece is its fill alone, a colour of its own.
  const auto colour = [](int i) { return i < 0 ? QColor(Qt::blue) : QColor(i % 251, (i / 251) % 251, 7); };
  // Two opposite corners and the centre are sampled, which also catches a piece only partly
  // overwritten by another.
  const auto shows = [&](int i) {
    for (const QPoint& p : {rect.topLeft(), rect.center(), rect.bottomRight()})
      if (target.pixel(p) != colour(i).rgb()) return false;
    return true;
  };
  const int pieces = 600;  // some 34 MB: the ring goes round more than twice
  int titlePaints = 0;
  for (int i = 0; i < pieces; ++i) {
    TVelPaintCache::Draw(&painter, key(i), rect, colour(i), [](QPainter&) {});
    ASSERT_TRUE(shows(i)) << i;
    // The title is asked for 15 times, at 0, 40, up to 560, with about 2.3 MB of other pieces
    // between two requests. One paint in total means that using a piece keeps it from being
    // dropped.
    if (i % 40 == 0) {
      TVelPaintCache::Draw(&painter, key(-1), rect, colour(-1), [&](QPainter&) { ++titlePaints; });
      ASSERT_TRUE(shows(-1)) << i;
    }
  }
  EXPECT_EQ(titlePaints, 1);
  // The last 50 pieces take about 2.9 MB and must all still be there.
  for (int i = pieces - 50; i < pieces; ++i) {
    EXPECT_TRUE(TVelPaintCache::DrawKept(&painter, key(i), rect.topLeft())) << i;
    EXPECT_TRUE(shows(i)) << i;
  }
  int found = 0;
  for (int i = 0; i < pieces; ++i) {
    // Whitening the centre first means a DrawKept that reports success without painting cannot
    // pass on old pixels.
    target.setPixel(rect.center(), qRgb(255, 255, 255));
    if (!TVelPaintCache::DrawKept(&painter, key(i), rect.topLeft())) continue;
    ++found;
    EXPECT_TRUE(shows(i)) << i;
  }
  EXPECT_LT(found, pieces / 2);  // the oldest went
  TVelPaintCache::Clear();
  EXPECT_FALSE(TVelPaintCache::DrawKept(&painter, key(pieces - 1), rect.topLeft()));
}
