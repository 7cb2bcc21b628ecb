/*
 * Builds a dialog of captions and value labels and fills it in a second step. The constructor
 * leaves the values empty; FormInit takes them from the global parameters, so it has to run before
 * the form has anything to show. The web and mail labels act as links although they hold plain
 * text: an event filter changes their look as the mouse enters and leaves, and opens the address
 * on a left click.
 */
#include "admin/widgets/sys_about_frm.h"

#include "admin/widgets/sys_functions.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

Tfrm_sys_About::Tfrm_sys_About(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  img_Icon = new QLabel(this);
  img_Icon->setFixedSize(48, 48);
  lbl_ProductName = new QLabel(this);
  QFont bold = lbl_ProductName->font();
  bold.setBold(true);
  // Scaled from the font in use: 9 points become 11.7.
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  lbl_ProductName->setFont(bold);
  top->addWidget(img_Icon);
  top->addWidget(lbl_ProductName, 1);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  int row = 0;
  // Adds one caption and value pair and returns the value label, whose text FormInit sets. The
  // counter moves on only with the value, so both land in the same row.
  auto line = [&](const QString& caption) {
    auto* value = new QLabel(this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(value, row++, 1);
    return value;
  };
  lbl_ProductVersion = line(QStringLiteral("产品版本:"));
  lbl_ReleaseDate = line(QStringLiteral("发布日期:"));
  lbl_ProgramVersion = line(QStringLiteral("程序版本:"));
  lbl_Web = line(QStringLiteral("网    址:"));
  lbl_Mail = line(QStringLiteral("Email:  "));
  lbl_SupportNo = line(QStringLiteral("用户支持号:  "));
  layout->addLayout(grid);
  for (QLabel* link : {lbl_Web, lbl_Mail}) {
    // The two links give up the mouse selection that line gave them, since a click on them opens
    // the address. The filter is this form's own eventFilter, which tells them apart by pointer.
    link->setTextInteractionFlags(Qt::NoTextInteraction);
    link->installEventFilter(this);
    SetLinkLook(link, false);
  }

  auto* warning = new QHBoxLayout;
  warning->addWidget(new QLabel(QStringLiteral("警    告:"), this), 0, Qt::AlignTop);
  lbl_Warning = new QLabel(QStringLiteral("本程序受著作权法保护。未经授权，不得复制、传播或修改本程序的全部或任何部分，"
                                          "违者将依法承担相应的法律责任。"),
                           this);
  lbl_Warning->setWordWrap(true);
  warning->addWidget(lbl_Warning, 1);
  layout->addLayout(warning);

  auto* buttons = new QHBoxLayout;
  btn_CopySupportNo = new QPushButton(QStringLiteral("复制用户支持号"), this);
  btn_Close = new QPushButton(QStringLiteral("关闭"), this);
  btn_Close->setDefault(true);
  buttons->addWidget(btn_CopySupportNo);
  buttons->addStretch();
  buttons->addWidget(btn_Close);
  layout->addLayout(buttons);
  connect(btn_CopySupportNo, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(lbl_SupportNo->text()); });
  connect(btn_Close, &QPushButton::clicked, this, &QDialog::accept);
  resize(460, sizeHint().height());
}

bool Tfrm_sys_About::FormInit() {
  // The base class runs first; when it refuses, the labels stay empty and the global parameters
  // are not read.
  if (!TVelForm::FormInit()) return false;
  auto value = [this](const char* name) { return GlobalParam->GetValue(QString::fromUtf8(name)).toString(); };
  // The program's logo from its Image folder, else the application's icon.
  const QString logo = value("运行信息.Image目录") + QStringLiteral("logo.svg");
  const QIcon icon = QFileInfo::exists(logo) ? QIcon(logo) : QApplication::windowIcon();
  img_Icon->setPixmap(icon.pixmap(48, 48));
  lbl_ProgramVersion->setText(ProgramVersion());
  lbl_ProductName->setText(value("产品信息.产品名称"));
  lbl_ProductVersion->setText(value("产品信息.产品版本"));
  lbl_ReleaseDate->setText(value("产品信息.发布日期"));
  lbl_Web->setText(value("服务商信息.网址"));
  lbl_Mail->setText(value("服务商信息.邮箱"));
  lbl_SupportNo->setText(value("运行信息.帐套标识"));
  return true;
}

// Works on copies of the label's palette and font and sets them back, so only this label changes.
// Colour, underline and cursor switch together, and a call with hot false undoes one with hot
// true.
void Tfrm_sys_About::SetLinkLook(QLabel* label, bool hot) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, hot ? Qt::red : Qt::blue);
  label->setPalette(p);
  QFont f = label->font();
  f.setUnderline(hot);
  label->setFont(f);
  label->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool Tfrm_sys_About::eventFilter(QObject* watched, QEvent* e) {
  auto* link = qobject_cast<QLabel*>(watched);
  if (link && (link == lbl_Web || link == lbl_Mail)) {
    switch (e->type()) {
      case QEvent::Enter:
        SetLinkLook(link, true);
        break;
      case QEvent::Leave:
        SetLinkLook(link, false);
        break;
      case QEvent::MouseButtonRelease:
        // Another button, or a label without text, leaves the switch and goes on to the base
        // class; a left click on a filled label is consumed below even when nothing gets opened.
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton || link->text().trimmed().isEmpty()) break;
        if (link == lbl_Web) {
          SysOpenWebAddress(link->text());
        } else {
          // A mail address only: the text goes into a mailto address and
          // nowhere else.
          // One address, without a query (attachments, more recipients,
          // a prepared text) or anything a mail program reads beyond it.
          static const QRegularExpression single(QStringLiteral("^[^\\s@?&#,;:/%<>\"'\\\\]+@[^\\s@?&#,;:/%<>\"'\\\\]+$"));
          const QString address = link->text().trimmed();
          const QUrl url(QStringLiteral("mailto:") + address);
          // Outer blanks were trimmed above; a blank inside, a second at sign, a question mark or
          // a comma fails the match, and then the click does nothing.
          if (single.match(address).hasMatch() && url.isValid()) VelDialogs::OpenUrl(url);
        }
        return true;
      default:
        break;
    }
  }
  return TVelForm::eventFilter(watched, e);
}
