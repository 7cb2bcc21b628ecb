#pragma once
// Stock vouchers exchanged with a handheld terminal as CSV files (the form
// of VelDataSet.h). The terminal describes itself in "interface.txt" at
// its root: one row per business type ("业务类型") with the file-name rule
// ("文件名规则", holding "*"), the folder below the root ("文件目录") and its
// download ("下行目录") and upload ("上行目录") subfolders.
// - The terminal's root is the first folder of the till's TerminalRoots
//   setting, then the first local volume (by root path), that holds
//   "interface.txt" (or "INTERFACE.TXT").
// - A download writes the ticked rows of a selection list, one file per
//   voucher (the rule's "*" filled with the voucher number made safe for a
//   file name) or one per run; a row leaves the list only after its file
//   is written.
// - An upload books every line of a file through an insert the caller
//   gives; a file that went in completely is deleted, one that did not
//   keeps only its failed lines, so uploading it again books nothing twice.
// - Folders named by "interface.txt" must stay under the terminal's root.
#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TVelParameters;
class TVelRecordset;

// Where a terminal is looked for, in order.
QStringList VelTerminalRoots();
// The description file of a root, or the empty text when it has none.
QString VelTerminalInterfaceFile(const QString& Root);

class TVelTerminal {
public:
  explicit TVelTerminal(QStringList Roots);
  // The first root holding "interface.txt", ending in "/"; raises
  // "无法确定手持终端的位置或是在手持终端中未找到特征文件。".
  QString GetTerminalRoot() const;
  // The rule and the download / upload folder (ending in "/") of a kind.
  void GetDownloadInfo(const QString& Kind, QString& Rule, QString& Folder) const;
  void GetUploadInfo(const QString& Kind, QString& Rule, QString& Folder) const;

private:
  void GetInfo(const QString& Kind, bool Upload, QString& Rule, QString& Folder) const;
  QStringList FRoots;
};

// Name made safe as a file name: "/", "\", ":" and control characters
// become "-"; an empty name, "." and ".." are refused (Kind names the
// value in the message).
QString VelSafeFileName(const QString& Name, const QString& Kind);
// The rule with every "*" replaced by Value made safe for a file name
// ("/", "\", ":" and control characters become "-"); "." and ".." and an
// empty value are refused.
QString VelExchangeFileName(const QString& Rule, const QString& Value);
// The voucher number in a file name: the name without extension after the
// part of the rule before its first "*"; empty for a rule without "*".
QString VelVocnoFromFileName(const QString& Rule, const QString& FileName);
// The names (without extension) of the files of Folder matching Rule.
QStringList VelUploadCandidates(const QString& Folder, const QString& Rule);
// Folder + Name + the rule's extension.
QString VelUploadFilePath(const QString& Folder, const QString& Rule, const QString& Name);

using TVelColumnMappings = QVector<QPair<QString, QString>>;  // caption, field

struct TVelDownloadKind {
  QString Kind;
  // The field splitting the rows into one file per voucher; empty: one
  // file per run named by RunPrefix and the date "yyyyMMdd".
  QString VocnoField;
  QString RunPrefix;
  TVelColumnMappings Columns;
  // Set after the mapped columns in every record ("[today]": the date
  // "yyyy-MM-dd").
  TVelColumnMappings Fixed;
};

// The download kinds by their business type (备货订单, 采购入库, 销售出库,
// 商品盘点, 期初入库); raises for an unknown one.
const TVelDownloadKind& VelDownloadKind(const QString& Kind);

// Writes the ticked ("selectcol") rows of Rows into Folder; Step is called
// before each row and ends the run when it answers false (the pending file
// is not written). Answers the files written, in order.
QStringList VelDownloadRows(const TVelDownloadKind& Kind, TVelRecordset& Rows, const QString& Folder,
                            const QString& Rule, const QDate& Today, const std::function<bool()>& Step = {});

enum class TVelUploadHook { None, TaxAmounts, TaxAmountsAndRefno, StockTake };

struct TVelUploadKind {
  QString Kind;
  bool RequireCheck = false;
  QString QtyColumn;  // the checked quantity's caption
  TVelColumnMappings Columns;
  TVelUploadHook Hook = TVelUploadHook::None;
};

// The upload kinds by their business type (采购入库, 商品入库, 期初入库,
// 销售出库, 商品出库, 维修领料, 商品盘点, 装箱管理); raises for an unknown one.
const TVelUploadKind& VelUploadKind(const QString& Kind);

// The line's hook: false when the line is not to be stored.
bool VelAcceptUploadRow(TVelUploadHook Hook, TVelParameters& Session);

class TVelCSVDataSet;
// Every download record's quantity against the sum of the upload lines of
// the same goods (code, name, spec, type, unit); raises at the first that
// differs by more than 1e-6.
void VelCheckQuantity(const TVelCSVDataSet& Uploaded, const TVelCSVDataSet& Downloaded, const QString& DownloadQtyField,
                      const QString& UploadQtyField);

struct TVelUploadResult {
  int Lines = 0;
  int Booked = 0;
  int Failed = 0;
  bool Deleted = false;
};

// Books one upload file: per line the session values (cleared, "sVocno"
// from the file name, the mapped columns the file has), the hook, then
// Insert (true when stored). Raises before any line when the file or its
// download file fails the checks.
using TVelUploadInsert = std::function<bool(TVelParameters& Session)>;
TVelUploadResult VelUploadFile(const TVelUploadKind& Kind, const QString& FileName, const QString& Rule,
                               const QString& DownloadFolder, TVelParameters& Session, const TVelUploadInsert& Insert);
