#pragma once
// Script kinds and the small text routines of definition scripts.
//
// Definition material is exchanged as script files of 23 kinds. Each kind
// has a fixed Chinese name used in folder and file names: exported files are
// named "<kind>-<object>.txt", script folders are recognised by a name that
// ends with a kind name, report files are named after the report kind.
#include <QString>

class TVelKeyValues;

enum TVelScriptKind : int {
  skConstraint,
  skFunction,
  skSequenceNo,
  skElement,
  skDataDic,
  skSysCode,
  skDataDesign,
  skDeploy,
  skReport,
  skHelp,
  skMigration,
  skNavigate,
  skConcept,
  skFAQ,
  skFeature,
  skParameter,
  skRelation,
  skFlow,
  skDistribute,
  skInterfaceSpec,
  skFormula,
  skFieldMapping,
  skFunctionLink
};

constexpr int VelScriptKindCount = skFunctionLink + 1;

// The name of the kind ("业务约束" … "功能链接"); the empty text for a value
// outside the enumeration.
QString ScriptKindToName(TVelScriptKind Kind);

// True when Text ends with one of the kind names, capitals ignored; the
// kinds are tried in their order and the first match ends the search. The
// empty text has no suffix.
bool HasScriptKindSuffix(const QString& Text);

// Every "$key" of the wildcards (capitals ignored) replaced by its value,
// the pairs applied in list order: with a key A listed before a key AB,
// "$AB" becomes A's value followed by "B".
QString VelReplaceScriptWildcards(const QString& Text, const TVelKeyValues& Wildcards);
