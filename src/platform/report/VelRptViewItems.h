#pragma once
// The display items of one view, shared by the engine (on evaluated texts)
// and the designer (on texts as written), so that a view looks the same in
// both.
#include "platform/report/VelRptModel.h"
#include "platform/report/VelRptPrepared.h"

#include <QFont>
#include <QString>
#include <vector>

// Adds the fill, text lines and frame of a memo showing Text, its box at
// (X0 + Left, Y0 + Top); Font is the memo's font and FontIndex its index in
// the prepared pages. Answers the height the memo takes: its own, or more
// when it stretches to hold the text. Clipped, the memo keeps its own box
// (no stretching) and shows only the lines that fit in it.
double VelRptMemoItems(const TVelRptMemo& m, const QString& text, const QFont& font, int fontIndex, double x0,
                       double y0, std::vector<TVelRptItem>& out, bool clipped = false);

// The items of a view as the designer shows it, its box at (X0 + Left,
// Y0 + Top): a memo with its text as written, in its designed box (the
// text of an expression is longer than its value and would run over the
// bands below), a line, a picture, a barcode
// on sample data of its kind, a sub-report as a framed box naming its page.
// Fonts are added to Pages.
void VelRptDesignItems(const TVelRptView& v, double x0, double y0, TVelRptPreparedPages& pages,
                       std::vector<TVelRptItem>& out);
