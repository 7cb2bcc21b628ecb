#pragma once
// Field mappings: a named list kept by the business server (sys_mapping)
// that says how the values of a record to generate are made from a
// source: each mapped field takes a constant text ("常量") or the value of
// a named source parameter. The push action and the trade modules' store
// confirmations build the parameters of the record they generate with it.
#include "core/VelParameters.h"

#include <QString>
#include <QVariant>

// Reads the mapping MappingName (GetMappings with "sName") on the suite of
// GlobalParamstr ("帐套信息.帐套位置") and fills Result with one value per
// mapping row, first to last: the row's sSource itself for a constant,
// else the value of the parameter of that name in Source (names compared
// ignoring capitals; an absent one leaves the field as it was). A later row
// of the same field wins. Returns false and leaves Result untouched when
// the mappings cannot be read (the proxy has shown the server's message).
bool BuildMappedParams(const QVariant& GlobalParamstr, const QString& MappingName, const TVelParameters& Source,
                       QVariant& Result);
