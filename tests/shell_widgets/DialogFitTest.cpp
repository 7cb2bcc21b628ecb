#include "admin/widgets/sys_about_frm.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_chgpw_frm.h"
#include "admin/widgets/sys_data_carry_frm.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"
#include "shell/widgets/Acc_ChgPassword_frm.h"
#include "shell/widgets/Acc_Switch_Config_frm.h"
#include "shell/widgets/Acc_mtn_frm.h"
#include "shell/widgets/App_login_frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Where a visible control of the dialog is cut by the dialog's edge or is
// lower than its text needs ("" when none is).
QString ClippedControl(QWidget& dialog) {
  const QRect area = dialog.rect();
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&dialog) || w->isWindow()) continue;
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QLabel*>(w)) continue;
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    const QString name = w->metaObject()->className() + QStringLiteral(" ") +
                         (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                          : qobject_cast<QLabel*>(w)      ? qobject_cast<QLabel*>(w)->text()
                                                          : QString());
    // Wholly outside is out of sight on purpose (a part the window keeps
    // below its client area); partly outside is cut.
    if (!area.contains(r) && area.intersects(r)) return name + QStringLiteral(" cut by the window's edge");
    if (!qobject_cast<QLabel*>(w) && w->height() < w->fontMetrics().height() + 4)
      return name + QStringLiteral(" lower than its text");
  }
  return QString();
}

}  // namespace

// Every dialog of the first minutes shows its controls whole at the
// program's font: nothing is cut at the bottom or the sides.
TEST(DialogFit, NoControlIsCutAtTheProgramsFont) {
  const QFont before = QApplication::font();
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
      {"用户登录", [] { return std::make_unique<Tfrm_App_login>(); }},
      {"帐套管理", [] { return std::make_unique<Tfrm_Acc_mtn>(); }},
      {"新增本地帐套", [] { return std::make_unique<Tfrm_Acc_Book_Edt>(); }},
      {"修改密码 (帐套管理)", [] { return std::make_unique<Tfrm_acc_chgpassword>(); }},
      {"数据库切换", [] { return std::make_unique<Tfrm_acc_switch_config>(); }},
      {"修改密码", [] { return std::make_unique<Tfrm_sys_chgpw>(); }},
      {"关于", [] { return std::make_unique<Tfrm_sys_About>(); }},
      {"数据备份", [] { return std::make_unique<Tfrm_sys_backup>(); }},
      {"数据还原", [] { return std::make_unique<Tfrm_sys_restore>(); }},
      {"数据结转", [] { return std::make_unique<Tfrm_sys_data_carry>(); }},
  };
  for (const auto& [title, make] : dialogs) {
    SCOPED_TRACE(title);
    std::unique_ptr<QWidget> d = make();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const QString clipped = ClippedControl(*d);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.toStdString();
    d->hide();
  }
  QApplication::setFont(before);
}
