#pragma once
// The record check of the actions that change one record: the same rule
// for the client (on the grid's row) and the business server (on the
// stored row), so a changed client cannot get past it.
//   - no check for "审核" or a user of level 3 or more;
//   - a record under a workflow (a non-empty workflow id) is refused;
//   - with private data: an audited record only by the one who audited
//     it, and then only after the audit is undone; any other record only
//     by a user of its level or above it (level paths "L" and "L\...").
#include "core/VelParameters.h"

#include <QString>
#include <QVariant>
#include <functional>

struct TVelRecordStateQuery {
  // The user's values ("用户信息.用户级别", "用户信息.用户层级",
  // "用户信息.用户姓名").
  const TVelParameters* Global = nullptr;
  // A column of the record (hCtrlId, hStatus, hPersonLevel, hModifier,
  // hCreater, hMDate, hMTime); an invalid value when there is none.
  std::function<QVariant(const QString& Column)> Value;
  QString ActionName;
  // "<system>.数据是否私有" is "是".
  bool PrivateData = false;
  // The record is shared with the user: the level rule lets it pass.
  bool Shared = false;
};

// The refusal text; empty when the action may go on.
QString VelRecordStateRefusal(const TVelRecordStateQuery& Query);

// The stale-save refusal: "该记录已被<who>于<when>修改，请刷新后重新操作。"
QString VelStaleRecordMessage(const QString& Modifier, const QString& When);
