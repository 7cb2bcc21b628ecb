#pragma once
// The row actions of the purchase and sales books, one table-driven run:
// each member names the rows it walks, the question it asks first, the
// operation(s) it sends per row, the values it adds, how the row's fields
// are named in the session set, how the grid row is refreshed, its texts
// and whether a failed call stops the walk (VelBookRowMembers()).
#include "runtime/widgets/VelActionButton.h"

#include <QVector>

enum class TVelBookRows { brSelected, brAll };
enum class TVelBookQuestion { bqNone, bqText, bqDate };
// How a row's fields are named in the session set: the table prefix
// removed where present; the first (table length + 1) characters cut from
// every name; or the session set kept as the function gave it.
enum class TVelBookNames { bnPrefix, bnCut, bnKept };
// The grid after a stored row: one field set to the text entered, or the
// row overwritten with the answer.
enum class TVelBookRefresh { rfTextField, rfRow };

struct TVelBookRowMember {
  const char* ClassName;
  TVelBookRows Rows;
  TVelBookQuestion Question;
  const char* Caption;  // of the question
  const char* Prompt;
  const char* Prefill;         // the record value prefilling the text ("<table>" + this), or ""
  const char* FirstOperation;  // asked before the change ("获取材料品级"), or ""
  const char* FirstValue;      // the session name the first answer's first field goes to
  const char* Operation;
  const char* ValueName;     // the session name of the answer or grid value, or ""
  const char* GridValue;     // the grid field sent as ValueName, or ""
  const char* FixedTable;    // a table the member always works on ("pur_book"), or ""
  const char* Nothing;       // the message when there is nothing to change, or ""
  const char* Title;         // of the progress window
  const char* Line;          // "... (%1 / %2)"
  bool StopOnFailure;
  TVelBookNames Names;
  TVelBookRefresh Refresh;
  bool SendsTable;        // "会话信息.操作表名" = the table
  bool EnabledWithRows;   // enabled while the grid has rows (else: a current row)
};

// The seven members, in the order of their classes below.
const QVector<TVelBookRowMember>& VelBookRowMembers();
const TVelBookRowMember* VelBookRowMember(const QString& ClassName);

class TVelBookRowAction : public TVelActionButton {
  VEL_CLASS(TVelBookRowAction, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
  const TVelBookRowMember& Member() const;

private:
  // One row; false when the walk stops.
  bool StoreRow(class Tcio_sys_data& Proxy, const QString& Table, const QVariant& Answer);
};

#define VEL_BOOK_ROW_ACTION(Class)             \
  class Class : public TVelBookRowAction {     \
    VEL_CLASS(Class, TVelBookRowAction)        \
  };

VEL_BOOK_ROW_ACTION(Tpur_book_set_invno)
VEL_BOOK_ROW_ACTION(Tpur_book_set_invunit)
VEL_BOOK_ROW_ACTION(Tsal_book_set_invunit)
VEL_BOOK_ROW_ACTION(Tpur_book_update_grade)
VEL_BOOK_ROW_ACTION(Tsal_book_verify)
VEL_BOOK_ROW_ACTION(Tpur_supplier_init_set)
VEL_BOOK_ROW_ACTION(Tsal_custom_init_set)

#undef VEL_BOOK_ROW_ACTION
