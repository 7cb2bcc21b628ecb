#pragma once
// Script files as text: read in the encoding they were written in and
// written back in it.
#include <QByteArray>
#include <QString>

struct TVelTextEncoding {
  QString Name = QStringLiteral("GB18030");  // "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030"
  bool ByteOrderMark = false;
};

// The text of a file's bytes: a byte-order mark decides (UTF-8, UTF-16),
// else the encoding its XML declaration names (the GB family read as
// GB18030), else GB18030. Encoding tells which was used. Raises EVelError
// for a declared encoding this program cannot read.
QString VelDecodeScriptFile(const QByteArray& Bytes, TVelTextEncoding* Encoding = nullptr);
// The text in Encoding (with its mark when it had one), every line ending
// CR LF, the last one too.
QByteArray VelEncodeScriptFile(const QString& Text, const TVelTextEncoding& Encoding);
// The encoding a script text declares (GB18030 for the GB family and for a
// text without a declaration), with no mark.
TVelTextEncoding VelDeclaredEncoding(const QString& Text);
