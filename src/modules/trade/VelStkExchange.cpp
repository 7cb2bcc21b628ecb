/*
 * Moves stock vouchers between the till and CSV files on a handheld terminal. TVelTerminal finds
 * the root and reads which folder and file-name rule a business type uses; the rule builds
 * download names and gives back the voucher number from upload names. Tables built once map
 * captions to fields per type, so the two run functions stay general. VelDownloadRows writes files
 * and takes the written rows off the list; VelUploadFile checks a file, passes each line through
 * its hook and hands the accepted ones to the caller's insert as session values.
 */
#include "modules/trade/VelStkExchange.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/VelParameters.h"
#include "modules/trade/VelDataSet.h"
#include "modules/trade/VelEnvironment.h"
#include "platform/devices/VelStoreDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace VelStkExchangeImpl {

QString EX(const char* utf8) { return QString::fromUtf8(utf8); }

// cleanPath also folds ".." and doubled slashes, which GetInfo needs before it compares paths by
// their beginning. The closing slash keeps "/a/pda/" from matching "/a/pda2/".
QString WithSlash(const QString& path) {
  QString p = QDir::cleanPath(path);
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  return p;
}

// The goods columns every upload kind but the box kind maps.
TVelColumnMappings GoodsColumns() {
  return {{EX("存放仓库"), EX("sStore")},   {EX("商品编号"), EX("sItemCode")}, {EX("商品名称"), EX("sItemName")},
          {EX("商品规格"), EX("sItemSpec")}, {EX("商品型号"), EX("sItemType")}, {EX("计量单位"), EX("sItemUom")},
          {EX("商品批号"), EX("sRotno")},    {EX("商品序号"), EX("sSerialNo")}, {EX("备注"), EX("sRemark")}};
}

TVelColumnMappings Prefixed(const QString& prefix, const QVector<QPair<const char*, const char*>>& columns) {
  TVelColumnMappings out;
  for (const auto& c : columns) out << qMakePair(EX(c.first), prefix + QString::fromLatin1(c.second));
  return out;
}

// A type with a VocnoField gives one file per voucher; the last two have none and name their
// single file by RunPrefix and the day. The order of Columns is the order of the columns in the
// file.
QVector<TVelDownloadKind> MakeDownloadKinds() {
  QVector<TVelDownloadKind> kinds;
  TVelDownloadKind prepare;
  prepare.Kind = EX("备货订单");
  prepare.VocnoField = EX("stk_prepare_sVocno");
  prepare.Columns = Prefixed(EX("stk_prepare_"), {{"备货类型", "sKind"},      {"备货日期", "dTrxDate"},     {"备货单号", "sVocno"},
                                                 {"单位编码", "sUnitCode"},  {"单位名称", "sUnitName"},    {"业务人员", "sPerson"},
                                                 {"商品编码", "sItemCode"},  {"商品名称", "sItemName"},    {"商品规格", "sItemSpec"},
                                                 {"商品型号", "sItemType"},  {"计量单位", "sItemUom"},     {"备货数量", "nQty"},
                                                 {"销售单价", "nPrice"},     {"客户条码", "sCustomBarCode"}, {"条码规则", "sBarCodeRule"},
                                                 {"出厂日期", "dOutDate"},   {"备注", "sRemark"}});
  kinds << prepare;
  TVelDownloadKind purchase;
  purchase.Kind = EX("采购入库");
  purchase.VocnoField = EX("pur_trx_detail_sVocno");
  purchase.Columns = Prefixed(EX("pur_trx_detail_"), {{"入库日期", "dTrxDate"},  {"存放仓库", "sStore"},    {"商品编号", "sItemCode"},
                                                     {"商品名称", "sItemName"}, {"商品规格", "sItemSpec"}, {"商品型号", "sItemType"},
                                                     {"计量单位", "sItemUom"},  {"入库数量", "nRecQty"}});
  kinds << purchase;
  TVelDownloadKind sale;
  sale.Kind = EX("销售出库");
  sale.VocnoField = EX("sal_trx_detail_sVocno");
  sale.Columns = Prefixed(EX("sal_trx_detail_"), {{"出库日期", "dTrxDate"},  {"存放仓库", "sStore"},    {"商品编号", "sItemCode"},
                                                 {"商品名称", "sItemName"}, {"商品规格", "sItemSpec"}, {"商品型号", "sItemType"},
                                                 {"计量单位", "sItemUom"},  {"出库数量", "nIssQty"}});
  kinds << sale;
  TVelDownloadKind take;
  take.Kind = EX("商品盘点");
  take.RunPrefix = QStringLiteral("ADJ");
  take.Columns = Prefixed(EX("stk_trx_detail_"), {{"盘点日期", "dEndDate"},  {"存放仓库", "sStore"},    {"商品编号", "sItemCode"},
                                                 {"商品名称", "sItemName"}, {"商品规格", "sItemSpec"}, {"商品型号", "sItemType"},
                                                 {"计量单位", "sItemUom"},  {"商品批号", "sRotno"},    {"商品序号", "sSerialNo"},
                                                 {"帐面数量", "nBalQty"}});
  kinds << take;
  TVelDownloadKind opening;
  opening.Kind = EX("期初入库");
  opening.RunPrefix = QStringLiteral("INI");
  // An empty field name means no source in the selection list: such a column starts out null and
  // takes its value from Fixed, here the day, an empty store and quantity 0.
  opening.Columns = {{EX("入库日期"), QString()}, {EX("存放仓库"), QString()}};
  opening.Columns += Prefixed(EX("stk_item_"), {{"商品分类", "sItemKind"}, {"商品编号", "sItemCode"}, {"商品名称", "sItemName"},
                                               {"商品规格", "sItemSpec"}, {"商品型号", "sItemType"}, {"计量单位", "sItemUom"}});
  opening.Columns << qMakePair(EX("入库数量"), QString());
  opening.Fixed = {{EX("入库日期"), EX("[today]")}, {EX("存放仓库"), QString()}, {EX("入库数量"), QStringLiteral("0")}};
  kinds << opening;
  return kinds;
}

// The two types with RequireCheck are compared with their download file before booking. Receipts
// move the voucher number to sRefno through their hook, while the opening stock hook works out the
// tax amounts but leaves sVocno alone.
QVector<TVelUploadKind> MakeUploadKinds() {
  QVector<TVelUploadKind> kinds;
  const TVelColumnMappings receipt = {{EX("入库日期"), EX("dTrxDate")}, {EX("入库数量"), EX("nRecQty")},
                                      {EX("入库单价"), EX("nRecPrice")}, {EX("入库成本"), EX("mRecCost")}};
  const TVelColumnMappings issue = {{EX("出库日期"), EX("dTrxDate")}, {EX("出库数量"), EX("nIssQty")}};
  auto add = [&](const char* kind, bool check, const char* qty, const TVelColumnMappings& further, TVelUploadHook hook) {
    TVelUploadKind k;
    k.Kind = EX(kind);
    k.RequireCheck = check;
    k.QtyColumn = EX(qty);
    k.Columns = GoodsColumns() + further;
    k.Hook = hook;
    kinds << k;
  };
  add("采购入库", true, "入库数量", receipt, TVelUploadHook::TaxAmountsAndRefno);
  add("商品入库", false, "入库数量", receipt, TVelUploadHook::TaxAmountsAndRefno);
  add("期初入库", false, "入库数量",
      {{EX("入库日期"), EX("dTrxDate")}, {EX("商品分类"), EX("sItemKind")}, {EX("入库数量"), EX("nRecQty")},
       {EX("入库单价"), EX("nRecPrice")}, {EX("入库成本"), EX("mRecCost")}},
      TVelUploadHook::TaxAmounts);
  add("销售出库", true, "出库数量", issue, TVelUploadHook::None);
  add("商品出库", false, "出库数量", issue, TVelUploadHook::None);
  add("维修领料", false, "出库数量", issue, TVelUploadHook::None);
  add("商品盘点", false, "实际数量",
      {{EX("盘点日期"), EX("dTrxDate")}, {EX("帐面数量"), EX("nBalQty")}, {EX("实际数量"), EX("nActualQty")}},
      TVelUploadHook::StockTake);
  TVelUploadKind box;
  box.Kind = EX("装箱管理");
  box.QtyColumn = EX("装箱数量");
  for (const auto& c : QVector<QPair<const char*, const char*>>{
           {"箱子类型", "sKind"},     {"箱子号码", "sVocno"},   {"箱子规格", "sBoxSpec"}, {"装箱日期", "dTrxDate"},
           {"单位编码", "sUnitCode"}, {"单位名称", "sUnitName"}, {"装箱人员", "sPerson"},  {"装箱说明", "sDescr"},
           {"订单编号", "sRefno"},    {"商品编号", "sCode"},    {"商品名称", "sName"},    {"商品规格", "sSpec"},
           {"商品型号", "sType"},     {"计量单位", "sUom"},     {"发货仓库", "sStore"},   {"装箱数量", "nQty"},
           {"商品批号", "sRotno"},    {"商品序号", "sSerialNo"}, {"备注", "sRemark"}})
    box.Columns << qMakePair(EX(c.first), QString::fromLatin1(c.second));
  kinds << box;
  return kinds;
}

double Number(const QVariant& v) {
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0.0;
}

QString Cell(const TVelRecordset& rs, int row, int field) { return field >= 0 ? rs.TextAt(row, field) : QString(); }

}  // namespace VelStkExchangeImpl

using VelStkExchangeImpl::EX;

// Relative entries are resolved against the program's folder, so the result does not depend on the
// current directory. Drives other than hard and removable disks are left out.
QStringList VelTerminalRoots() {
  QStringList roots;
  const QDir program(QCoreApplication::applicationDirPath());
  for (const QString& root : TVelDeviceSettings::Load().TerminalRoots)
    roots << QDir::cleanPath(QDir::isAbsolutePath(root) ? root : program.filePath(root));
  const TVelDriveInfos drives = VelEnvironment().Drives();
  for (int i = 0; i < drives.Count(); ++i) {
    const TVelDriveInfo& d = drives.Item(i);
    if (d.DriveType == TVelDriveType::dtHardDisk || d.DriveType == TVelDriveType::dtRemovableDisk) roots << d.Root;
  }
  return roots;
}

QString VelTerminalInterfaceFile(const QString& Root) {
  const QDir dir(Root);
  for (const char* name : {"interface.txt", "INTERFACE.TXT"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (QFileInfo(path).isFile()) return path;
  }
  return QString();
}

TVelTerminal::TVelTerminal(QStringList Roots) : FRoots(std::move(Roots)) {}

QString TVelTerminal::GetTerminalRoot() const {
  for (const QString& root : FRoots)
    if (!VelTerminalInterfaceFile(root).isEmpty()) return VelStkExchangeImpl::WithSlash(root);
  throw EVelError(EX("无法确定手持终端的位置或是在手持终端中未找到特征文件。"));
}

void TVelTerminal::GetDownloadInfo(const QString& Kind, QString& Rule, QString& Folder) const {
  GetInfo(Kind, false, Rule, Folder);
}

void TVelTerminal::GetUploadInfo(const QString& Kind, QString& Rule, QString& Folder) const {
  GetInfo(Kind, true, Rule, Folder);
}

// Takes the first row whose business type equals Kind exactly, then checks the rule and the
// folder. Rule and Folder are assigned before the later checks, so a caller must not use them
// after an exception.
void TVelTerminal::GetInfo(const QString& Kind, bool Upload, QString& Rule, QString& Folder) const {
  const QString root = GetTerminalRoot();
  const QString file = VelTerminalInterfaceFile(root);
  TVelCSVDataSet info;
  info.LoadFromFile(file);
  const TVelRecordset& rows = *info.DataSet();
  const QString way = Upload ? EX("上传") : EX("下载");
  const int kind = rows.FieldIndex(EX("业务类型"));
  int found = -1;
  for (int r = 0; kind >= 0 && r < rows.RecordCount() && found < 0; ++r)
    if (rows.TextAt(r, kind) == Kind) found = r;
  if (found < 0) throw EVelError(EX("未找到 %1 的%2信息定义，请在 %3 中予以定义。").arg(Kind, way, QDir::toNativeSeparators(file)));
  using VelStkExchangeImpl::Cell;
  Rule = Cell(rows, found, rows.FieldIndex(EX("文件名规则")));
  // With root "/mnt/pda/", folder "data" and upload subfolder "up" the result is
  // "/mnt/pda/data/up/". An empty cell just leaves a doubled slash, which WithSlash folds.
  // Backslashes are turned first so that both ways of writing a path work.
  QString sub = Cell(rows, found, rows.FieldIndex(EX("文件目录"))) + QLatin1Char('/') +
                Cell(rows, found, rows.FieldIndex(Upload ? EX("上行目录") : EX("下行目录")));
  sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (Rule.isEmpty()) throw EVelError(EX("未定义%1文件的命名规则").arg(way));
  if (!Rule.contains(QLatin1Char('*')))
    throw EVelError(EX("%1文件的命名规则的定义错误，命名规则需要包括通配符 *").arg(way));
  if (Rule.contains(QLatin1Char('/')) || Rule.contains(QLatin1Char('\\')))
    throw EVelError(EX("%1文件的命名规则“%2”不能包括目录。").arg(way, Rule));
  Folder = VelStkExchangeImpl::WithSlash(root + sub);
  const QString canonicalRoot = VelStkExchangeImpl::WithSlash(QFileInfo(root).canonicalFilePath());
  const QString canonical = QFileInfo(Folder).canonicalFilePath();
  // The cleaned text catches a ".." that climbs out even where the target does not exist; the
  // canonical path also catches a link leading elsewhere. The root is made canonical too, as it
  // may itself lie behind a link. A folder that does not exist has an empty canonical path and is
  // let through here, so that the next check can report it as missing.
  if (!Folder.startsWith(root) || (!canonical.isEmpty() && !VelStkExchangeImpl::WithSlash(canonical).startsWith(canonicalRoot)))
    throw EVelError(EX("%1目录 %2 不在手持终端的目录 %3 之内。").arg(way, QDir::toNativeSeparators(Folder), QDir::toNativeSeparators(root)));
  if (!QFileInfo(Folder).isDir()) throw EVelError(EX("%1目录 %2 不存在。").arg(way, QDir::toNativeSeparators(Folder)));
}

QString VelSafeFileName(const QString& Name, const QString& Kind) {
  QString safe;
  // Trimming comes first, so a name of blanks alone is refused as empty. "A/01:2" becomes
  // "A-01-2".
  for (const QChar c : Name.trimmed())
    safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7f)
                ? QLatin1Char('-')
                : c;
  if (safe.isEmpty() || safe == QStringLiteral(".") || safe == QStringLiteral(".."))
    throw EVelError(EX("%1“%2”不能用作文件名。").arg(Kind, Name));
  return safe;
}

QString VelExchangeFileName(const QString& Rule, const QString& Value) {
  return QString(Rule).replace(QLatin1Char('*'), VelSafeFileName(Value, EX("单号")));
}

// The rule "PUR*.csv" has its star at 3, so "PURP01.csv" loses ".csv" and gives "P01". Only the
// last extension is cut, which keeps dots inside a voucher number; the text before the star is
// skipped by length, not compared.
QString VelVocnoFromFileName(const QString& Rule, const QString& FileName) {
  const int star = Rule.indexOf(QLatin1Char('*'));
  if (star < 0) return QString();
  const QFileInfo info(FileName);
  const QString base = info.fileName().left(info.fileName().size() - (info.suffix().isEmpty() ? 0 : info.suffix().size() + 1));
  return base.mid(star);
}

QStringList VelUploadCandidates(const QString& Folder, const QString& Rule) {
  QStringList names;
  const QFileInfoList files = QDir(Folder).entryInfoList({Rule}, QDir::Files, QDir::Name);
  // completeBaseName cuts just the last extension, so "P0.1.csv" gives "P0.1".
  for (const QFileInfo& f : files) names << f.completeBaseName();
  return names;
}

// Turns a name from VelUploadCandidates back into its path: with the rule "PUR*.csv", "PURP01"
// becomes Folder + "PURP01.csv". A rule without an extension adds none.
QString VelUploadFilePath(const QString& Folder, const QString& Rule, const QString& Name) {
  const QString suffix = QFileInfo(Rule).suffix();
  return VelStkExchangeImpl::WithSlash(Folder) + Name + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

const TVelDownloadKind& VelDownloadKind(const QString& Kind) {
  static const QVector<TVelDownloadKind> kinds = VelStkExchangeImpl::MakeDownloadKinds();
  for (const TVelDownloadKind& k : kinds)
    if (k.Kind == Kind) return k;
  throw EVelError(EX("未知的下载业务类型“%1”。").arg(Kind));
}

const TVelUploadKind& VelUploadKind(const QString& Kind) {
  static const QVector<TVelUploadKind> kinds = VelStkExchangeImpl::MakeUploadKinds();
  for (const TVelUploadKind& k : kinds)
    if (k.Kind == Kind) return k;
  throw EVelError(EX("未知的上传业务类型“%1”。").arg(Kind));
}

// Rows are first collected as bookmarks per file; then each file is filled and saved and its rows
// are deleted before the next begins. A list without the tick column counts as having nothing
// ticked, so the answer is empty.
QStringList VelDownloadRows(const TVelDownloadKind& Kind, TVelRecordset& Rows, const QString& Folder, const QString& Rule,
                            const QDate& Today, const std::function<bool()>& Step) {
  const int tick = Rows.FieldIndex(QStringLiteral("selectcol"));
  const int vocno = Kind.VocnoField.isEmpty() ? -1 : Rows.FieldIndex(Kind.VocnoField);
  if (!Kind.VocnoField.isEmpty() && vocno < 0) throw EVelError(EX("选择列表中没有字段 %1。").arg(Kind.VocnoField));
  QVector<int> sources;
  for (const auto& c : Kind.Columns) sources << (c.second.isEmpty() ? -1 : Rows.FieldIndex(c.second));
  QStringList written;
  const QString oldSort = Rows.Sort();
  struct TRestoreSort {
    TVelRecordset& R;
    QString Sort;
    // Puts the caller's sort back on a normal return, a stop by Step or an exception. Errors are
    // swallowed because one leaving a destructor ends the program.
    ~TRestoreSort() {
      try {
        R.SetSort(Sort);
      } catch (...) {
      }
    }
  } restore{Rows, oldSort};
  // Grouping compares a row just with the last group, so the rows of one voucher have to stand
  // next to each other.
  if (vocno >= 0) Rows.SetSort(Kind.VocnoField + QStringLiteral(" ASC"));
  // The ticked rows in file order, grouped by the file they go to.
  QVector<QPair<QString, QVector<TVelBookmark>>> groups;
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    if (tick < 0 || !Rows.BooleanAt(r, tick)) continue;
    const QString key = vocno >= 0 ? Rows.TextAt(r, vocno) : QString();
    if (groups.isEmpty() || groups.last().first != key) groups.append({key, {}});
    groups.last().second << Rows.BookmarkAt(r);
  }
  for (const auto& group : groups) {
    TVelCSVDataSet csv;
    for (const auto& c : Kind.Columns) csv.AddField(c.first, c.second);
    csv.CreateDataSet();
    TVelRecordset& out = *csv.DataSet();
    for (const TVelBookmark bm : group.second) {
      // Files finished earlier stay written and their rows stay off the list; the rows of the
      // current group remain in it.
      if (Step && !Step()) return written;
      const int r = Rows.ViewRowOf(bm);
      QVariantList values;
      for (int i = 0; i < sources.size(); ++i)
        values << (sources[i] >= 0 ? QVariant(TVelCSVDataSet::ValueText(Rows.ValueAt(r, sources[i]))) : QVariant());
      for (const auto& f : Kind.Fixed) {
        const int column = out.FieldIndex(f.first);
        if (column >= 0)
          values[column] = f.second == QStringLiteral("[today]") ? Today.toString(QStringLiteral("yyyy-MM-dd")) : f.second;
      }
      out.AppendRecord(values);
    }
    const QString name = vocno >= 0 ? VelExchangeFileName(Rule, group.first)
                                    : VelExchangeFileName(Rule, Kind.RunPrefix + Today.toString(QStringLiteral("yyyyMMdd")));
    csv.SaveToFile(VelStkExchangeImpl::WithSlash(Folder) + name);
    written << VelStkExchangeImpl::WithSlash(Folder) + name;
    // Positions are asked for anew from the bookmarks, since deleting the rows of an earlier file
    // shifts the rest. If SaveToFile raises, this point is not reached and the group stays in the
    // list.
    std::vector<int> positions;
    for (const TVelBookmark bm : group.second) positions.push_back(Rows.ViewRowOf(bm));
    Rows.DeleteRows(positions);
  }
  return written;
}

bool VelAcceptUploadRow(TVelUploadHook Hook, TVelParameters& Session) {
  using VelStkExchangeImpl::Number;
  switch (Hook) {
    case TVelUploadHook::None:
      return true;
    case TVelUploadHook::TaxAmountsAndRefno:
    case TVelUploadHook::TaxAmounts: {
      // The price includes 17 % tax, so net is the amount divided by 1.17. Tax is the difference
      // of the two rounded figures so that net and tax add up to gross: 3 × 10.00 gives gross
      // 30.00, net 25.64 and tax 4.36.
      const double amount = Number(Session.GetValue(QStringLiteral("nRecQty"))) * Number(Session.GetValue(QStringLiteral("nRecPrice")));
      const double gross = VelRoundHalfEven(amount, 2);
      const double net = VelRoundHalfEven(amount / 1.17, 2);
      Session.SetValue(QStringLiteral("nRecTaxRate"), 17);
      Session.SetValue(QStringLiteral("mRecAmt"), gross);
      Session.SetValue(QStringLiteral("mRecNetAmt"), net);
      Session.SetValue(QStringLiteral("mRecTax"), VelRoundHalfEven(gross - net, 2));
      if (Hook == TVelUploadHook::TaxAmountsAndRefno) {
        // The file's number becomes the reference; it has to be copied before sVocno is emptied.
        Session.SetValue(QStringLiteral("sRefno"), Session.GetValue(QStringLiteral("sVocno")));
        Session.SetValue(QStringLiteral("sVocno"), QVariant());
      }
      return true;
    }
    case TVelUploadHook::StockTake: {
      // A count of 8 against a book quantity of 10 gives -2, passed on as a negative receipt.
      // Rounding to 6 decimals removes binary noise, which could otherwise make equal quantities
      // look different; a difference of 0 leaves nothing to store.
      const double diff = VelRoundHalfEven(
          Number(Session.GetValue(QStringLiteral("nActualQty"))) - Number(Session.GetValue(QStringLiteral("nBalQty"))), 6);
      Session.SetValue(QStringLiteral("nRecQty"), diff);
      return diff != 0;
    }
  }
  return true;
}

// Download records are the yardstick: for each one the matching upload lines are summed, so goods
// split over several lines still pass. A download of 5 is met by upload lines of 2 and 3, while 2
// and 2 raises.
void VelCheckQuantity(const TVelCSVDataSet& Uploaded, const TVelCSVDataSet& Downloaded, const QString& DownloadQtyField,
                      const QString& UploadQtyField) {
  const QStringList keys = {EX("商品编号"), EX("商品名称"), EX("商品规格"), EX("商品型号"), EX("计量单位")};
  const TVelRecordset& down = *Downloaded.DataSet();
  const TVelRecordset& up = *Uploaded.DataSet();
  QVector<int> downKeys, upKeys;
  for (const QString& k : keys) {
    downKeys << down.FieldIndex(k);
    upKeys << up.FieldIndex(k);
  }
  const int downQty = down.FieldIndex(DownloadQtyField);
  const int upQty = up.FieldIndex(UploadQtyField);
  using VelStkExchangeImpl::Cell;
  for (int d = 0; d < down.RecordCount(); ++d) {
    QStringList goods;
    for (int k = 0; k < keys.size(); ++k) goods << Cell(down, d, downKeys[k]);
    double sum = 0;
    for (int u = 0; u < up.RecordCount(); ++u) {
      bool same = true;
      for (int k = 0; k < keys.size() && same; ++k) same = Cell(up, u, upKeys[k]).compare(goods[k], Qt::CaseInsensitive) == 0;
      if (same) sum += VelStkExchangeImpl::Number(Cell(up, u, upQty));
    }
    if (std::fabs(sum - VelStkExchangeImpl::Number(Cell(down, d, downQty))) > 1e-6)
      throw EVelError(EX("上传的数量和需要上传的数量不等，不能进行上传，商品信息如下：商品编码：") + goods[0] + EX("商品名称：") +
                      goods[1] + EX("商品规格：") + goods[2] + EX("商品型号：") + goods[3] + EX("计量单位：") + goods[4]);
  }
}

TVelUploadResult VelUploadFile(const TVelUploadKind& Kind, const QString& FileName, const QString& Rule,
                               const QString& DownloadFolder, TVelParameters& Session, const TVelUploadInsert& Insert) {
  // The download file is looked for under the upload's own file name, so the two must be named
  // alike.
  const QString downloadFile = VelStkExchangeImpl::WithSlash(DownloadFolder) + QFileInfo(FileName).fileName();
  if (Kind.RequireCheck && !QFileInfo(downloadFile).isFile())
    throw EVelError(EX("找不到与当前文件相对应的下载文件：") + QDir::toNativeSeparators(downloadFile));
  TVelCSVDataSet upload;
  upload.LoadFromFile(FileName);
  TVelRecordset& lines = *upload.DataSet();
  if (lines.IsEmpty()) throw EVelError(EX("未在需要上传的文件中发现数据，不能进行文件上传。"));
  if (Kind.RequireCheck) {
    TVelCSVDataSet download;
    download.LoadFromFile(downloadFile);
    if (download.DataSet()->IsEmpty()) throw EVelError(EX("未在相对应的下载文件中发现订单的信息，不能进行文件上传。"));
    VelCheckQuantity(upload, download, Kind.QtyColumn, Kind.QtyColumn);
  }
  const QString vocno = VelVocnoFromFileName(Rule, FileName);
  QVector<int> columns;
  for (const auto& c : Kind.Columns) columns << lines.FieldIndex(c.first);
  TVelUploadResult result;
  std::vector<int> done;
  for (int r = 0; r < lines.RecordCount(); ++r) {
    ++result.Lines;
    // Clearing first keeps values of the line before from showing up where this one sets none.
    Session.Clear();
    Session.SetValue(QStringLiteral("sVocno"), vocno);
    // Mapped columns come after the number from the file name and may replace it: the box kind
    // maps a column of its own to sVocno.
    for (int i = 0; i < columns.size(); ++i)
      if (columns[i] >= 0) Session.SetValue(Kind.Columns[i].second, lines.TextAt(r, columns[i]));
    if (Session.GetValue(QStringLiteral("dTrxDate")).toString().trimmed().isEmpty())
      Session.SetValue(QStringLiteral("dTrxDate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
    if (!VelAcceptUploadRow(Kind.Hook, Session)) {
      // A row the hook turns down counts as done, so it leaves the file with the booked ones, but
      // neither Booked nor Failed counts it.
      done.push_back(r);
      continue;
    }
    if (Insert(Session)) {
      ++result.Booked;
      done.push_back(r);
    } else {
      ++result.Failed;
    }
  }
  // Rows are removed after the loop, as deleting inside it would shift the indexes still to come.
  // Deleted is false when lines failed and also when the file could not be removed; Failed tells
  // the two apart.
  if (result.Failed == 0) {
    result.Deleted = QFile::remove(FileName);
  } else {
    lines.DeleteRows(done);
    upload.SaveToFile(FileName);
  }
  return result;
}
