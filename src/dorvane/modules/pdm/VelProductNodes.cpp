/*
 * Maintains the product tree in pdm_node, where a node's place is held in the path text of sName,
 * so moving a node means rewriting the paths of its whole branch. Plain writes pass through
 * BeforeNodeWrite, which refuses changes that would strand nodes below, and AfterNodeWrite, which
 * normalises the stored row. UpdateProductNode is the separate route for renames and moves and
 * uses the same path, parent and duplicate checks. Branch membership is decided in code by
 * IsSameOrBelow, not in SQL. Product writes only set or clear a node's iProductId.
 */
#include "dorvane/modules/pdm/VelProductNodes.h"

#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

namespace VelProductNodesImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kNodeTable = QStringLiteral("pdm_node");
const QChar kSep = QLatin1Char('\\');

QString NodeFunction() { return S("产品管理-产品节点"); }

// The path as stored: its names trimmed and joined again; raises for an
// empty path or an empty name in it.
QString NormalPath(const QString& Path) {
  const QStringList parts = VelProductNodes::SplitPath(Path);
  if (parts.isEmpty()) throw EVelError(S("节点名称不能为空。"));
  for (const QString& p : parts)
    if (p.isEmpty()) throw EVelError(S("节点名称不能为空：%1").arg(Path));
  return parts.join(kSep);
}

// A top node has an empty parent path and passes without a lookup.
void RequireParent(TVelCallContext& c, const QString& Path) {
  const QString parent = VelProductNodes::ParentPath(Path);
  if (!parent.isEmpty() && c.Query(QStringLiteral("SELECT 1 FROM pdm_node WHERE sName = ?"), {parent})->IsEmpty())
    throw EVelError(S("上级节点“%1”不存在。").arg(parent));
}

// Rid is the row being written, left out so that it does not clash with itself.
void RequireNoOther(TVelCallContext& c, const QString& Path, qint64 Rid) {
  if (!c.Query(QStringLiteral("SELECT 1 FROM pdm_node WHERE sName = ? AND rid <> ?"), {Path, Rid})->IsEmpty())
    throw EVelError(S("产品节点“%1”已经存在。").arg(Path));
}

// Goes through the paths of all other rows. IsSameOrBelow also accepts the path itself, so an
// equal path is excluded again. An empty Path has nothing below it.
bool HasNodesBelow(TVelCallContext& c, const QString& Path, qint64 Rid) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sName FROM pdm_node WHERE rid <> ?"), {Rid});
  for (rs->First(); !rs->Eof(); rs->Next())
    if (VelProductNodes::IsSameOrBelow(rs->AsString(0), Path) && rs->AsString(0).compare(Path, Qt::CaseInsensitive) != 0) return true;
  return false;
}

// An empty result can mean a missing row or an empty name; Found tells the two apart.
QString StoredPath(TVelCallContext& c, qint64 Rid, bool* Found = nullptr) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sName FROM pdm_node WHERE rid = ?"), {Rid});
  rs->First();
  if (Found) *Found = !rs->IsEmpty();
  return rs->IsEmpty() ? QString() : rs->AsString(0);
}

void BeforeNodeWrite(TVelCallContext& c, const TVelTableWrite& w) {
  if (w.Kind == TVelWriteKind::wkDelete) {
    if (HasNodesBelow(c, StoredPath(c, w.Rid), w.Rid))
      throw EVelError(S("当前产品有下属的子节点，请先删除下属子节点后再删除当前节点。"));
    return;
  }
  // Without sName in the call the path stays as it is, so there is nothing to check.
  if (!c.Session.Exists(QStringLiteral("sName"))) return;
  const QString path = NormalPath(c.SessionText(QStringLiteral("sName")));
  if (w.Kind == TVelWriteKind::wkInsert) {
    // A new row has nothing to exclude, hence 0. Its parent is checked in AfterNodeWrite.
    RequireNoOther(c, path, 0);
    return;
  }
  const QString stored = StoredPath(c, w.Rid);
  // Still reads the old path because the write has not happened yet. A change of capitals alone
  // passes even with nodes below, since path comparisons in code ignore capitals; a node without
  // any below may be moved freely.
  if (path.compare(stored, Qt::CaseInsensitive) != 0 && HasNodesBelow(c, stored, w.Rid))
    throw EVelError(S("产品节点“%1”下还有节点，请在产品数据中修改或拖动它，下属节点随之改变。").arg(stored));
}

void AfterNodeWrite(TVelCallContext& c, const TVelTableWrite& w) {
  if (w.Kind == TVelWriteKind::wkDelete) return;
  // Works from the stored row rather than the session, so a write that did not send sName is
  // checked and normalised as well.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sName, sIsBorrow FROM pdm_node WHERE rid = ?"), {w.Rid});
  rs->First();
  if (rs->IsEmpty()) return;
  const QString path = NormalPath(rs->AsString(0));
  RequireParent(c, path);
  RequireNoOther(c, path, w.Rid);
  const QString borrowed = rs->AsString(1).trimmed().isEmpty() ? S("否") : rs->AsString(1).trimmed();
  // The short name is derived from the path, so a value sent for it is overwritten.
  c.Exec(QStringLiteral("UPDATE pdm_node SET sName = ?, sShortName = ?, sIsBorrow = ? WHERE rid = ?"),
         {path, VelProductNodes::SplitPath(path).last(), borrowed, w.Rid});
}

void AfterProductWrite(TVelCallContext& c, const TVelTableWrite& w) {
  if (w.Kind == TVelWriteKind::wkDelete) {
    // Clears the link so that no node keeps pointing at the deleted product.
    c.Exec(QStringLiteral("UPDATE pdm_node SET iProductId = 0 WHERE iProductId = ?"), {w.Rid});
    return;
  }
  bool ok = false;
  const qint64 node = c.SessionText(QStringLiteral("ProductNodeId")).trimmed().toLongLong(&ok);
  if (ok && node > 0) c.Exec(QStringLiteral("UPDATE pdm_node SET iProductId = ? WHERE rid = ?"), {w.Rid, node});
}

}  // namespace VelProductNodesImpl

namespace VelProductNodes {

using namespace VelProductNodesImpl;

QStringList SplitPath(const QString& Path) {
  QStringList parts;
  // Splitting an empty text would give one empty name instead of none. Empty names inside a path
  // are kept so that NormalPath can refuse them.
  if (Path.isEmpty()) return parts;
  for (const QString& p : Path.split(kSep)) parts << p.trimmed();
  return parts;
}

QString ParentPath(const QString& Path) {
  QStringList parts = SplitPath(Path);
  if (!parts.isEmpty()) parts.removeLast();
  return parts.join(kSep);
}

bool IsSameOrBelow(const QString& Path, const QString& Base) {
  if (Base.isEmpty()) return false;
  if (Path.compare(Base, Qt::CaseInsensitive) == 0) return true;
  // The separator test keeps "Pump2" from counting as below "Pump". The length test comes first:
  // it guards the character access and asks for at least one character after the separator.
  return Path.size() > Base.size() + 1 && Path.at(Base.size()) == kSep && Path.left(Base.size()).compare(Base, Qt::CaseInsensitive) == 0;
}

void UpdateProductNode(TVelCallContext& c) {
  VelDataTables::RequireRightsOn(c, NodeFunction(), S("修改"));
  const qint64 rid = VelDataTables::RecordId(c.Session, kNodeTable);
  bool found = false;
  const QString stored = rid > 0 ? StoredPath(c, rid, &found) : QString();
  if (!found) throw EVelError(S("没有找到要修改的产品节点，请刷新后再操作。"));
  // The caller may send the path it last saw; if the stored one differs by more than capitals, the
  // change is refused instead of overwriting another user's.
  const QString sent = c.SessionText(QStringLiteral("sOldName")).trimmed();
  if (!sent.isEmpty() && sent.compare(stored, Qt::CaseInsensitive) != 0)
    throw EVelError(S("产品节点“%1”已被其他用户修改，请刷新后再操作。").arg(sent));
  const QString path = NormalPath(c.SessionText(QStringLiteral("sName")));
  // Moving "A" to "A\B" would place it inside its own branch; changing only its capitals is
  // allowed.
  if (IsSameOrBelow(path, stored) && path.compare(stored, Qt::CaseInsensitive) != 0)
    throw EVelError(S("不能将节点移到它自身或它的下级节点下。"));
  RequireParent(c, path);
  RequireNoOther(c, path, rid);
  const QString oldName = SplitPath(stored).last();
  const QString newName = SplitPath(path).last();
  // The branch below follows: each path's start is replaced.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT rid, sName FROM pdm_node WHERE rid <> ?"), {rid});
  QVector<QPair<qint64, QString>> below;
  // With stored "A\B" and the new path "X\B", "A\B\C" keeps its tail "\C" and becomes "X\B\C". The
  // list is complete before the first update, while the rows still carry their old paths.
  for (rs->First(); !rs->Eof(); rs->Next())
    if (IsSameOrBelow(rs->AsString(1), stored)) below.append({rs->AsInteger(0), path + rs->AsString(1).mid(stored.size())});
  c.Exec(QStringLiteral("UPDATE pdm_node SET sName = ?, sShortName = ?, hSeqStamp = hSeqStamp + 1 WHERE rid = ?"), {path, newName, rid});
  // The last names of these nodes do not change, so sShortName is left alone.
  for (const auto& b : below) c.Exec(QStringLiteral("UPDATE pdm_node SET sName = ? WHERE rid = ?"), {b.second, b.first});
  // A renamed node takes its documents along, unless another node still
  // carries the old name (they are that node's as well).
  if (oldName != newName &&
      c.Query(QStringLiteral("SELECT 1 FROM pdm_node WHERE sShortName = ? AND rid <> ?"), {oldName, rid})->IsEmpty())
    c.Exec(QStringLiteral("UPDATE sys_file SET sGroup = ? WHERE sGroup = ?"), {newName, oldName});
  // Read after the updates, so the answer carries the new path and the raised hSeqStamp.
  c.Answer(VelDataTables::PrefixedRecord(c, VelDataTables::Columns(c, kNodeTable), rid));
}

TVelTableWriter NodeWriter() {
  TVelTableWriter w;
  w.Table = kNodeTable;
  w.Before = BeforeNodeWrite;
  w.After = AfterNodeWrite;
  return w;
}

TVelTableWriter ProductWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("pdm_product");
  w.After = AfterProductWrite;
  return w;
}

}  // namespace VelProductNodes

void RegisterProductDataOperations() {
  VelModuleOperations::RegisterWriter(VelProductNodes::NodeWriter());
  VelModuleOperations::RegisterWriter(VelProductNodes::ProductWriter());
}
