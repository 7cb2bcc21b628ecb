#pragma once
// libpq's password file ("~/.pgpass", or the file PGPASSFILE names): the
// place where a PostgreSQL suite's password is kept when the user asks for
// it to be saved, so that no connection string and no suite list carries it.
// Lines are "host:port:database:user:password" with ":" and "\" escaped by
// "\"; libpq takes the first line that matches.
#include "platform/ado/VelConnection.h"

#include <QString>

// The password file libpq reads.
QString VelPgPassFileName();

// Puts the password for the database the string names in front of the
// file's lines, in place of any line for exactly that database and user.
// The file is written whole (a failed write leaves the old one) with mode
// 0600, as libpq requires. Raises EVelError when it cannot be written.
void VelSavePgPassword(const TVelConnectionInfo& Info, const QString& Password);
