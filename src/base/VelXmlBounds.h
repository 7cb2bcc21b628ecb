#pragma once
// The bounds every XML reader of the program keeps to, checked before any
// parser sees the text (one exception: the business server's script tree
// reads a plain script with a scanner that keeps to them as it reads, and
// checks them before it gives any other text to its stream reader). A
// document object and the script tree are freed element by element down
// the nesting, and the stream reader compares each attribute of an
// element with all the others before it answers: a text nested a million
// levels deep or with a hundred thousand attributes on one element would
// end the program or hold it for minutes. No definition, dictionary,
// report or workbook comes anywhere near these bounds.
//
// The check is one pass over the markup (tags, comments, CDATA sections,
// processing instructions, declarations), linear in the text. A document
// type whose own definitions could add elements or attributes the text
// does not show is refused as well: default attributes (ATTLIST), entities
// whose values hold markup or references, parameter entities.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

inline constexpr int VelXmlMaxDepth = 256;
inline constexpr int VelXmlMaxAttributes = 256;

// The refusal's message for a text beyond the bounds, naming What (a file
// or a function; left out when empty); the null text when the text keeps
// to them. Text that is not well-formed is left to the parser that follows.
QString VelXmlBoundsError(QStringView Text, const QString& What = {});
// Bytes of an XML file: UTF-16 and UTF-32 (by their byte-order mark) are
// decoded first, every other encoding is read as the ASCII-compatible
// bytes it is (UTF-8, GB18030, Latin-1).
QString VelXmlBoundsError(QByteArrayView Bytes, const QString& What = {});
// The same, raising EVelError with the message.
void VelRequireXmlBounds(QStringView Text, const QString& What = {});
void VelRequireXmlBounds(QByteArrayView Bytes, const QString& What = {});
