// The page view and its wrapper offscreen: refresh of the same address, the
// ".htm" → ".html" fall-back, "FORM:" links, links during loading, outside
// addresses through the dialogs seam, refused files and web archives.
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "platform/web/widgets/VelTextView.h"
#include "runtime/widgets/VelWebBrowser.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString SU(const char* s) { return QString::fromUtf8(s); }

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on. The
// file is closed when f goes out of scope, so the bytes are on disk before the browser reads them.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Bytes);
}

QByteArray PngBytes() { return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="); }

class WebBrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FPages.isValid());
    FBrowser = std::make_unique<TVelWebBrowser>(&FOwner);
    // Only the temporary folder is allowed, which is what makes a page in a second temporary
    // folder count as outside.
    FBrowser->SetAllowedFolders({FPages.path()});
    FBrowser->OnComplete = [this](TVelWebBrowser*) { ++FCompleted; };
    // Notes the function and its initial function as "name|initial". Without an initial function
    // the text ends in a bare "|", which the link table below relies on.
    FBrowser->OnInvokeFunction = [this](const QString& name, const QVariant& params) {
      TVelParameters p;
      p.SetStr(params);
      FInvoked << name + QLatin1Char('|') + p.GetValue(SU("功能信息.初始功能")).toString();
      return true;
    };
  }
  // Writing the same name again replaces the content under an unchanged path; the refresh test
  // uses this to tell a second read from the first.
  QString Page(const QString& Name, const QString& Html) {
    const QString path = FPages.filePath(Name);
    WriteFile(path, Html.toUtf8());
    return path;
  }
  QString Text() const { return FBrowser->Browser()->toPlainText(); }

  // Members are destroyed in reverse order, so FBrowser goes before FOwner, the parent it was
  // given, and the recorder is still there while the browser is taken down.
  TVelDialogRecorder FDialogs;
  QTemporaryDir FPages;
  QWidget FOwner;
  std::unique_ptr<TVelWebBrowser> FBrowser;
  int FCompleted = 0;
  QStringList FInvoked;
};

TEST_F(WebBrowserTest, SameAddressRefreshesAndHtmFallsBackToHtml) {
  const QString a = Page(SU("a.html"), SU("<p>第一版</p>"));
  // This file is never written. Only a.html exists, so the page can be shown only through the
  // fall-back.
  const QString htm = FPages.filePath(SU("a.htm"));
  FBrowser->SetUrl(htm);
  EXPECT_EQ(FBrowser->Url(), a);
  EXPECT_EQ(Text(), SU("第一版"));
  EXPECT_EQ(FCompleted, 1);

  Page(SU("a.html"), SU("<p>第二版</p>"));
  FBrowser->SetUrl(a);  // the address shown: read again
  EXPECT_EQ(FBrowser->Url(), a);
  EXPECT_EQ(Text(), SU("第二版"));
  EXPECT_EQ(FCompleted, 2);

  FBrowser->SetUrl(htm);  // not the address held: navigates anew
  EXPECT_EQ(FBrowser->Url(), a);
  EXPECT_EQ(FCompleted, 3);
  EXPECT_FALSE(FBrowser->Loading());
  EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Texts().join(SU("; ")).toStdString();
}

TEST_F(WebBrowserTest, FormLinksOpenFunctions) {
  FBrowser->SetUrl(Page(SU("p.html"), SU("<p>页</p>")));
  const struct {
    const char* Link;
    // The expected texts are in the form OnInvokeFunction records. A single part opens nothing,
    // two parts name the function, and a third is the initial function: "FORM: 经营分析 - 销售查询 - 刷新"
    // loses its blanks and gives "经营分析-销售查询|刷新". A small "form", the "//" and the closing "/" make
    // no difference.
    const char* Invoked;  // "" when nothing is opened
  } cases[] = {
      {"FORM:销售查询", ""},
      {"FORM:经营分析-销售查询", "经营分析-销售查询|"},
      {"FORM: 经营分析 - 销售查询 - 刷新", "经营分析-销售查询|刷新"},
      {"form://经营分析-销售查询/", "经营分析-销售查询|"},
  };
  for (const auto& c : cases) {
    FInvoked.clear();
    FBrowser->Browser()->Navigate(SU(c.Link));
    EXPECT_EQ(FInvoked.join(SU(";")), SU(c.Invoked)) << c.Link;
    // A function link must leave the shown page alone, also when it opens nothing.
    EXPECT_EQ(Text(), SU("页")) << c.Link;
  }
  EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Texts().join(SU("; ")).toStdString();
}

TEST_F(WebBrowserTest, BeforeNavigateMayCancelAndLinksWhileLoadingAreNotIntercepted) {
  QStringList seen;
  // Cancels stop.html only, and records what it was asked about, so the test sees both that the
  // question came and that the answer was obeyed.
  FBrowser->OnBeforeNavigate = [&](TVelWebBrowser*, QString& url, bool& cancel) {
    seen << url;
    cancel = url.endsWith(SU("stop.html"));
  };
  const QString first = Page(SU("first.html"), SU("<p>一</p>"));
  const QString stop = Page(SU("stop.html"), SU("<p>停</p>"));
  FBrowser->SetUrl(first);
  EXPECT_TRUE(seen.isEmpty());  // the program's own navigation is not asked
  FBrowser->Browser()->Navigate(stop);
  EXPECT_EQ(seen, QStringList{stop});
  EXPECT_EQ(Text(), SU("一"));

  // A link followed while the address is being set goes to the view as it is.
  FBrowser->OnBeforeNavigate = nullptr;
  // Replaces the counting handler of SetUp. OnComplete runs while Loading() is still true; were it
  // not, no link would be followed and the check for one message below would fail.
  FBrowser->OnComplete = [this](TVelWebBrowser* b) {
    if (b->Loading()) b->Browser()->Navigate(SU("FORM:经营分析-销售查询"));
  };
  FBrowser->SetUrl(Page(SU("second.html"), SU("<p>二</p>")));
  EXPECT_TRUE(FInvoked.isEmpty());
  // The view does not know "FORM:" as an address, so it reports it once instead of opening the
  // function.
  ASSERT_EQ(FDialogs.Messages().size(), 1u);
  EXPECT_TRUE(FDialogs.Texts().first().contains(SU("FORM:"))) << FDialogs.Texts().first().toStdString();
}

TEST_F(WebBrowserTest, OutsideAddressesAndFiles) {
  FBrowser->SetUrl(Page(SU("p.html"), SU("<p>页</p>")));
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath(SU("x.html"));
  WriteFile(outside, "<p>outside</p>");
  FBrowser->Browser()->Navigate(SU("https://example.com/a?b=1"));
  FBrowser->Browser()->Navigate(SU("file://") + outside);
  FBrowser->Browser()->Navigate(SU("../") + QFileInfo(elsewhere.path()).fileName() + SU("/x.html"));
  FBrowser->Browser()->Navigate(SU("ftp://example.com/x"));
  FBrowser->Browser()->Navigate(SU("none.html"));
  // Of the five links only the https one reaches the dialogs seam; the other four end in a message
  // each, checked below in the order they were followed.
  EXPECT_EQ(FDialogs.Urls(), QStringList{SU("https://example.com/a?b=1")});
  EXPECT_EQ(Text(), SU("页"));
  const QStringList texts = FDialogs.Texts();
  // An ASSERT, because the lines below index the list and must not run when it is shorter.
  ASSERT_EQ(texts.size(), 4) << texts.join(SU("; ")).toStdString();
  EXPECT_TRUE(texts[0].contains(SU("不在程序的帮助")));
  EXPECT_TRUE(texts[1].contains(SU("不在程序的帮助")) || texts[1].contains(SU("无法找到文件")));
  EXPECT_TRUE(texts[2].contains(SU("不能打开地址")));
  EXPECT_TRUE(texts[3].contains(SU("无法找到文件")));
  // A relative link inside the folder is followed.
  Page(SU("b.html"), SU("<p>乙</p>"));
  // Shows that the refusals before it left the browser working and its base folder unchanged.
  FBrowser->Browser()->Navigate(SU("b.html"));
  EXPECT_EQ(Text(), SU("乙"));
}

TEST_F(WebBrowserTest, ShowsWebArchivesWithTheirPicturesAndRefusesBrokenOnes) {
  const QByteArray archive =
      "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/html; charset=gb2312\r\nContent-Transfer-Encoding: quoted-printable\r\n"
      "Content-Location: file:///faq/index.htm\r\n\r\n"
      "<p>=B3=A3=BC=FB=CE=CA=CC=E2</p><img src=3D\"images/dot.png\">\r\n"
      "--b1\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Location: file:///faq/images/dot.png\r\n\r\n" +
      PngBytes().toBase64() + "\r\n--b1--\r\n";
  const QString good = FPages.filePath(SU("good.mht"));
  WriteFile(good, archive);
  FBrowser->SetUrl(good);
  EXPECT_TRUE(Text().startsWith(SU("常见问题"))) << Text().toStdString();
  // Asked for under the name the page uses, not under the full Content-Location.
  const QVariant image = FBrowser->Browser()->document()->resource(QTextDocument::ImageResource, QUrl(SU("images/dot.png")));
  EXPECT_TRUE(image.isValid());
  EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Texts().join(SU("; ")).toStdString();

  const QString broken = FPages.filePath(SU("broken.mht"));
  // The archive ends in CR LF, "--b1--", CR LF, which is 10 bytes. Cutting 12 removes the closing
  // boundary and the last two characters of the picture's base64 text.
  WriteFile(broken, archive.left(archive.size() - 12));
  FBrowser->SetUrl(broken);
  // The good archive was on show before, so an empty text proves that a refused one does not leave
  // the old page standing.
  EXPECT_TRUE(Text().isEmpty());
  ASSERT_EQ(FDialogs.Messages().size(), 1u);
  EXPECT_TRUE(FDialogs.Texts().first().contains(SU("MHT"))) << FDialogs.Texts().first().toStdString();
}

}  // namespace
