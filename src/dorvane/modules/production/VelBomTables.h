#pragma once
// The bills of materials of a production module as its tables hold them,
// read into a TVelBomGraph, and the server methods and table writers built
// on them.
//
// A module <m> keeps its items in <m>_item (sCode, sName, sSpec, sType,
// sUom, sStore, iLowLevel; sBOMCode naming an item's BOM voucher) and its
// BOM in <m>_bom, in one of two shapes told apart by the table's columns:
// - parent–child rows (sProductCode, sItemCode, nQty per parent unit);
// - BOM vouchers (sVocno, sDirection): the "产出" row is the product, the
//   other rows its inputs (sItemCode, else sCode) with nInRate. An item's
//   BOM is the voucher its item row names in sBOMCode, else its newest.
// Columns a table lacks read as empty.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/modules/production/VelBomGraph.h"
#include "dorvane/objects/VelModuleOperations.h"

#include <QStringList>
#include <functional>

class TVelRecordset;

struct TVelBomSource {
  QString Module;     // "pdm"
  QString ItemTable;  // empty when the module has none
  QString BomTable;
  bool Voucher = false;
  QString CodeColumn;  // the input's item code in a voucher
};

// More of the item rows read along with the graph: Columns (expressions;
// plain columns of the table keep the read on its fast typed path) are
// added to the item SELECT, and Row is called for each item row with
// the item's graph index, the row's place in rs and the index of the first
// of those columns.
struct TVelBomItemColumns {
  QStringList Columns;
  // True: of the graph's own item columns only sName and sUom are read (a
  // caller that shows no spec, type or store reads less).
  bool NameAndUomOnly = false;
  std::function<void(int item, const TVelRecordset& rs, int row, int first)> Row;
};

namespace VelBomTables {

// The modules whose BOM tables the server knows.
const QStringList& Modules();
// The module's tables; raises "没有找到 <m>_bom 料单表。" when its BOM table is missing.
TVelBomSource Source(TVelCallContext& c, const QString& module);
// The same on the given tables (an empty itemTable: no item table).
TVelBomSource Source(TVelCallContext& c, const QString& module, const QString& bomTable, const QString& itemTable);
// The module's BOM in one graph (one SELECT of the items, one of the BOM).
// A voucher named in preferVoucher is its product's BOM whatever the item
// row says (a voucher looked at on its own).
TVelBomGraph Load(TVelCallContext& c, const TVelBomSource& source, const QString& preferVoucher = {},
                  const TVelBomItemColumns* more = nullptr);

// True when the module's BOM table has one of the two shapes.
bool KnownShape(TVelCallContext& c, const QString& module);
// The writer of a module's BOM table: a written or removed line that leaves
// a loop refuses the write with the loop message; otherwise every item's
// iLowLevel becomes its low-level code. A table in neither shape is left alone.
TVelTableWriter Writer(const QString& module);

// Server methods (handlers of the module objects).
void GetBom(TVelCallContext& c, const QString& module);
void GetBomByVocno(TVelCallContext& c);
void BomLevelCheck(TVelCallContext& c);
// The named query "子件查询" on a module's BOM table: one level of the
// children of the session's item.
TVelRecordsetPtr Children(TVelCallContext& c, const TVelModuleCall& call);

}  // namespace VelBomTables
