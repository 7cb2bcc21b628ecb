#pragma once
// Date and time texts of the date-time edit, free of widgets: the format
// and mask of each kind and style, reading the parts of a typed text,
// completing partly typed dates from today, clamping times and stepping
// the part under the caret. Dates show as "YYYY-MM-DD", times as
// "hh:mm:ss", whatever the machine's locale; "today" comes from VelClock.
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// Scoped: the data-type kinds use the same names.
enum class TDateTimeKind { dtkTime, dtkDate };
enum TDateStyle { dsYYYYMMDD, dsYYYYMM, dsYYMMDD, dsYYMM, dsMMDD, dsYYYY, dsMM, dsDD };

namespace VelDateTimeText {
constexpr QChar DateSeparator = QChar(u'-');
constexpr QChar TimeSeparator = QChar(u':');
// The years a two-digit year may stand for end this many years after the
// current one's window start.
constexpr int CenturyWindow = 60;
}  // namespace VelDateTimeText

// The display and parsing format of a date style ("YYYY-MM-DD", ...) and
// of a time ("HH:NN:SS").
QString VelDateStyleFormat(TDateStyle style);
QString VelTimeFormat();
// The edit mask of a kind and style (blank character included).
QString VelDateTimeMask(TDateTimeKind kind, TDateStyle style);

// Formats a date or time with a format of the letters Y, M, D, H, N, S.
QString VelFormatDateTime(const QString& format, const QDate& date, const QTime& time = QTime(0, 0));

// One part of Text as Format places it: the number under the first run of
// `count` letters; `missing` when the format has no such part or the text
// is longer than the format, `blank` when nothing is typed there, -1 when
// the typed characters are no number.
int ScanDatePart(const QString& format, const QString& text, QChar letter, int missing, int blank, int count = 1);
// A two-digit year within the window of 60 years before the current one.
int ExpandTwoDigitYear(int year);

// Reads a date. With `complete`, missing parts are taken from today and
// out-of-range parts brought into range (the text is rewritten); without,
// an impossible date gives an empty value. `raiseOnError` raises the
// conversion error instead.
QVariant ParseDateText(const QString& format, QString& text, TDateStyle style, bool raiseOnError, bool complete);
// Reads a time; with `complete` parts are clamped (the text rewritten).
QVariant ParseTimeText(const QString& format, QString& text, bool complete, bool raiseOnError);

// The part of Format at `pos`: its first position and length; false when
// `pos` stands on no part letter.
bool SelectDatePart(const QString& format, int& pos, int& length);
// Steps the part of Text under `pos` up or down with wrap-around (D 1..31,
// M 1..12, Y 1..9999, H 0..23, N and S 0..59); `pos` and `length` give the
// stepped part.
QString StepDatePart(const QString& text, const QString& format, bool up, int& pos, int& length);
// A full-width character (U+FF01..U+FF5E) as its ASCII form.
QChar VelHalfWidth(QChar ch);
