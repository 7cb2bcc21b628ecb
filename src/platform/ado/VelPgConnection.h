#pragma once
// The PostgreSQL engine of server account suites (in place of the SQL
// Server provider): text results read into typed fields (numeric exactly,
// as ftBCD), `?` placeholders bound as $n, a statement time-out, and the
// T-SQL compatibility (the translation and the functions of the suite's
// schema).
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QPair>
#include <QSet>

struct pg_conn;
typedef struct pg_conn PGconn;
struct pg_result;
typedef struct pg_result PGresult;

// The field type (and size for texts) of a PostgreSQL column type, by the
// type's OID and its modifier.
TVelFieldType VelPgFieldType(unsigned int oid, int typmod, int& size);

// The spelling of each mixed-capital name of a text, by its small letters.
QHash<QString, QString> VelPgNameSpellings(const QString& sql);

// A text with `?` placeholders outside literals, quoted names and comments
// numbered as $1, $2, ...; count receives how many there were.
QString VelPgNumberPlaceholders(const QString& sql, int& count);

class TVelPgConnection : public TVelConnection {
public:
  TVelPgConnection(const QString& connectionString, const TVelConnectionInfo& info, const TVelOpenOptions& options);
  ~TVelPgConnection() override;

  QString Translate(const QString& sql) const override;
  bool TableExists(const QString& tableName) override;
  bool Connected() const override;
  // Through COPY ... FROM STDIN (text format), in the caller's transaction.
  std::unique_ptr<TVelBulkInsert> OpenBulkInsert(const QString& table, const QStringList& columns) override;
  // Through COPY (query) TO STDOUT (text format), typed as DoQuery types.
  std::unique_ptr<TVelRowStream> OpenRowStream(const QString& sql) override;
  void ForgetTableFacts() override {
    FColumnFacts.clear();
    ForgetPrepared();
    TVelConnection::ForgetTableFacts();
  }
  // Statements kept prepared on the server (for tests).
  int PreparedCount() const { return int(FPrepared.size()); }
  PGconn* Handle() const { return FConn; }

protected:
  int DoExecute(const QString& sql, const QVariantList& params) override;
  TVelRecordsetPtr DoQuery(const QString& sql, const QVariantList& params) override;
  void DoQueryEach(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) override;
  void DoSetCommandTimeout(int seconds) override;
  // BEGIN waits for the transaction's first statement and goes to the
  // server with it (one round trip for both); a transaction that ran
  // nothing sends neither its BEGIN nor its end.
  void DoBegin(const QString& sql) override {
    FPendingBegin = sql.toUtf8();
    FStaleTransaction = false;
  }
  void DoEnd(const QString& sql) override;

private:
  friend class TVelPgCopyIn;
  friend class TVelPgCopyOut;
  // Sends a BEGIN still waiting, on its own.
  void SendPendingBegin();
  // A COPY runs as long as its rows take, whatever the statement time-out:
  // off while it runs, back after (a failed transaction restores it itself).
  void SuspendTimeout();
  void ResumeTimeout();
  // The fields of a result (or of a described statement), typed and
  // spelled as the query text spells them.
  QVector<TVelFieldDef> FieldsOf(const PGresult* r, const QString& text);
  struct Bound;
  // One statement with its parameters, after the pending BEGIN, prepared
  // on the server once its text came back: the statement's result, or
  // the failure of what went before it. Stale: a statement prepared
  // earlier failed inside a transaction because its tables changed.
  PGresult* ExecBound(const QByteArray& text, const Bound& bound, bool reusable, bool& stale);
  // The steps of ExecBound in one pipeline (one round trip).
  PGresult* ExecPipeline(const QByteArray& begin, bool deallocate, const QByteArray& prepareAs, const QByteArray& text,
                         const QByteArray& name, const Bound& bound);
  QByteArray FPendingBegin;

  // Statements prepared on the server, by text: the same few texts run
  // call after call, and a prepared one skips the server's parse and plan.
  // Only texts seen before are prepared (texts built with values inside
  // come once); both lists are bounded.
  void ForgetPrepared();
  QHash<QByteArray, QByteArray> FPrepared;  // text -> statement name
  QSet<QByteArray> FSeenOnce;
  quint64 FPreparedNo = 0;
  // The server still holds statements forgotten here (DEALLOCATE ALL goes
  // before the next one is prepared).
  bool FDeallocate = false;
  // A stale statement failed in the transaction under way.
  bool FStaleTransaction = false;
  void InstallCompatibility();
  struct Result;
  Result Run(const QString& sql, const QVariantList& params, bool wantRows);

  // Sizes of length-checked texts and the yes/no columns of a table, read
  // from their named checks once per table (by the table's OID).
  struct ColumnFacts {
    QHash<int, int> TextSize;  // column number -> characters
    QSet<int> YesNo;           // column numbers
  };
  const ColumnFacts& FactsOf(unsigned int tableOid);
  QHash<unsigned int, ColumnFacts> FColumnFacts;

  // The spellings of the names of each query text (VelPgNameSpellings),
  // and each text with its placeholders numbered, in UTF-8, and their count.
  QHash<QString, QHash<QString, QString>> FSpellings;
  QHash<QString, QPair<QByteArray, int>> FNumbered;
  // What Translate made of each text.
  mutable QHash<QString, QString> FTranslations;

  PGconn* FConn = nullptr;
  int FTimeoutSeconds = 0;
};
