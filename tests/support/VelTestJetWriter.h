#pragma once
// Writes small Access 2000 (Jet 4) or Access 97 (Jet 3) database files for tests of what reads
// them: a database page, the MSysObjects catalogue, and user tables with
// their rows over as many data pages as they need, long values on LVAL
// pages and unique indexes declared in the table definition. Only what a
// reader needs is written; the files are never opened by Access itself.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The Jet column types, by their code in a table definition.
enum class TVelJetType : quint8 {
  Bool = 0x01,
  Byte = 0x02,
  Int = 0x03,
  Long = 0x04,
  Money = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0a,
  Ole = 0x0b,
  Memo = 0x0c,
  RepId = 0x0f,
};

struct TVelJetColumn {
  QString Name;
  TVelJetType Type = TVelJetType::Text;
  int Size = 50;  // characters of a text column, bytes of a binary one
};

// Row values by column: a null QVariant is Null; Money takes a decimal text
// ("-0.0001") and keeps it exact; DateTime a QDateTime; Ole and Binary a
// QByteArray; RepId a QUuid text.
struct TVelJetTable {
  QString Name;
  QVector<TVelJetColumn> Columns;
  QVector<QVariantList> Rows;
  QStringList UniqueIndex;  // the columns of one unique index, if any
};

class TVelTestJetWriter {
public:
  void AddTable(TVelJetTable table) { FTables.append(std::move(table)); }
  // Writes a Jet 3 (Access 97) file instead, its texts in the code page
  // (1252 or 936) and the header recording CodePage (0: none). Jet 3 files
  // are written without indexes or long values, rows under 256 bytes.
  void SetJet3(int TextCodePage, int CodePage) {
    FJet3 = true;
    FJet3TextCodePage = TextCodePage;
    FJet3CodePage = CodePage;
  }
  // The whole file; empty (with the reason in *error) for a value the
  // format cannot hold.
  QByteArray Build(QString* error = nullptr) const;
  bool Write(const QString& fileName, QString* error = nullptr) const;

private:
  QVector<TVelJetTable> FTables;
  bool FJet3 = false;
  int FJet3TextCodePage = 0;
  int FJet3CodePage = 0;
};

// The demo suite's legacy Access file (Demo/导入/旧商品.mdb): one table
// 商品 "旧款" of two old products, with the columns of 商品资料's import and
// 启用 and 成本价 missing.
bool VelWriteLegacyProductsFile(const QString& fileName, QString* error = nullptr);
