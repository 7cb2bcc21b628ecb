#pragma once
// The product structure on the business server: the nodes of pdm_node
// (sName is a node's path from the top, the names joined by backslashes)
// and the products of pdm_product.
//
// - Writer of pdm_node: a path is made of non-empty names, its parent path
//   exists and it exists once (capitals ignored); sShortName is the path's
//   last name; a node with nodes below it is not deleted, nor renamed or
//   moved by a plain update (UpdateProductNode moves the whole branch).
// - Writer of pdm_product: a product row written with "ProductNodeId" in the
//   session becomes that node's iProductId.
// - pdm_special.UpdateProductNode: renames or moves a node with its branch
//   in one transaction; a rename also moves the documents filed under the
//   old name (sys_file.sGroup) when no other node keeps that name.
#include "dorvane/objects/VelModuleOperations.h"

#include <QString>
#include <QStringList>

namespace VelProductNodes {

// The names of a path, each trimmed; an empty text has none.
QStringList SplitPath(const QString& Path);
// The parent path of a path ("" for a top node).
QString ParentPath(const QString& Path);
// True when Path is Base itself or lies below it (capitals ignored).
bool IsSameOrBelow(const QString& Path, const QString& Base);

void UpdateProductNode(TVelCallContext& c);
TVelTableWriter NodeWriter();
TVelTableWriter ProductWriter();

}  // namespace VelProductNodes

// Registers the writers of the product tables. The business server calls it
// once, before it answers its first call.
void RegisterProductDataOperations();
