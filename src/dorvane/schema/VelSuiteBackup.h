#pragma once
// Backup and restore of a whole account suite, the same for both engines.
//
// A backup is "VELBAK" + a format number + the deflated content + the
// SHA-256 of the content. The content holds the schema version and one
// recordset per suite table (every row), then one per business table that
// a data design or element names (every row, every column). Log-on
// sessions are not part of it. The backup is read inside the caller's transaction, so it is one
// consistent snapshot.
//
// A restore first reads and checks the whole backup (format, checksum,
// schema version, every table and column known, every recordset whole);
// only then does it replace the rows of every table (a business table the
// suite lacks is made from the backup's columns), inside the caller's
// transaction, so a bad backup leaves the suite as it was.
#include <QByteArray>

class TVelConnection;

namespace VelSuiteBackup {

QByteArray Backup(TVelConnection& connection);
// Raises EVelError ("备份文件已损坏…" and the like) before changing anything
// when the backup does not check out.
void Restore(TVelConnection& connection, const QByteArray& backup);

}  // namespace VelSuiteBackup
