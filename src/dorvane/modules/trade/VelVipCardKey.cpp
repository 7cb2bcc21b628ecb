/*
 * Answers the card sector key to functions that have to do with cards. CardKey first looks for a
 * card class on the calling function, on its buttons and in its stored script, and throws if there
 * is none. Only then does it make the key, if none is stored yet, and answer the stored one.
 * Register offers the query on the tables of the till and the card functions.
 */
#include "dorvane/modules/trade/VelVipCardKey.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelCrypto.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace VelVipCardKeyImpl {

const QStringList kCardClasses{
    // the till and its dialogs, the front-desk return
    QStringLiteral("TfrmCsmFrontCashier"), QStringLiteral("TfrmCsmReturn"),
    // the card actions of the membership-card functions
    QStringLiteral("TVipCardIssue"), QStringLiteral("TVipCardCharge"), QStringLiteral("TVipCardCancel"),
    QStringLiteral("TVipCardExchange"), QStringLiteral("TVipCardResetPassword"), QStringLiteral("TVipCardSync")};

const QString kSectorKey = QStringLiteral("sector");

}  // namespace VelVipCardKeyImpl

using namespace VelVipCardKeyImpl;

namespace VelVipCardKey {

// Compares whole class names, ignoring capitals and outer blanks; a blank or partial name does not
// match.
bool IsCardClass(const QString& ClassName) { return kCardClasses.contains(ClassName.trimmed(), Qt::CaseInsensitive); }

TVelRecordsetPtr CardKey(TVelCallContext& c, const TVelModuleCall& call) {
  bool allowed = false;
  const TVelRecordsetPtr own =
      c.Query(QStringLiteral("SELECT sClassName FROM sys_function WHERE lower(sFunction) = lower(?)"), {call.Function});
  // The three sources are tried in turn and one match is enough; each loop also stops on allowed,
  // so a later source cannot take back what an earlier one granted.
  for (own->First(); !own->Eof() && !allowed; own->Next()) allowed = IsCardClass(own->AsString(0));
  const TVelRecordsetPtr buttons = c.Query(
      QStringLiteral("SELECT sClassName FROM sys_data_interfere WHERE lower(sFunction) = lower(?)"), {call.Function});
  for (buttons->First(); !buttons->Eof() && !allowed; buttons->Next()) allowed = IsCardClass(buttons->AsString(0));
  // The buttons of the function's stored script.
  const TVelRecordsetPtr script = c.Query(QStringLiteral("SELECT sXml FROM sys_function WHERE lower(sFunction) = lower(?)"), {call.Function});
  for (script->First(); !script->Eof() && !allowed; script->Next()) {
    const QString text = script->AsString(0);
    // A script that fails the bounds check is passed over before the parser starts: it grants
    // nothing, but raises no error of its own either.
    if (!VelXmlBoundsError(text).isNull()) continue;
    QXmlStreamReader xml(text);
    // atEnd() is also true after a parse error, so a malformed script ends the loop; buttons read
    // before the error still count.
    while (!allowed && !xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Button"))
        allowed = IsCardClass(xml.attributes().value(QLatin1String("ClassName")).toString());
  }
  // Stands before the insert, so a refused call does not create the key.
  if (!allowed) throw EVelError(QStringLiteral("功能“%1”不能读取会员卡密钥。").arg(call.Function));

  // Made once: a second caller at the same moment waits on the key and
  // then reads the first caller's.
  c.Exec(QStringLiteral("INSERT INTO vip_key (sName, sKey, sCreated) VALUES (?, ?, ?) ON CONFLICT (sName) DO NOTHING"),
         {kSectorKey, QString::fromLatin1(VelRandomBytes(6).toHex().toUpper()), VelStampNow()});
  // The key must be read back and not taken from the bytes just drawn: when a row existed, the
  // insert did nothing and those bytes were dropped.
  const TVelRecordsetPtr stored = c.Query(QStringLiteral("SELECT sKey FROM vip_key WHERE sName = ?"), {kSectorKey});
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // 6 bytes written as hexadecimal give the 12 characters of this field.
  rs->AddField(QStringLiteral("sKey"), TVelFieldType::ftString, 12);
  stored->First();
  if (!stored->Eof()) rs->AppendRecord({stored->AsString(0)});
  rs->First();
  return rs;
}

void Register() {
  for (const char* table : {"csm_sale", "vip_card", "vip_card_log"}) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkQuery;
    op.Name = QStringLiteral("会员卡密钥");
    op.Table = QString::fromLatin1(table);
    op.Handler = CardKey;
    VelModuleOperations::Register(op);
  }
}

}  // namespace VelVipCardKey
