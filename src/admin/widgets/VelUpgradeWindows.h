#pragma once
// The parts the two upgrade windows (产品升级, 系统升级) share: the check that
// the suite is reached without a server, the old database asked through
// the connection dialog, the upgrader holding both databases, and the
// status line with its progress bar.
#include "dorvane/VelSuiteLocator.h"
#include "platform/ado/VelConnection.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QWidget;
class TVelDataUpgrader;
class TVelParameters;

namespace VelUpgradeWindows {

// The logged-on suite as installed on this machine; none when it is
// reached through a server location (or not found here).
std::optional<TVelSuiteInfo> ServedSuite(const TVelParameters& Global);

// Shows the connection dialog starting from ConnectionString; false when
// cancelled or empty. The typed password goes into Options only.
bool AskOldDatabase(QWidget* Parent, QString& ConnectionString, TVelOpenOptions& Options);

// An upgrader for the old database and the suite (not yet initialised).
std::unique_ptr<TVelDataUpgrader> MakeUpgrader(const QString& OldConnection, const TVelOpenOptions& OldOptions, const QVariant& GlobalParamstr,
                                               const TVelSuiteInfo& Suite);

// Adds the status text and the hidden 300-wide progress bar below Layout.
QProgressBar* AddStatusLine(QWidget* Owner, QBoxLayout* Layout, QLabel*& Status);

}  // namespace VelUpgradeWindows
