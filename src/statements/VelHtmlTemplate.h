#pragma once
// HTML templates filled from a recordset. A template is plain HTML with
// loop blocks between "<!--begin …-->" and "<!--end-->" comments: a block
// is repeated once per record, or once per group of records when its
// condition says "GroupBy=field1,field2". Inside a block "$name" stands for
// the value of the field of that name in the current record (HTML-escaped;
// "&nbsp;" when the field is unknown or empty). Lines outside blocks are
// copied as they are. Blocks nest: an inner block of a grouped block runs
// over the group's records only.
#include "platform/ado/VelRecordset.h"

#include <QStringList>

class TVelLoopCondition {
public:
  // The condition text, trimmed, one name=value pair per line.
  explicit TVelLoopCondition(const QString& Condition);

  // The fields of "GroupBy" (name compared ignoring capitals, exactly as
  // written before "="), split at commas, trimmed, empty items dropped.
  const QStringList& GroupByFields();

private:
  QStringList FList;
  QStringList FGroupByFields;
  bool FGroupByRead = false;
};

// The lines of a template file: a byte-order mark decides the encoding,
// else UTF-8 when the bytes are valid UTF-8, else GB18030. A missing file
// raises "模板文件 <path> 丢失。".
QStringList VelReadHtmlTemplate(const QString& FileName);

// The template lines expanded against Rows (its cursor, filter and sort
// are put back as they were only where the expansion changed them: filter
// and sort are restored, the cursor ends where the last block left it).
// A stray end marker is output as text; a begin marker without an end
// outputs its block as plain lines. Both write a warning to the log.
QStringList VelExpandHtmlTemplate(const QStringList& Lines, TVelRecordset& Rows);

// "$name" placeholders of Text replaced from the current record of Rows.
QString VelSubstituteHtmlPlaceholders(const QString& Text, const TVelRecordset& Rows);
