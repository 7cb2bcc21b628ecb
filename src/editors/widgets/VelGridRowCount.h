#pragma once
// The count below a list: "共 N 条记录", kept as the rows change.

class QLabel;
class TVelDBGridEh;

// Label reads "共 N 条记录" for Grid from now on, following every add,
// delete, refresh and filter of its rows.
void VelShowRowCountIn(TVelDBGridEh* Grid, QLabel* Label);
