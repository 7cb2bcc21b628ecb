#include "dorvane/schema/VelSuiteSchema.h"

#include "base/VelError.h"

#include <QHash>

namespace VelSuiteSchemaDefs {

using K = TVelColumnKind;

TVelColumnDef Id() { return {QStringLiteral("rid"), K::ckIdentity, 0}; }
TVelColumnDef Str(const char* name, int size) { return {QString::fromLatin1(name), K::ckString, size}; }
TVelColumnDef Int(const char* name) { return {QString::fromLatin1(name), K::ckInteger, 0}; }
TVelColumnDef Big(const char* name) { return {QString::fromLatin1(name), K::ckBigInt, 0}; }
TVelColumnDef Flt(const char* name) { return {QString::fromLatin1(name), K::ckFloat, 0}; }
TVelColumnDef Memo(const char* name) { return {QString::fromLatin1(name), K::ckMemo, 0}; }
TVelColumnDef Blob(const char* name) { return {QString::fromLatin1(name), K::ckBlob, 0}; }
TVelColumnDef Date(const char* name) { return {QString::fromLatin1(name), K::ckDate, 10}; }
TVelColumnDef Stamp(const char* name) { return {QString::fromLatin1(name), K::ckDateTime, 19}; }

TVelIndexDef Unique(const char* name, QStringList cols, bool ci = true) { return {QString::fromLatin1(name), cols, true, ci}; }
TVelIndexDef Index(const char* name, QStringList cols) { return {QString::fromLatin1(name), cols, false, false}; }
// For the look-ups that ignore capitals (lower(col) = lower(?)).
TVelIndexDef IndexCi(const char* name, QStringList cols) { return {QString::fromLatin1(name), cols, false, true}; }

// The columns every business table carries (record id, order, voucher id,
// owner, audit trail, status, sharding and hierarchy stamps).
QVector<TVelColumnDef> SystemColumns() {
  return {Id(),
          Int("orderno"),
          Int("iRecno"),
          Flt("nReserve"),
          Int("bReserve"),
          Int("vid"),
          Str("hSysTime", 19),
          Str("hOwner", 30),
          Str("hChecked", 10),
          Str("hCreater", 30),
          Date("hCDate"),
          Str("hModifier", 30),
          Date("hMDate"),
          Str("hSheet", 30),
          Str("hStatus", 10),
          Str("hCMode", 10),
          Int("hAttach"),
          Str("hPersonLevel", 100),
          Int("hPersonDepth"),
          Str("hOrgLevel", 100),
          Int("hOrgDepth"),
          Int("hSeqStamp"),
          Str("HCtrlID", 255)};
}

TVelTableDef Table(const char* name, const QString& caption, QVector<TVelColumnDef> cols,
                   QVector<TVelIndexDef> idx = {}, QStringList pk = {}) {
  TVelTableDef t;
  t.Name = QString::fromLatin1(name);
  t.Caption = caption;
  t.Columns = std::move(cols);
  t.Indexes = std::move(idx);
  t.PrimaryKey = std::move(pk);
  return t;
}

// A business table: the system columns first, then its own.
TVelTableDef BusinessTable(const char* name, const QString& caption, const QVector<TVelColumnDef>& own,
                           QVector<TVelIndexDef> idx = {}) {
  QVector<TVelColumnDef> cols = SystemColumns();
  cols += own;
  return Table(name, caption, cols, std::move(idx));
}

// Columns shared by the element and default-element design rows.
QVector<TVelColumnDef> ElementColumns() {
  return {Str("sTableName", 60),  Str("sSection", 60),       Str("sFieldName", 60),   Str("sCaption", 100),
          Str("sFullName", 120),  Str("sDataType", 20),      Int("iMaxLength"),       Int("iDispPrecision"),
          Str("sSumType", 20),    Str("sSumFormula", 255),   Int("iWidth"),           Str("sInteractive", 20),
          Str("sIsAK", 2),        Str("sIsIndex", 2),        Str("sAttribute", 20),   Memo("sFormula"),
          Str("sReference", 255), Str("sGroup", 60),         Int("iColSpan"),         Int("iRowSpan"),
          Str("sPostfix", 20),    Str("sDefault", 255),      Str("sDataDicName", 60), Memo("sContent"),
          Str("sAllowEmpty", 2),  Str("sLock", 2),           Str("sHint", 255),       Str("sMatch", 20),
          Str("sEnabled", 2),     Str("sMultiColumn", 2),    Str("sStatistics", 20),  Str("sParamDepend", 100),
          Str("sSequenceNo", 60), Str("sAvgBy", 120),        Int("orderno")};
}

QVector<TVelTableDef> BuildTables() {
  QVector<TVelTableDef> t;
  // ---- parameters, catalogue, menus -------------------------------------
  t << Table("sys_param", QStringLiteral("系统参数"),
             {Str("sSystem", 60), Str("sName", 100), Memo("sValue"), Str("sType", 20), Str("sHint", 255),
              Str("sReference", 255)},
             {},
             {QStringLiteral("sSystem"), QStringLiteral("sName")});
  t << Table("sys_function", QStringLiteral("功能目录"),
             {Id(), Str("sSystem", 60), Str("sFunction", 80), Str("sCaption", 100), Str("sModel", 60), Str("sDir", 255),
              Str("sDataName", 60), Str("sSystemDepend", 255), Str("sParamDepend", 255), Memo("sParameter"),
              Str("sScriptVersion", 20), Str("sKind", 20), Int("iLevel"), Str("sCatalog", 60), Str("sGroup", 20),
              Str("sHint", 255), Str("sEnabled", 2), Memo("sGrant"), Str("sClassName", 80), Blob("oContent"),
              Memo("sXml"), Int("orderno")},
             {Unique("ux_sys_function", {QStringLiteral("sFunction")})});
  t << Table("sys_deploy", QStringLiteral("功能部署"),
             {Id(), Str("sSystem", 60), Str("sName", 255), Str("sFunction", 80), Str("sVisible", 2), Str("sHint", 255),
              Int("iLevel"), Int("orderno")},
             {Unique("ux_sys_deploy", {QStringLiteral("sName")}), Index("ix_sys_deploy_function", {QStringLiteral("sFunction")})});
  t << Table("sys_menu", QStringLiteral("菜单"),
             {Id(), Str("sSystem", 60), Str("sName", 255), Str("sCaption", 100), Str("sFunction", 80), Str("sVisible", 2),
              Str("sHint", 255), Int("orderno")});
  // ---- users, credentials, log-on sessions, grants ----------------------
  t << BusinessTable("sys_user", QStringLiteral("用户"),
                     {Str("sUserCode", 30), Str("sUserName", 30), Int("iLevel"), Str("sDept", 60), Str("sPost", 60),
                      Str("sPersonLevel", 100), Str("sOrgLevel", 100), Str("sFace", 255), Memo("sTrends"),
                      Str("sEmail", 100), Str("sTel", 40), Str("sFax", 40), Str("sMobile", 40), Str("sEnabled", 2),
                      Str("sHint", 255)},
                     {Unique("ux_sys_user_code", {QStringLiteral("sUserCode")}),
                      Unique("ux_sys_user_name", {QStringLiteral("sUserName")})});
  // Kept apart from the users so that no query of user rows can reach them.
  t << Table("sys_credential", QStringLiteral("用户凭据"),
             {Str("sUserCode", 30), Str("sHash", 255), Stamp("sChanged"), Int("iFailed"), Stamp("sLastFailed")}, {},
             {QStringLiteral("sUserCode")});
  // Live log-on sessions, keyed by the SHA-256 of the token (the token
  // itself is never stored).
  t << Table("sys_logon", QStringLiteral("登录会话"),
             {Str("sTokenHash", 64), Str("sUserCode", 30), Str("sUserName", 30), Stamp("sCreated"), Stamp("sLastSeen"),
              Str("sClient", 100)},
             {Index("ix_sys_logon_user", {QStringLiteral("sUserCode")})}, {QStringLiteral("sTokenHash")});
  // Failed log-ons in a row per log-on name (also names nobody has), so
  // that every server of the suite answers the next attempt as late.
  t << Table("sys_logon_failure", QStringLiteral("登录失败"), {Str("sKey", 100), Int("iCount"), Stamp("sLast")}, {},
             {QStringLiteral("sKey")});
  // Change stamps: "schema" moves on with every call that changes tables,
  // so a server that holds what it learnt of them forgets it; "design"
  // moves with every write to the design tables (VelDesignStampDDL).
  t << Table("sys_stamp", QStringLiteral("变更标记"), {Str("sName", 60), Int("iValue")}, {}, {QStringLiteral("sName")});
  t << Table("sys_grant", QStringLiteral("用户权限"),
             {Id(), Str("sUserName", 30), Str("sFunction", 255), Memo("sGrant"), Str("sPersonLevel", 100),
              Str("sOrgLevel", 100), Int("iLevel"), Str("sHasGrant", 2)},
             {Unique("ux_sys_grant", {QStringLiteral("sUserName"), QStringLiteral("sFunction")})});
  // The version of each user's rights: it grows with every save, so a save
  // made over rights read before another administrator's save is refused.
  t << Table("sys_grant_stamp", QStringLiteral("权限版本"), {Str("sUserName", 30), Int("iStamp"), Str("sModifier", 30)}, {},
             {QStringLiteral("sUserName")});
  t << Table("sys_user_config", QStringLiteral("用户配置"), {Str("sUserName", 30), Memo("sConfig")}, {},
             {QStringLiteral("sUserName")});
  t << Table("sys_user_param", QStringLiteral("用户参数"),
             {Str("sUserName", 30), Str("sName", 100), Memo("sValue")}, {},
             {QStringLiteral("sUserName"), QStringLiteral("sName")});
  t << Table("sys_user_relation", QStringLiteral("用户下级"), {Str("sUserName", 30), Str("sUnderling", 30)}, {},
             {QStringLiteral("sUserName"), QStringLiteral("sUnderling")});
  t << Table("sys_user_default_action", QStringLiteral("默认操作"),
             {Str("sUserName", 30), Str("sFunction", 80), Str("sAction", 255)}, {},
             {QStringLiteral("sUserName"), QStringLiteral("sFunction")});
  t << Table("sys_grid_format", QStringLiteral("表格格式"),
             {Str("sUserName", 30), Str("sName", 200), Memo("sConfig")}, {},
             {QStringLiteral("sUserName"), QStringLiteral("sName")});
  // ---- log, periods, resources --------------------------------------------
  t << BusinessTable("sys_log", QStringLiteral("操作日志"),
                     {Str("sUserName", 30), Str("sSystem", 60), Str("sFunction", 80), Str("sAction", 60),
                      Memo("sParameter"), Str("sHost", 100), Stamp("sTime")},
                     {Index("ix_sys_log_time", {QStringLiteral("sTime")})});
  t << BusinessTable("sys_period", QStringLiteral("业务期间"),
                     {Str("sPeriodYear", 4), Str("sPeriodNo", 2), Str("sPeriodName", 60), Str("sPeriodDescr", 255),
                      Date("dBeginDate"), Date("dEndDate")},
                     {Unique("ux_sys_period", {QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo")})});
  // Message texts kept for reuse by the SMS window ("保存为模板").
  t << BusinessTable("sys_sms_template", QStringLiteral("短信模板"),
                     {Str("sSystem", 60), Date("dTrxDate"), Str("sPerson", 30), Str("sCaption", 100), Memo("sContent")});
  // The SMS outbox: one task per message, written by the SMS action and
  // sent by the application server (sStatus, sSendTime, sResult and
  // iTries are the sender's).
  t << BusinessTable("sys_sms_task", QStringLiteral("短信任务"),
                     {Str("sKind", 20), Str("sSystem", 60), Date("dCreateDate"), Str("sPerson", 30), Str("sCaption", 100),
                      Memo("sContent"), Str("sMobile", 30), Str("sStatus", 20), Str("sSendTime", 19), Str("sResult", 255),
                      Int("iTries")},
                     {Index("ix_sys_sms_task_status", {QStringLiteral("sStatus")})});
  // Business templates: any file, kept under its name for its system.
  t << BusinessTable("sys_template", QStringLiteral("业务模板"),
                     {Str("sTemplateName", 255), Blob("oContent"), Str("sSystem", 60)});
  // Questions and basic concepts of each business system, each with its
  // answer or text as a web archive (.mht).
  t << BusinessTable("sys_faq", QStringLiteral("常见问题"),
                     {Str("sSystem", 60), Str("sQuestion", 255), Blob("oContent")},
                     {Index("ix_sys_faq_system", {QStringLiteral("sSystem")})});
  t << BusinessTable("sys_concept", QStringLiteral("基本概念"),
                     {Str("sSystem", 60), Str("sConcept", 255), Blob("oContent")},
                     {Index("ix_sys_concept_system", {QStringLiteral("sSystem")})});
  // Characteristics: one row per property of a named characteristic
  // (name, description, type and, for a choice, its items one per line).
  t << BusinessTable("sys_characteristic", QStringLiteral("特征属性"),
                     {Str("sName", 100), Str("sPropertyName", 100), Str("sPropertyDescr", 255),
                      Str("sPropertyType", 20), Memo("sPropertyRule")},
                     {Index("ix_sys_characteristic_name", {QStringLiteral("sName")})});
  // Business clauses: the items of each clause kind in order, and every
  // version of a clause (kind and code) as one content row per item; the
  // rows of one code share a stamp that grows with every save.
  t << Table("sys_article_item", QStringLiteral("条款项目"),
             {Id(), Str("sArticleName", 60), Str("sArticleItem", 60), Int("orderno")},
             {Unique("ux_sys_article_item", {QStringLiteral("sArticleName"), QStringLiteral("sArticleItem")})});
  t << Table("sys_article", QStringLiteral("业务条款"),
             {Id(), Str("sArticleName", 60), Str("sArticleCode", 60), Str("sArticleItem", 60), Memo("sContent"),
              Int("iStamp"), Str("hModifier", 30), Stamp("hSysTime")},
             {Unique("ux_sys_article", {QStringLiteral("sArticleName"), QStringLiteral("sArticleCode"), QStringLiteral("sArticleItem")})});
  // Text blocks reports offer by group ("[业务标签:组]").
  t << BusinessTable("sys_label", QStringLiteral("业务标签"), {Str("sGroup", 60), Memo("sContent")},
                     {Index("ix_sys_label_group", {QStringLiteral("sGroup")})});
  t << Table("sys_resource", QStringLiteral("资源文件"),
             {Id(), Str("sSystem", 60), Str("sKind", 20), Str("sName", 255), Blob("oContent"), Int("iLevel"),
              Str("sEnabled", 2)},
             {Unique("ux_sys_resource", {QStringLiteral("sSystem"), QStringLiteral("sKind"), QStringLiteral("sName")})});
  // ---- design rows of the functions -------------------------------------
  t << Table("sys_data", QStringLiteral("数据对象"),
             {Id(), Str("sSystem", 60), Str("sDataName", 60), Str("sKind", 20), Str("sCaption", 100),
              Str("sTableName", 60), Str("sSheet", 30), Memo("sSqlString"), Str("sHint", 255)},
             {Unique("ux_sys_data", {QStringLiteral("sDataName")})});
  {
    QVector<TVelColumnDef> cols{Id(), Str("sDataName", 60)};
    cols += ElementColumns();
    t << Table("sys_element", QStringLiteral("数据元素"), cols,
               {Index("ix_sys_element_data", {QStringLiteral("sDataName")}),
                IndexCi("ix_sys_element_data_ci", {QStringLiteral("sDataName")})});
  }
  {
    QVector<TVelColumnDef> cols{Id(), Str("sKind", 20)};
    cols += ElementColumns();
    t << Table("sys_element_default", QStringLiteral("默认元素"), cols);
  }
  t << Table("sys_relation", QStringLiteral("数据关系"),
             {Id(), Str("sRelName", 60), Str("sType", 20), Str("sSrcDataName", 60), Str("sDestDataName", 60),
              Str("sSrcFieldName", 120), Str("sDestFieldName", 120), Str("sMode", 20), Int("orderno")},
             {Index("ix_sys_relation_name", {QStringLiteral("sRelName")})});
  t << Table("sys_sequenceno", QStringLiteral("编号规则"),
             {Id(), Str("sName", 60), Str("sTableName", 60), Str("sFieldName", 60), Str("sFormat", 100),
              Int("iLength"), Str("sHint", 255)},
             {Unique("ux_sys_sequenceno", {QStringLiteral("sName")})});
  t << Table("sys_session", QStringLiteral("编辑界面"),
             {Id(), Str("sFunction", 80), Str("sSessionName", 60), Str("sStyle", 20), Str("sSourceType", 20),
              Str("sSourceName", 60), Int("orderno"), Str("sSystem", 60), Str("sDataName", 60)},
             {Index("ix_sys_session_function", {QStringLiteral("sFunction")})});
  t << Table("sys_grid", QStringLiteral("表格定义"),
             {Id(), Str("sFunction", 80), Str("sGridName", 60), Str("sAllowSort", 2), Str("sSourceType", 20),
              Str("sSourceName", 60), Int("orderno"), Str("sSystem", 60), Str("sDataName", 60)},
             {Index("ix_sys_grid_function", {QStringLiteral("sFunction")})});
  // The report definitions, kept through 系统管理-报表管理 like any
  // business rows.
  t << BusinessTable("sys_report", QStringLiteral("报表"),
                     {Str("sFunction", 80), Str("sName", 100), Str("sHint", 255), Blob("oContent"), Memo("sConfig"),
                      Memo("sScript"), Str("sEnabled", 2), Str("sSystem", 60), Int("iLevel")},
                     {Index("ix_sys_report_function", {QStringLiteral("sFunction")})});
  // A customer's settings of single fields of a function (caption, shown,
  // editable, required, default, hint), loaded from customisation files.
  t << Table("sys_element_config", QStringLiteral("字段配置"),
             {Id(), Str("sSystem", 60), Str("sFunction", 80), Str("sFullName", 120), Str("sCaption", 100),
              Str("sVisible", 2), Str("sEnabled", 2), Str("sAllowEmpty", 2), Str("sDefault", 255), Str("sHint", 255),
              Int("orderno")},
             {Unique("ux_sys_element_config", {QStringLiteral("sFunction"), QStringLiteral("sFullName")})});
  // What each function's definition names besides its own data (filled
  // when the definition is filed).
  t << Table("sys_function_link", QStringLiteral("功能关联"),
             {Id(), Str("sFunction", 80), Str("sKind", 20), Str("sName", 80)},
             {Index("ix_sys_function_link_function", {QStringLiteral("sFunction")})});
  t << Table("sys_data_interfere", QStringLiteral("界面干预"),
             {Id(), Str("sFunction", 80), Str("sKind", 20), Str("sFullName", 120), Str("sCaption", 100),
              Str("sClassName", 80), Str("sHint", 255), Str("sLogic", 60), Str("sSession", 60), Memo("sParameter"),
              Memo("sFilter"), Str("sConvention", 255), Str("sEnabled", 2), Int("orderno"), Str("sSystem", 60),
              Str("sDataName", 60)},
             {Index("ix_sys_data_interfere_function", {QStringLiteral("sFunction")})});
  t << Table("sys_datamining", QStringLiteral("数据挖掘"),
             {Id(), Str("sFunction", 80), Str("sName", 60), Str("sCaption", 100), Str("sKind", 20),
              Str("sFullName", 120), Str("sDataName", 60), Str("sKpiName", 60), Str("sUom", 20), Memo("sFormula"),
              Memo("sParameter"), Str("sEnabled", 2), Int("orderno")},
             {Index("ix_sys_datamining_function", {QStringLiteral("sFunction")})});
  t << Table("sys_param_bind", QStringLiteral("参数绑定"),
             {Id(), Str("sFunction", 80), Str("sUserName", 30), Str("sParamName", 60), Memo("sParamValue")},
             {Index("ix_sys_param_bind_function", {QStringLiteral("sFunction")})});
  t << Table("sys_logic", QStringLiteral("业务逻辑"),
             {Id(), Str("sFunction", 80), Str("sAction", 60), Int("sOrder"), Str("sType", 20), Str("sLevel", 20),
              Str("sEnabled", 2), Memo("sIf"), Memo("sParameter"), Memo("sMSSQLParameter"), Memo("sMessage"), Str("sSystem", 60),
              Str("sDataName", 60), Str("sLogicName", 60)},
             {Index("ix_sys_logic_action", {QStringLiteral("sFunction"), QStringLiteral("sAction")}),
              IndexCi("ix_sys_logic_function_ci", {QStringLiteral("sFunction")})});
  // ---- data object: numbering, dictionaries, mappings, shares, settings --
  // Counters: the last record id handed out per table, and the last number
  // of a numbering rule per prefix (the rule's format with the date filled).
  t << Table("sys_rid", QStringLiteral("记录标识"), {Str("sTableName", 60), Int("iValue")}, {},
             {QStringLiteral("sTableName")});
  t << Table("sys_sequenceno_value", QStringLiteral("编号流水"),
             {Str("sName", 60), Str("sPrefix", 100), Int("iValue")}, {},
             {QStringLiteral("sName"), QStringLiteral("sPrefix")});
  t << Table("sys_datadic", QStringLiteral("数据字典"),
             {Str("sName", 60), Str("sSystem", 60), Str("sNew", 2), Str("sTree", 2), Str("sAutoCreateFlag", 10),
              Str("sReference", 255), Str("sHint", 255)},
             {}, {QStringLiteral("sName")});
  t << Table("sys_datadic_desc", QStringLiteral("数据字典内容"),
             {Id(), Str("sDataDicName", 60), Str("sValue", 255), Str("sSystem", 60), Str("sStatus", 10),
              Int("bReserve"), Int("orderno")},
             {Unique("ux_sys_datadic_desc", {QStringLiteral("sDataDicName"), QStringLiteral("sValue")})});
  t << Table("sys_mapping", QStringLiteral("字段映射"),
             {Id(), Str("sName", 255), Str("sFieldName", 60), Str("sSource", 255), Str("sSourceType", 10),
              Int("orderno")},
             {Index("ix_sys_mapping_name", {QStringLiteral("sName")})});
  // Posting: the functions a function's records are posted into (by the
  // posting name, in order), and one row per record posted into a
  // function, unique, so a record is never posted there twice.
  t << Table("sys_book", QStringLiteral("记帐设置"),
             {Id(), Str("sFunction", 80), Str("sBookName", 60), Str("sBookFunction", 80), Int("orderno")},
             {Index("ix_sys_book_function", {QStringLiteral("sFunction"), QStringLiteral("sBookName")})});
  t << Table("sys_book_log", QStringLiteral("记帐记录"),
             {Id(), Str("sTableName", 60), Int("iRid"), Str("sBookFunction", 80), Str("sUserName", 30), Stamp("sTime")},
             {Unique("ux_sys_book_log", {QStringLiteral("sTableName"), QStringLiteral("iRid"), QStringLiteral("sBookFunction")}, false)});
  // Push items: a function's records pushed into another function.
  t << Table("sys_push", QStringLiteral("数据流转"),
             {Id(), Str("sFunction", 80), Str("sPushName", 60), Str("sPushFunction", 80), Str("sHint", 255),
              Memo("sCondition"), Str("sPushLogic", 60), Str("sEnabled", 2), Str("sSystemDepend", 100),
              Str("sParamDepend", 100), Int("orderno")},
             {Index("ix_sys_push_function", {QStringLiteral("sFunction")})});
  // Server formulas of reports: one SELECT with its arguments as $1 … $n.
  t << Table("sys_formula", QStringLiteral("服务器公式"),
             {Id(), Str("sName", 60), Int("iParamCount"), Memo("sSql"), Str("sHint", 255)},
             {Unique("ux_sys_formula", {QStringLiteral("sName")})});
  t << Table("sys_record_grant", QStringLiteral("记录共享"),
             {Str("sTableName", 60), Int("iRid"), Str("sUserName", 30), Memo("sGrant"), Str("sGrantor", 30),
              Stamp("sTime")},
             {}, {QStringLiteral("sTableName"), QStringLiteral("iRid"), QStringLiteral("sUserName")});
  t << Table("sys_function_param", QStringLiteral("功能参数"),
             {Int("rid"), Str("sFunction", 80), Str("sSystem", 60), Str("sName", 100), Memo("sValue"), Str("sHint", 255),
              Str("sType", 20), Str("sDescr", 255), Str("sReference", 255)},
             {},
             {QStringLiteral("sFunction"), QStringLiteral("sSystem"), QStringLiteral("sName")});
  // ---- messages, memos, shortcuts (each row belongs to one user) ----------
  // A message to one user (sUserName): the function and record it is about,
  // or the memo it reminds of, and whether it is still reminded.
  t << Table("sys_message", QStringLiteral("系统消息"),
             {Id(), Str("sUserName", 30), Str("sKind", 30), Date("dTrxDate"), Str("tTrxTime", 8), Str("sFrom", 30),
              Str("sSystem", 60), Str("sFunction", 80), Str("sAction", 60), Int("iRefId"), Int("iMemoId"),
              Memo("sContent"), Str("sIsRemind", 2), Int("iCount")},
             {Index("ix_sys_message_user", {QStringLiteral("sUserName")})});
  // Personal memos: the owner is the record's hOwner.
  // A subscribed memo names the system, function and node it came from.
  t << BusinessTable("sys_memo", QStringLiteral("个人备忘"),
                     {Str("sKind", 30), Str("sCaption", 100), Memo("sContent"), Str("sPeriod", 20), Str("sReference", 255),
                      Str("sSystem", 60), Str("sFunction", 80), Str("sAction", 100)},
                     {Index("ix_sys_memo_owner", {QStringLiteral("hOwner")})});
  // A user's shortcuts to functions (sTarget) with the text under the icon.
  t << Table("sys_shortcut", QStringLiteral("快捷方式"),
             {Id(), Int("orderno"), Str("sUserName", 30), Str("sCaption", 100), Str("sTarget", 80), Str("sTargetKind", 20)},
             {Index("ix_sys_shortcut_user", {QStringLiteral("sUserName")})});
  // Reminder items: what waits in a function, counted by the stored
  // statement (sMSSQLParameter on PostgreSQL when set, else sParameter).
  t << Table("sys_notify", QStringLiteral("系统提醒"),
             {Id(), Str("sSystem", 60), Str("sFunction", 80), Str("sKind", 30), Str("sGroup", 30), Str("sCaption", 80),
              Memo("sParameter"), Memo("sMSSQLParameter"), Str("sActLevel", 6), Str("sEnabled", 2), Int("orderno")},
             {Index("ix_sys_notify_function", {QStringLiteral("sFunction")})});
  // ---- approval flows -----------------------------------------------------
  // One row per node of a function's flow, the nodes of a flow in orderno.
  t << Table("sys_flow", QStringLiteral("业务流程"),
             {Id(), Str("sFunction", 80), Str("sFlowName", 60), Str("sFlowCaption", 255), Str("sNodeLevel", 30),
              Str("sFlowLevel", 30), Str("sNodeName", 60), Str("sNodeDescr", 255), Str("sApproveLogic", 60),
              Str("sAgreeStatus", 10), Str("sRejectStatus", 10), Str("sAgreeLogic", 60), Str("sRejectLogic", 60),
              Int("orderno")},
             {Index("ix_sys_flow_function", {QStringLiteral("sFunction")})});
  // Transfer rules: a function's records passed to another function.
  t << Table("sys_transfer", QStringLiteral("传递规则"),
             {Id(), Str("sFunction", 80), Str("sTransferName", 60), Str("sDescr", 255), Str("sDestFunction", 80),
              Str("sAction", 60), Str("sCaption", 255), Int("orderno")},
             {Index("ix_sys_transfer_function", {QStringLiteral("sFunction")})});
  // One row per step of a record under way (vid and iRefId: the record's
  // id): the user it waits for and its state (待审批, 同意, 驳回, 终止, 转签).
  t << Table("sys_flow_to", QStringLiteral("流转记录"),
             {Id(), Int("vid"), Int("iRefId"), Str("sFunction", 80), Str("sTableName", 60), Str("hSheet", 30),
              Str("sFlowName", 60), Str("sFlowCaption", 255), Str("sNodeName", 60), Str("sFlowTo", 255),
              Str("sRaisePerson", 30), Stamp("sRaiseTime"), Memo("sRaiseDescr"), Str("sUserName", 30), Str("sState", 10),
              Int("iLastFlowId"), Str("sHandleOpinion", 10), Memo("sHandleDescr"), Stamp("sHandleTime")},
             {Index("ix_sys_flow_to_user", {QStringLiteral("sUserName")}),
              Index("ix_sys_flow_to_record", {QStringLiteral("sTableName"), QStringLiteral("iRefId")})});
  // One row per transition of a record's flow.
  t << Table("sys_flow_log", QStringLiteral("流转日志"),
             {Id(), Int("iRefId"), Str("sFunction", 80), Str("sTableName", 60), Str("sFlowName", 60), Str("sNodeName", 60),
              Int("iFlowId"), Str("sUserName", 30), Str("sAction", 10), Str("sToUser", 30), Memo("sDescr"), Stamp("sTime")},
             {Index("ix_sys_flow_log_record", {QStringLiteral("sTableName"), QStringLiteral("iRefId")})});
  // ---- documents and record attachments -----------------------------------
  // A document of the store: its current content (raw bytes) and version,
  // owner (hOwner) and approver, check-out holder, read count, audit state
  // and the salted hash of its password. Every version is a row of
  // sys_file_version; each user's rights a row of sys_file_grant; the
  // applications for rights rows of sys_file_apply.
  t << BusinessTable("sys_file", QStringLiteral("文件管理"),
                     {Str("sName", 255), Big("iSize"), Blob("oContent"), Str("sPerson", 30), Str("sApprover", 30),
                      Str("sGroup", 100), Str("sPath", 255), Str("sUser", 30), Str("sMachine", 100), Str("sWorkingPath", 255),
                      Int("iReadTimes"), Str("sApproveStatus", 10), Str("sDept", 60), Str("sRole", 60), Int("iVersion"),
                      Str("sRemark", 255), Date("dTrxDate"), Str("tTrxTime", 8), Str("sPasswordHash", 255)},
                     {Index("ix_sys_file_group", {QStringLiteral("sGroup")})});
  t << Table("sys_file_version", QStringLiteral("文件版本"),
             {Id(), Int("iFileId"), Int("iVersion"), Blob("oContent"), Big("iSize"), Str("sPerson", 30), Date("dTrxDate"),
              Str("tTrxTime", 8), Str("sDescr", 255)},
             {Unique("ux_sys_file_version", {QStringLiteral("iFileId"), QStringLiteral("iVersion")}, false)});
  t << Table("sys_file_grant", QStringLiteral("文件权限"), {Int("iFileId"), Str("sUserName", 30), Str("sGrant", 100)}, {},
             {QStringLiteral("iFileId"), QStringLiteral("sUserName")});
  t << Table("sys_file_apply", QStringLiteral("文件权限申请"),
             {Id(), Int("iFileId"), Str("sApplicant", 30), Str("sApprover", 30), Str("sGrant", 100), Str("sStatus", 10),
              Stamp("sTime")},
             {Index("ix_sys_file_apply_file", {QStringLiteral("iFileId")})});
  // Wrong document passwords, by user and document, for the try limit.
  t << Table("sys_file_password_failure", QStringLiteral("文件密码错误"),
             {Id(), Int("iFileId"), Str("sUserName", 30), Stamp("sTime")},
             {Index("ix_sys_file_password_failure", {QStringLiteral("iFileId"), QStringLiteral("sUserName")})});
  // A file attached to a record of any function (sFunction, its table
  // sTableName, the record iRid): its own content, or a document of the
  // store (iFileId) whose content it shows.
  t << BusinessTable("sys_attach_file", QStringLiteral("附件管理"),
                     {Str("sSystem", 60), Str("sFunction", 80), Str("sTableName", 60), Int("iRid"), Int("iFileId"),
                      Str("sName", 255), Big("iSize"), Blob("oContent"), Date("dTrxDate"), Str("tTrxTime", 8),
                      Str("sPerson", 30), Str("sStatus", 10), Str("sEditor", 30), Str("sRemark", 255), Str("sPath", 255)},
                     {Index("ix_sys_attach_file_owner", {QStringLiteral("sTableName"), QStringLiteral("iRid")})});
  // ---- stock -------------------------------------------------------------
  // The stock ledger: one row per movement of an item at a store and lot,
  // a receipt (nRecQty) or an issue (nIssQty), with its provisional or
  // priced cost. Only the stock ledger of the trade module writes it.
  t << BusinessTable("stk_trx_detail", QStringLiteral("库存明细"),
                     {Str("sVocno", 30),      Date("dTrxDate"),      Str("sTrxMode", 20),     Str("sRefno", 30),
                      Str("sStore", 60),      Str("sItemCode", 60),  Str("sItemName", 100),   Str("sItemSpec", 100),
                      Str("sItemType", 100),  Str("sItemUom", 20),   Str("sItemKind", 60),    Str("sRotno", 60),
                      Str("sSerialNo", 60),   Str("sGrade", 20),     Str("sIdno", 60),        Str("sUnitName", 100),
                      Flt("nRecQty"),         Flt("nRecPrice"),      Flt("mRecCost"),         Flt("nIssQty"),
                      Flt("nIssPrice"),       Flt("mIssAmt"),        Flt("nIssCostPrice"),    Flt("mIssCost"),
                      Str("sCalcStatus", 10), Str("sStatus", 10),    Str("sRemark", 255),     Str("sIssCalcMeans", 10),
                      Str("sItemIdNo", 100),  Str("sRank", 10),      Str("sPerson", 30),      Flt("nRecCostPrice")},
                     {Index("ix_stk_trx_detail_vocno", {QStringLiteral("sVocno")}),
                      Index("ix_stk_trx_detail_item", {QStringLiteral("sItemCode"), QStringLiteral("sStore"), QStringLiteral("sRotno")}),
                      // How a costing run reads an item's movements (codes and
                      // lots compared ignoring capitals, as the balances are).
                      TVelIndexDef{QStringLiteral("ix_stk_trx_detail_item_ci"), {QStringLiteral("sItemCode"), QStringLiteral("sRotno")}, false, true}});
  // The on-hand quantity by store, item and lot, kept by every movement of
  // the ledger; dFirstDate and iFirstRid are the date and row of the lot's
  // first receipt there (the order in which a first-in-first-out issue
  // takes the lots).
  t << Table("stk_balance", QStringLiteral("库存余额"),
             {Id(), Str("sStore", 60), Str("sItemCode", 60), Str("sRotno", 60), Flt("nQty"), Date("dFirstDate"), Int("iFirstRid")},
             {Unique("ux_stk_balance", {QStringLiteral("sStore"), QStringLiteral("sItemCode"), QStringLiteral("sRotno")})});
  // ---- attendance ----------------------------------------------------------
  // Employees: the work calendar they keep (sWorkCalendar) and their usual
  // shift; dStopDate is the day they left (empty while they stay).
  t << BusinessTable("emp_employee", QStringLiteral("员工档案"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Str("sDept", 60), Str("sGroup", 60), Str("sRole", 30),
                      Str("sDuty", 30), Date("dJoinDate"), Date("dStopDate"), Str("sKind", 20), Str("sStatus", 10),
                      Str("sWorkCalendar", 30), Str("sShiftName", 20), Str("sRemark", 255), Flt("mBasePay"), Flt("mPostPay")},
                     {Unique("ux_emp_employee_code", {QStringLiteral("sEmpCode")})});
  // Shifts: times of day "hh:mm:ss"; the rest begins at tRestTime and lasts
  // nRestMinute; nCheckInMinute is the punch window around a checkpoint.
  t << BusinessTable("atm_shift", QStringLiteral("班次定义"),
                     {Str("sShiftName", 20), Str("tBegTime", 8), Str("tEndTime", 8), Str("tRestTime", 8), Int("nRestMinute"),
                      Int("nCheckInMinute"), Str("sCheckInKind", 20), Str("sRemark", 255)},
                     {Unique("ux_atm_shift_name", {QStringLiteral("sShiftName")})});
  t << BusinessTable("atm_holiday", QStringLiteral("节假日"),
                     {Str("sHolidayName", 30), Date("dBegDate"), Date("dEndDate"), Str("sRemark", 255)});
  // One row per work calendar and day: "正常", "周末" or a holiday's name.
  t << BusinessTable("atm_calendar", QStringLiteral("单位日历"),
                     {Str("sCalendarName", 30), Date("dTrxDate"), Str("sWorkType", 30)},
                     {Unique("ux_atm_calendar_day", {QStringLiteral("sCalendarName"), QStringLiteral("dTrxDate")})});
  // One row per employee, working day and shift, with the shift's moments
  // "yyyy-MM-dd hh:mm:ss" (a night shift ends on the next day).
  t << BusinessTable("atm_schedule", QStringLiteral("员工排班"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Str("sDept", 60), Str("sGroup", 60), Date("dTrxDate"),
                      Str("sShiftName", 20), Str("tBegTime", 19), Str("tEndTime", 19), Str("tRestTime", 19), Int("nRestMinute"),
                      Str("sRemark", 255)},
                     {Unique("ux_atm_schedule", {QStringLiteral("sEmpCode"), QStringLiteral("dTrxDate"), QStringLiteral("sShiftName")}),
                      Index("ix_atm_schedule_day", {QStringLiteral("dTrxDate")})});
  // Punches: one row per punch of an employee at a time clock; sShiftName
  // and sResult are the marks the punch judge writes.
  t << BusinessTable("atm_checkin", QStringLiteral("打卡记录"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Date("dTrxDate"), Str("tTrxTime", 8), Str("sShiftName", 20),
                      Str("sStatus", 10), Str("sResult", 10), Str("sCheckPerson", 30), Date("dCheckDate"), Str("sKind", 20),
                      Str("sSpecialDescr", 255)},
                     {Index("ix_atm_checkin_punch", {QStringLiteral("sEmpCode"), QStringLiteral("dTrxDate"), QStringLiteral("tTrxTime")})});
  // One row per judged schedule: the punches taken, the minutes and the verdict.
  t << BusinessTable("atm_result", QStringLiteral("考勤结果"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Date("dTrxDate"), Str("sShiftName", 20), Str("tBegTime", 19),
                      Str("tEndTime", 19), Str("tOnTime", 19), Str("tOffTime", 19), Str("tRestOutTime", 19), Str("tRestInTime", 19),
                      Int("nScheduledMinute"), Int("nWorkedMinute"), Int("nLateMinute"), Int("nEarlyMinute"), Str("sResult", 10)},
                     {Unique("ux_atm_result", {QStringLiteral("sEmpCode"), QStringLiteral("dTrxDate"), QStringLiteral("sShiftName")})});
  // Daily attendance summed per employee and business period.
  t << BusinessTable("atm_daily", QStringLiteral("日考勤"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Str("sPeriodYear", 10), Str("sPeriodNo", 10), Date("dBegDate"),
                      Date("dEndDate"), Int("nPlanDays"), Int("nWorkDays"), Int("nPlanMinute"), Int("nWorkMinute"), Int("nLateTimes"),
                      Int("nLateMinute"), Int("nEarlyTimes"), Int("nEarlyMinute"), Int("nMissing"), Int("nAbsentDays"),
                      Str("sFullAttendance", 10)},
                     {Unique("ux_atm_daily", {QStringLiteral("sEmpCode"), QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo")}),
                      Index("ix_atm_daily_period", {QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"), QStringLiteral("sEmpCode")})});
  // Attendance pay per employee, period and item.
  t << BusinessTable("atm_salary", QStringLiteral("考勤工资"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Str("sPeriodYear", 10), Str("sPeriodNo", 10), Str("sItem", 30), Flt("mAmt")},
                     {Unique("ux_atm_salary", {QStringLiteral("sEmpCode"), QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"),
                                               QStringLiteral("sItem")}),
                      Index("ix_atm_salary_period", {QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"), QStringLiteral("sEmpCode")})});
  // ---- office ------------------------------------------------------------
  // Chat messages: the content is HTML; sStatus 未读 until the receiver's
  // conversation has shown it, then 已读.
  t << BusinessTable("coa_chat", QStringLiteral("内部聊天"),
                     {Str("sSender", 30), Str("sReceiver", 30), Date("dTrxDate"), Str("tTrxTime", 8), Blob("oContent"),
                      Str("sStatus", 10)},
                     {Index("ix_coa_chat_receiver", {QStringLiteral("sReceiver"), QStringLiteral("sStatus")}),
                      Index("ix_coa_chat_pair", {QStringLiteral("sSender"), QStringLiteral("sReceiver")})});
  t << Table("sys_function_config", QStringLiteral("功能配置"),
             {Str("sUserName", 30), Str("sFunction", 80), Str("sName", 100), Memo("sValue")}, {},
             {QStringLiteral("sUserName"), QStringLiteral("sFunction"), QStringLiteral("sName")});
  // The suite's membership-card sector key, made on first request; read
  // only by the card-key query of the cashier and card functions.
  t << Table("vip_key", QStringLiteral("会员卡密钥"), {Str("sName", 20), Str("sKey", 64), Stamp("sCreated")}, {},
             {QStringLiteral("sName")});
  // ---- office: text messages, business cards, mail ------------------------
  // An SMS row queues one sys_sms_task (iTaskId) in the same transaction.
  // sStatus and sSendTime show the task's, kept by the application server's
  // SMS sender.
  for (const char* sms : {"eip_sms", "biz_sms"})
    t << BusinessTable(sms, QStringLiteral("手机短信"),
                       {Str("sPerson", 30), Str("sMobile", 30), Memo("sContent"), Big("iTaskId"), Str("sStatus", 20),
                        Str("sSendTime", 19)});
  for (const char* card : {"eip_card", "biz_card"})
    t << BusinessTable(card, QStringLiteral("名片"),
                       {Str("sName", 60), Str("sCompany", 100), Str("sMobile", 30), Str("sEmail", 254), Str("sRemark", 255)});
  t << BusinessTable("biz_phrase", QStringLiteral("商务短语"), {Str("sCaption", 60), Memo("sContent")});
  // Mail accounts: sSmtpPassword is stored sealed and never answered.
  t << BusinessTable("eip_email_account", QStringLiteral("邮件帐户"),
                     {Str("sName", 60), Str("sEmail", 254), Str("sSmtpHost", 255), Int("iSmtpPort"), Str("sSecurity", 10),
                      Str("sSmtpUser", 254), Str("sSmtpPassword", 512), Str("sEnabled", 2)},
                     {Unique("ux_eip_email_account_name", {QStringLiteral("sName")})});
  // The mail outbox: one task per receiver, sent by the application server
  // (sStatus, sSendTime, sResult and iTries are the sender's).
  t << BusinessTable("eip_email", QStringLiteral("邮件"),
                     {Str("sKind", 20), Date("dCreateDate"), Str("sAccount", 60), Str("sSender", 254), Str("sReceiver", 254), Str("sReceiver_Name", 100),
                      Str("sSubject", 255), Memo("sContent"), Memo("sFieldMappings"), Str("sPerson", 30), Str("sStatus", 20),
                      Str("sSendTime", 19), Str("sResult", 255), Int("iTries")},
                     {Index("ix_eip_email_status", {QStringLiteral("sStatus")})});
  t << BusinessTable("eip_email_attach", QStringLiteral("邮件附件"),
                     {Big("iEmailId"), Int("iNo"), Str("sName", 255), Big("iSize"), Blob("oContent")},
                     {Index("ix_eip_email_attach_mail", {QStringLiteral("iEmailId")})});
  // Customers' contact details (the fax-contact export's source).
  t << BusinessTable("sal_custom", QStringLiteral("客户通讯录"),
                     {Str("sCode", 30), Str("sName", 100), Str("sTel", 60), Str("sFax", 60), Str("sEmail", 254), Str("sAddr", 255),
                      Str("sZip", 10), Str("sAccount", 60)});
  // ---- property rental -------------------------------------------------------
  // Houses by area, floor and code, with their floor space (m²).
  t << BusinessTable("vod_house", QStringLiteral("房间资料"),
                     {Str("sArea", 30), Str("sFloor", 10), Str("sHouseCode", 30), Flt("nArea"), Str("sStatus", 10), Str("sRemark", 255)},
                     {Unique("ux_vod_house_code", {QStringLiteral("sHouseCode")})});
  t << BusinessTable("vod_contract", QStringLiteral("租赁协议"),
                     {Str("sContractNo", 30), Str("sHouseCode", 30), Str("sTenant", 100), Date("dBegDate"), Date("dEndDate"),
                      Flt("mMonthRent"), Flt("nMgmtFeeRate"), Str("sStatus", 10), Str("sRemark", 255)},
                     {Unique("ux_vod_contract_no", {QStringLiteral("sContractNo")})});
  // Meter readings: a house's own meter, or a shared one of an area (sShared 是).
  t << BusinessTable("vod_meter", QStringLiteral("抄表记录"),
                     {Str("sMeterNo", 30), Str("sHouseCode", 30), Str("sArea", 30), Str("sShared", 2), Str("sKind", 10), Date("dTrxDate"),
                      Flt("nPrevReading"), Flt("nReading"), Flt("nPrice")});
  // Receivable charges per period, house and source (a contract or a reading).
  t << BusinessTable("vod_charge", QStringLiteral("应收费用"),
                     {Str("sPeriodYear", 10), Str("sPeriodNo", 10), Str("sHouseCode", 30), Str("sSourceKind", 10), Big("iSourceId"),
                      Str("sSourceNo", 30), Str("sFeeKind", 20), Flt("nQty"), Flt("nPrice"), Flt("mAmt"), Date("dNotifyDate"),
                      Date("dPayEndDate"), Str("sStatus", 10)},
                     {Unique("ux_vod_charge", {QStringLiteral("sSourceKind"), QStringLiteral("iSourceId"), QStringLiteral("sPeriodYear"),
                                               QStringLiteral("sPeriodNo"), QStringLiteral("sFeeKind"), QStringLiteral("sHouseCode")},
                             false)});
  // ---- product data --------------------------------------------------------
  // The product structure: one row per node, sName its path from the top
  // (the names of its ancestors and its own joined by backslashes),
  // sShortName its own name; iProductId the row of pdm_product describing
  // it (0: none).
  t << BusinessTable("pdm_node", QStringLiteral("产品节点"),
                     {Str("sName", 255), Str("sShortName", 100), Str("sIsBorrow", 2), Int("iProductId")},
                     {Unique("ux_pdm_node_name", {QStringLiteral("sName")})});
  // What is known of a product, found by its name (the node's own name).
  t << BusinessTable("pdm_product", QStringLiteral("产品信息"),
                     {Str("sItemName", 100), Str("sItemCode", 30), Str("sSpec", 60), Str("sModel", 60), Str("sUom", 10),
                      Str("sBrand", 60), Str("sDesigner", 30), Date("dDesignDate"), Str("sStatus", 20), Str("sRemark", 255)},
                     {Index("ix_pdm_product_name", {QStringLiteral("sItemName")})});
  // ---- retail and membership cards ------------------------------------------
  // Sales at the till: one table holds the sale, its head values repeated on
  // every line of one vid. A suspended sale ("挂单") moves no stock; a booked
  // one ("完成") is written whole by the cashier's checkout.
  t << BusinessTable("csm_sale", QStringLiteral("前台销售"),
                     {Str("sVocno", 30),      Date("dTrxDate"),     Str("sStatus", 10),       Str("sRefno", 30),
                      Str("sCardNo", 30),     Str("sVipCode", 30),  Str("sVipName", 60),      Str("sPerson", 30),
                      Str("sDept", 60),       Str("sStore", 60),    Str("sSalesman", 30),     Flt("mReceivable"),
                      Flt("mTotalDisAmt"),    Flt("mPayByCash"),    Flt("mPayByBank"),        Flt("mPayByCard"),
                      Flt("mPayByCheque"),    Flt("mPayByCoupon"),  Flt("mPayByCredit"),      Flt("mTrunc"),
                      Flt("mChange"),         Str("sBarCode", 30),  Str("sAssitCode", 30),    Str("sItemCode", 60),
                      Str("sItemName", 100),  Str("sItemSpec", 100), Str("sItemType", 100),   Str("sItemUom", 20),
                      Str("sShopName", 60),   Str("sRotno", 60),    Str("sSerialNo", 60),     Flt("nPrice"),
                      Flt("nQty"),            Flt("nDiscount"),     Flt("nActualPrice"),      Flt("mAmt"),
                      Flt("mDiscountAmt"),    Flt("mTotalAmt"),     Str("sRemark", 255)},
                     {Index("ix_csm_sale_vocno", {QStringLiteral("sVocno")}), Index("ix_csm_sale_vid", {QStringLiteral("vid")})});
  t << BusinessTable("vip_member", QStringLiteral("会员档案"),
                     {Str("sVipCode", 30), Str("sVipName", 60), Str("sSex", 4), Str("sMobile", 30), Date("dBirthday"),
                      Str("sAddress", 255), Str("sRemark", 255)},
                     {Unique("ux_vip_member_code", {QStringLiteral("sVipCode")})});
  // The card account: the business server's balance and credits are the
  // authority, a card only carries a copy. sVipCardNo is the chip serial.
  t << BusinessTable("vip_card", QStringLiteral("会员卡"),
                     {Str("sCardNo", 30), Str("sVipCardNo", 20), Str("sVipCode", 30), Str("sVipName", 60), Str("sType", 20),
                      Flt("mCardRemain"), Flt("nCredits"), Str("sValidFlag", 2), Date("dIssueDate"), Str("sRemark", 255)},
                     {Unique("ux_vip_card_no", {QStringLiteral("sCardNo")})});
  t << BusinessTable("vip_blacklist", QStringLiteral("会员卡黑名单"),
                     {Str("sVipCardNo", 20), Str("sCardNo", 30), Date("dTrxDate"), Str("sReason", 100)},
                     {Index("ix_vip_blacklist_chip", {QStringLiteral("sVipCardNo")})});
  // Every change of a card account: issue, top-up, cancellation, a
  // payment by card (消费) and credits earned or taken back (积分).
  t << BusinessTable("vip_card_log", QStringLiteral("会员卡记录"),
                     {Str("sCardNo", 30), Str("sVipCardNo", 20), Str("sVipCode", 30), Date("dTrxDate"), Str("sKind", 20),
                      Flt("mAmt"), Flt("nCredits"), Flt("mCardRemain"), Flt("nCreditsRemain"), Str("sRefno", 30),
                      Str("sPerson", 30), Str("sRemark", 255), Str("sVipName", 60), Str("sType", 20), Str("sReason", 100)},
                     {Index("ix_vip_card_log_card", {QStringLiteral("sCardNo")})});
  // The payment of a sale voucher of the cat module: one row per voucher
  // number (a second payment finds it taken), with the amount due worked
  // out by the server and the means it was paid by.
  t << BusinessTable("cat_payment", QStringLiteral("销售收款"),
                     {Str("sVocno", 30), Str("sRefno", 30), Str("sFunction", 80), Date("dTrxDate"), Flt("mAmt"), Flt("mPayByCash"),
                      Flt("mPayByBank"), Flt("mPayByCard"), Flt("mPayByCheque"), Flt("mPayByCoupon"), Flt("mPayByCredit"), Flt("mTrunc"),
                      Flt("mChange"), Str("sPerson", 30)},
                     {Unique("ux_cat_payment_vocno", {QStringLiteral("sVocno")}, false)});
  // ---- purchasing and costing ----------------------------------------------
  // Purchase orders, one row per line; the lines of one order share vid.
  // nSuggestQty is the quantity the sales of a period suggest buying.
  t << BusinessTable("pur_order", QStringLiteral("采购订单"),
                     {Str("sVocno", 30), Date("dTrxDate"), Str("sSupplier", 100), Str("sCurrency", 10), Str("sStatus", 10),
                      Str("sItemCode", 60), Str("sItemName", 100), Str("sItemSpec", 100), Str("sItemUom", 20), Flt("nQty"),
                      Flt("nPrice"), Flt("mAmt"), Flt("nSuggestQty"), Str("sRemark", 255)},
                     {Index("ix_pur_order_vocno", {QStringLiteral("sVocno")})});
  // The unit cost of a product in a business period, as product costing
  // worked it out.
  t << BusinessTable("uam_product_cost", QStringLiteral("产品成本"),
                     {Str("sItemCode", 60), Str("sPeriodYear", 10), Str("sPeriodNo", 10), Date("dBeginDate"), Date("dEndDate"),
                      Flt("nCostPrice")},
                     {Index("ix_uam_product_cost_item", {QStringLiteral("sItemCode"), QStringLiteral("dBeginDate")})});
  // Fee apportionment vouchers, one table: the head (the fee's number, what
  // is charged, the base and the total) on every row, and per row the
  // charged document, its bases, its weight and its amount.
  t << BusinessTable("uam_fee_apportion", QStringLiteral("费用分摊"),
                     {Str("sVocno", 30), Str("sKind", 30), Str("sMethod", 10), Flt("mTotalAmt"), Str("sRefno", 30), Flt("nApportionQty"),
                      Flt("mApportionAmt"), Flt("nWeight"), Flt("mAmt"), Str("sRemark", 255)},
                     {Index("ix_uam_fee_apportion_vocno", {QStringLiteral("sVocno")})});
  // ---- office: internal messages, mottos and the forum -------------------
  // One row per copy of a message: the sender's (发件箱, owned by the
  // sender) and one per receiver (收件箱, owned by that receiver, 待阅 until
  // read).
  t << BusinessTable("coa_message", QStringLiteral("内部短信"),
                     {Str("sKind", 10), Str("sSender", 30), Str("sReceiver", 30), Str("sStatus", 10), Str("sCaption", 80),
                      Str("sContent", 200), Str("sImportant", 10), Str("sUrgency", 10)},
                     {Index("ix_coa_message_receiver", {QStringLiteral("sReceiver"), QStringLiteral("sKind"), QStringLiteral("sStatus")})});
  t << BusinessTable("coa_motto", QStringLiteral("座右铭"), {Str("sMotto", 255), Str("sPerson", 30), Str("sRemark", 255)});
  t << BusinessTable("coa_motto_comment", QStringLiteral("座右铭评论"), {Big("iMottoId"), Str("sPerson", 30), Str("sEvaluate", 10)},
                     {Index("ix_coa_motto_comment_motto", {QStringLiteral("iMottoId")})});
  // Forum topics (iParentId 0) and their replies; the content is HTML.
  t << BusinessTable("coa_forum", QStringLiteral("论坛"),
                     {Big("iParentId"), Str("sCaption", 100), Str("sFace", 255), Str("sPerson", 30), Date("dTrxDate"), Str("tTrxTime", 8),
                      Blob("oContent")},
                     {Index("ix_coa_forum_parent", {QStringLiteral("iParentId")})});
  // ---- exams ---------------------------------------------------------------
  // An arrangement's password is kept as a salted hash, never answered.
  t << BusinessTable("tes_arrange", QStringLiteral("考试安排"),
                     {Str("sArrangeName", 60), Str("sPapers", 60), Int("iTime"), Str("sPassword", 255), Date("dBegDate"), Date("dEndDate")});
  // A question: sAnswerItem holds its options with their scores as XML.
  t << BusinessTable("tes_question", QStringLiteral("试题"),
                     {Str("sPapers", 60), Str("sKind", 30), Str("sType", 20), Int("iLimitTime"), Memo("sContent"), Blob("oImage"),
                      Memo("sAnswerItem")},
                     {Index("ix_tes_question_papers", {QStringLiteral("sPapers")})});
  // When a user was handed an arrangement's paper.
  t << Table("tes_sitting", QStringLiteral("考试记录"), {Id(), Big("iArrangeId"), Str("sUserName", 30), Stamp("sStartTime")},
             {Unique("ux_tes_sitting", {QStringLiteral("iArrangeId"), QStringLiteral("sUserName")}, false)});
  // A handed-in paper, scored by the server.
  t << BusinessTable("tes_result", QStringLiteral("测评结果"),
                     {Big("iArrangeId"), Str("sArrangeName", 60), Str("sPapers", 60), Str("sUserName", 30), Date("dTrxDate"),
                      Str("tTrxTime", 8), Flt("nScore"), Flt("nTotalScore"), Memo("sAnswers"), Str("sLate", 10)},
                     {Unique("ux_tes_result", {QStringLiteral("iArrangeId"), QStringLiteral("sUserName")}, false)});
  // ---- salary --------------------------------------------------------------
  // Salary items: 自动计算 by their formula, or 手工调整 (an amount typed in).
  t << BusinessTable("slm_item", QStringLiteral("工资项目"),
                     {Str("sItem", 30), Str("sOrderNo", 10), Str("sCalcMode", 10), Memo("sFormula"), Str("sEnabled", 2)},
                     {Unique("ux_slm_item", {QStringLiteral("sItem")})});
  // One row per employee, salary period and item.
  t << BusinessTable("slm_salary", QStringLiteral("工资清单"),
                     {Str("sEmpCode", 20), Str("sEmployee", 30), Str("sDept", 60), Str("sPeriod", 60), Str("sPeriodYear", 10),
                      Str("sPeriodNo", 10), Str("sItem", 30), Str("sOrderNo", 10), Str("sCalcMode", 10), Flt("mAmt")},
                     {Unique("ux_slm_salary", {QStringLiteral("sEmpCode"), QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"),
                                               QStringLiteral("sItem")}),
                      // The rows of a period, or of one employee in it, as the
                      // salary run and the list read them (the unique index
                      // above holds lower() of its columns).
                      Index("ix_slm_salary_period", {QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"), QStringLiteral("sEmpCode")})});
  // Salary periods: 未结账 until closed (已结账), then no salary of the period changes.
  t << BusinessTable("slm_period", QStringLiteral("工资期间"),
                     {Str("sPeriodYear", 10), Str("sPeriodNo", 10), Str("sStatus", 10), Str("sClosePerson", 30), Date("dCloseDate")},
                     {Unique("ux_slm_period", {QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo")})});
  // The barcode rules of a module's scanning windows: parts
  // "[caption:width]" that cut a scanned code into fields.
  t << BusinessTable("sys_barcode", QStringLiteral("条码规则"),
                     {Str("sBarCodeName", 60), Str("sBarCodeRule", 255), Str("sSystem", 60)});
  // The findings of the definition tests, one row per result line.
  t << BusinessTable("sys_test_result", QStringLiteral("测试结果"),
                     {Str("sSystem", 60), Str("sKind", 20), Str("sTestObject", 100), Str("sTestName", 60), Str("sTestMethod", 10),
                      Str("sTestItem", 255), Memo("sTestContent"), Date("dTrxDate"), Str("tTrxTime", 8), Str("sPerson", 30),
                      Str("sTestResult", 10), Memo("sErrorMessage")});
  // The named statements of the data objects ("查询", "单头查询", …).
  t << Table("sys_sql", QStringLiteral("查询语句"),
             {Id(), Str("sSystem", 60), Str("sDataName", 60), Str("sSqlName", 60), Memo("sSqlString"), Int("orderno")},
             {Unique("ux_sys_sql", {QStringLiteral("sDataName"), QStringLiteral("sSqlName")})});
  // Data upgrade from an older database: the items (a query on the old
  // database and the table taking its rows, grouped by product) and the
  // system and function names that changed between versions.
  t << Table("sys_migration", QStringLiteral("升级项目"),
             {Id(), Str("sSystem", 60), Str("sFunction", 80), Str("sTable", 60), Memo("sSql"), Str("sProductName", 100),
              Int("orderno")});
  t << Table("sys_function_rename", QStringLiteral("功能更名"),
             {Id(), Str("sOldSystem", 60), Str("sNewSystem", 60), Str("sOldFunction", 80), Str("sNewFunction", 80)});
  // Records exchanged with another system: per definition the function, its
  // direction ("反向" hands records out), the data design of the exchange
  // table, the key fields and the field mapping (sys_mapping rows).
  t << Table("sys_sync", QStringLiteral("数据同步"),
             {Id(), Str("sSyncName", 60), Str("sFunction", 80), Str("sSyncDirection", 10), Str("sExchangeData", 60),
              Str("sKeyFields", 200), Str("sMappingName", 100), Str("sEnabled", 2)},
             {Unique("ux_sys_sync", {QStringLiteral("sSyncName")})});
  // Fees (freight and other charges) to be spread over the documents they
  // belong to: sKind names what is charged, sRefno the document the fee
  // came with.
  t << BusinessTable("uam_fee", QStringLiteral("费用单"),
                     {Str("sVocno", 30), Date("dTrxDate"), Str("sFeeName", 60), Str("sKind", 30), Str("sRefno", 30), Str("sUnitName", 100),
                      Flt("mAmt"), Str("sRemark", 255)},
                     {Index("ix_uam_fee_vocno", {QStringLiteral("sVocno")})});
  // The salary module's work calendar: the kind of each day (正常, 周末, …).
  t << BusinessTable("slm_calendar", QStringLiteral("工资日历"), {Date("dTrxDate"), Str("sType", 20)},
                     {Unique("ux_slm_calendar", {QStringLiteral("dTrxDate")})});
  // Piece records: an employee's quantity of an item's process on a day,
  // priced and weighted by the coefficient of the day's kind.
  t << BusinessTable("slm_piece", QStringLiteral("计件记录"),
                     {Str("sEmpCode", 20), Str("sEmpName", 30), Date("dTrxDate"), Str("sItemName", 60), Str("sProcName", 60), Flt("nQty"),
                      Flt("nPrice"), Flt("nCoefficient"), Flt("mAmt")});
  // The piece price of an item's process.
  t << BusinessTable("slm_piece_quota", QStringLiteral("计件定额"), {Str("sItemName", 60), Str("sProcName", 60), Flt("nPrice")},
                     {Unique("ux_slm_piece_quota", {QStringLiteral("sItemName"), QStringLiteral("sProcName")})});
  // Data corrections: a method (its name, the spreadsheet fields it takes)
  // and its items, each a statement the business server runs per row.
  t << Table("sys_rectify", QStringLiteral("更正定义"),
             {Id(), Str("sKind", 20), Str("sName", 100), Str("sFieldName", 255), Str("sDescr", 255), Str("sRemark", 255)},
             {Unique("ux_sys_rectify", {QStringLiteral("sName")})});
  t << Table("sys_rectify_detail", QStringLiteral("更正项目"),
             {Id(), Int("iRectifyId"), Str("sItemName", 100), Memo("sSqlString"), Str("sDescr", 255), Str("sRemark", 255),
              Int("orderno")},
             {Index("ix_sys_rectify_detail", {QStringLiteral("iRectifyId")})});
  return t;
}

}  // namespace VelSuiteSchemaDefs

// ---------------------------------------------------------------------------

const TVelColumnDef* TVelTableDef::FindColumn(const QString& name) const {
  for (const TVelColumnDef& c : Columns)
    if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QStringList TVelTableDef::ColumnNames() const {
  QStringList names;
  for (const TVelColumnDef& c : Columns) names << c.Name;
  return names;
}

const QVector<TVelTableDef>& VelSuiteTables() {
  static const QVector<TVelTableDef> tables = VelSuiteSchemaDefs::BuildTables();
  return tables;
}

const TVelTableDef* VelFindSuiteTable(const QString& name) {
  // Asked several times by every call: the tables by their folded names,
  // the first of a name as a search in order finds it.
  static const QHash<QString, const TVelTableDef*> byName = [] {
    QHash<QString, const TVelTableDef*> h;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!h.contains(t.Name.toCaseFolded())) h.insert(t.Name.toCaseFolded(), &t);
    return h;
  }();
  return byName.value(name.toCaseFolded(), nullptr);
}

namespace VelSuiteSchemaReadRules {

bool In(const QString& name, std::initializer_list<const char*> list) {
  for (const char* t : list)
    if (name.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace VelSuiteSchemaReadRules

bool VelIsCommonSuiteTable(const QString& name) {
  // Periods, dictionaries, menus and characteristics: value lists, pickers
  // and property rows of every window.
  return VelSuiteSchemaReadRules::In(name.trimmed(), {"sys_period", "sys_datadic", "sys_datadic_desc", "sys_menu", "sys_characteristic"});
}

const TVelOwnRowsTable* VelFindOwnRowsTable(const QString& name) {
  static const TVelOwnRowsTable tables[] = {{"sys_function_config", "sUserName", false},
                                            {"sys_grid_format", "sUserName", false},
                                            {"sys_message", "sUserName", true},
                                            {"sys_memo", "hOwner", true},
                                            {"sys_shortcut", "sUserName", true},
                                            {"sys_flow_to", "sUserName", true},
                                            {"sys_sms_task", "sPerson", true},
                                            {"coa_chat", "sReceiver", true},
                                            {"coa_message", "hOwner", true},
                                            {"tes_result", "sUserName", false}};
  for (const TVelOwnRowsTable& t : tables)
    if (name.trimmed().compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

bool VelIsRestrictedSuiteTable(const QString& name) {
  return VelSuiteSchemaReadRules::In(
      name.trimmed(), {"sys_user", "sys_user_relation", "sys_user_param", "sys_user_config", "sys_user_default_action",
                       "sys_grant", "sys_grant_stamp", "sys_record_grant", "sys_credential", "sys_logon", "sys_logon_failure", "sys_log",
                       "sys_deploy", "sys_flow_log", "sys_file", "sys_attach_file", "sys_file_version", "sys_file_grant", "sys_file_apply", "sys_file_password_failure",
                       "vip_key"});
}

bool VelIsWithheldColumn(const QString& table, const QString& column) {
  const QString t = table.trimmed();
  const QString c = column.trimmed();
  if (t.compare(QLatin1String("eip_email_account"), Qt::CaseInsensitive) == 0)
    return c.compare(QLatin1String("sSmtpPassword"), Qt::CaseInsensitive) == 0;
  if (t.compare(QLatin1String("tes_arrange"), Qt::CaseInsensitive) == 0)
    return c.compare(QLatin1String("sPassword"), Qt::CaseInsensitive) == 0;
  const bool store = VelSuiteSchemaReadRules::In(t, {"sys_file", "sys_attach_file", "sys_file_version"});
  return store && (c.compare(QLatin1String("oContent"), Qt::CaseInsensitive) == 0 ||
                   c.compare(QLatin1String("sPasswordHash"), Qt::CaseInsensitive) == 0);
}

bool VelIsPayColumn(const QString& table, const QString& column) {
  return table.trimmed().compare(QLatin1String("emp_employee"), Qt::CaseInsensitive) == 0 &&
         VelSuiteSchemaReadRules::In(column.trimmed(), {"mBasePay", "mPostPay"});
}

bool VelHasWithheldColumns(const QString& table) {
  return VelSuiteSchemaReadRules::In(table.trimmed(), {"eip_email_account", "tes_arrange", "sys_file", "sys_attach_file",
                                                       "sys_file_version", "emp_employee"});
}

bool VelIsWorkflowTable(const QString& name) { return VelSuiteSchemaReadRules::In(name.trimmed(), {"sys_flow_to", "sys_flow_log"}); }

namespace VelSuiteSchemaDdl {

QString ColumnClause(const TVelColumnDef& c, TVelSuiteEngine e) {
  const bool pg = e == TVelSuiteEngine::sePostgreSQL;
  QString type;
  switch (c.Kind) {
    case TVelColumnKind::ckIdentity:
      return c.Name + (pg ? QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                          : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    case TVelColumnKind::ckInteger:
      return c.Name + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    case TVelColumnKind::ckBigInt:
      return c.Name + (pg ? QStringLiteral(" BIGINT NOT NULL DEFAULT 0") : QStringLiteral(" INTEGER NOT NULL DEFAULT 0"));
    case TVelColumnKind::ckFloat:
      return c.Name + (pg ? QStringLiteral(" DOUBLE PRECISION NOT NULL DEFAULT 0") : QStringLiteral(" REAL NOT NULL DEFAULT 0"));
    case TVelColumnKind::ckString:
    case TVelColumnKind::ckDate:
    case TVelColumnKind::ckDateTime:
      return c.Name + (pg ? QStringLiteral(" citext NOT NULL DEFAULT '' CHECK (char_length(%1) <= %2)").arg(c.Name).arg(c.Size)
                          : QStringLiteral(" TEXT NOT NULL DEFAULT '' COLLATE NOCASE CHECK (length(%1) <= %2)").arg(c.Name).arg(c.Size));
    case TVelColumnKind::ckMemo:
      return c.Name + (pg ? QStringLiteral(" citext") : QStringLiteral(" TEXT COLLATE NOCASE"));
    case TVelColumnKind::ckBlob:
      return c.Name + (pg ? QStringLiteral(" BYTEA") : QStringLiteral(" BLOB"));
  }
  return c.Name;
}

}  // namespace VelSuiteSchemaDdl

QStringList VelTableDDL(const TVelTableDef& table, TVelSuiteEngine engine) {
  QStringList parts;
  // The operation log numbers its lines itself on SQLite (VelLogIdDDL).
  const bool logIds = engine == TVelSuiteEngine::seSQLite && table.Name == QLatin1String("sys_log");
  for (const TVelColumnDef& c : table.Columns)
    parts << (logIds && c.Kind == TVelColumnKind::ckIdentity ? c.Name + QStringLiteral(" INTEGER PRIMARY KEY")
                                                              : VelSuiteSchemaDdl::ColumnClause(c, engine));
  if (!table.PrimaryKey.isEmpty()) parts << QStringLiteral("PRIMARY KEY (%1)").arg(table.PrimaryKey.join(QStringLiteral(", ")));
  QStringList ddl;
  ddl << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.Name, parts.join(QStringLiteral(",\n  ")));
  ddl += VelIndexDDL(table, false);
  return ddl;
}

QStringList VelIndexDDL(const TVelTableDef& table, bool ifNotExists) {
  QStringList ddl;
  for (const TVelIndexDef& ix : table.Indexes) {
    QStringList cols;
    for (const QString& col : ix.Columns) cols << (ix.CaseInsensitive ? QStringLiteral("lower(%1)").arg(col) : col);
    ddl << QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
               .arg(ix.Unique ? QStringLiteral("UNIQUE ") : QString(), ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
                    ix.Name, table.Name, cols.join(QStringLiteral(", ")));
  }
  return ddl;
}

QString VelAddColumnDDL(const TVelTableDef& table, const TVelColumnDef& column, TVelSuiteEngine engine) {
  if (column.Kind == TVelColumnKind::ckIdentity)
    throw EVelError(QStringLiteral("不能给表 %1 补充标识字段 %2。").arg(table.Name, column.Name));
  return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.Name, VelSuiteSchemaDdl::ColumnClause(column, engine));
}

QStringList VelSuiteDDL(TVelSuiteEngine engine) {
  QStringList ddl;
  for (const TVelTableDef& t : VelSuiteTables()) ddl += VelTableDDL(t, engine);
  ddl += VelDesignStampDDL(engine);
  ddl += VelLogIdDDL(engine);
  ddl += VelPunchStampDDL(engine);
  return ddl;
}

QStringList VelLogIdDDL(TVelSuiteEngine engine) {
  if (engine == TVelSuiteEngine::sePostgreSQL) return {};
  // Only a deleted line above every line left moves the mark: a trigger
  // that writes nothing for other deletions and costs nothing for inserts.
  return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS sys_log_top AFTER DELETE ON sys_log "
                         "WHEN old.rid > coalesce((SELECT max(rid) FROM sys_log), 0) BEGIN "
                         "INSERT INTO sys_stamp (sName, iValue) VALUES ('log', old.rid) "
                         "ON CONFLICT (sName) DO UPDATE SET iValue = max(sys_stamp.iValue, excluded.iValue); END")};
}

QString VelLogIdSql() {
  return QStringLiteral("max(coalesce((SELECT max(rid) FROM sys_log), 0), "
                        "coalesce((SELECT iValue FROM sys_stamp WHERE sName = 'log'), 0)) + 1");
}

const QStringList& VelDesignTables() {
  // The correction methods too: a workbook runs one method once per row,
  // and the server keeps it read under the stamp.
  static const QStringList tables{QStringLiteral("sys_data"),    QStringLiteral("sys_element"), QStringLiteral("sys_element_default"),
                                  QStringLiteral("sys_function"), QStringLiteral("sys_logic"),   QStringLiteral("sys_book"),
                                  QStringLiteral("sys_rectify"),  QStringLiteral("sys_rectify_detail")};
  return tables;
}

QStringList VelDesignStampDDL(TVelSuiteEngine engine) {
  // An upsert, so the stamp comes back should its row ever go.
  const QString move = QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES ('design', 1) "
                                      "ON CONFLICT (sName) DO UPDATE SET iValue = sys_stamp.iValue + 1");
  QStringList ddl;
  ddl << QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES ('design', 0) ON CONFLICT (sName) DO NOTHING");
  if (engine == TVelSuiteEngine::sePostgreSQL) {
    ddl << QStringLiteral("CREATE OR REPLACE FUNCTION vel_move_design_stamp() RETURNS trigger LANGUAGE plpgsql AS "
                          "$body$ BEGIN %1; RETURN NULL; END $body$")
               .arg(move);
    for (const QString& t : VelDesignTables()) {
      ddl << QStringLiteral("DROP TRIGGER IF EXISTS %1_design ON %1").arg(t);
      ddl << QStringLiteral("CREATE TRIGGER %1_design AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                            "FOR EACH STATEMENT EXECUTE FUNCTION vel_move_design_stamp()")
                 .arg(t);
    }
    return ddl;
  }
  for (const QString& t : VelDesignTables())
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
      ddl << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_design_%2 AFTER %3 ON %1 BEGIN %4; END")
                 .arg(t, QString::fromLatin1(event).toLower(), QString::fromLatin1(event), move);
  return ddl;
}

const QStringList& VelPunchStampTables() {
  static const QStringList tables{QStringLiteral("atm_checkin"), QStringLiteral("atm_schedule"), QStringLiteral("atm_shift"),
                                  QStringLiteral("atm_result")};
  return tables;
}

QStringList VelPunchStampTriggers(TVelSuiteEngine engine) {
  QStringList names;
  for (const QString& t : VelPunchStampTables()) {
    if (engine == TVelSuiteEngine::sePostgreSQL) {
      names << t + QStringLiteral("_punch");
      continue;
    }
    for (const char* event : {"insert", "update", "delete"}) names << QStringLiteral("%1_punch_%2").arg(t, QLatin1String(event));
  }
  return names;
}

QStringList VelPunchStampDDL(TVelSuiteEngine engine) {
  QStringList ddl;
  ddl << QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES ('punch', 0) ON CONFLICT (sName) DO NOTHING");
  if (engine == TVelSuiteEngine::sePostgreSQL) {
    // Every statement moves it, whatever its value, before it touches a
    // row: writers of these tables take the stamp's row first (so they
    // never wait for each other's rows while holding it), a writer waits
    // for a judgement that holds the row, and the judgement's record is
    // then moved past.
    ddl << QStringLiteral("CREATE OR REPLACE FUNCTION vel_move_punch_stamp() RETURNS trigger LANGUAGE plpgsql AS "
                          "$body$ BEGIN UPDATE sys_stamp SET iValue = iValue + 1 WHERE sName = 'punch'; RETURN NULL; END $body$");
    for (const QString& t : VelPunchStampTables()) {
      ddl << QStringLiteral("DROP TRIGGER IF EXISTS %1_punch ON %1").arg(t);
      ddl << QStringLiteral("CREATE TRIGGER %1_punch BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                            "FOR EACH STATEMENT EXECUTE FUNCTION vel_move_punch_stamp()")
                 .arg(t);
    }
  } else {
    for (const QString& t : VelPunchStampTables())
      for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        ddl << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_punch_%2 AFTER %3 ON %1 "
                              "WHEN (SELECT iValue FROM sys_stamp WHERE sName = 'punch') % 2 = 1 "
                              "BEGIN UPDATE sys_stamp SET iValue = iValue + 1 WHERE sName = 'punch'; END")
                   .arg(t, QString::fromLatin1(event).toLower(), QString::fromLatin1(event));
  }
  // Whatever was recorded before the triggers stood is not taken as
  // standing (on SQLite an even value has moved already: one more would
  // make it look recorded).
  ddl << QStringLiteral("UPDATE sys_stamp SET iValue = iValue + 1 WHERE sName = 'punch'%1")
             .arg(engine == TVelSuiteEngine::sePostgreSQL ? QString() : QStringLiteral(" AND iValue % 2 = 1"));
  return ddl;
}

QString VelSelectList(const TVelTableDef& table, const QStringList& columns, const QString& prefix) {
  QStringList items;
  const QStringList names = columns.isEmpty() ? table.ColumnNames() : columns;
  for (const QString& n : names) {
    const TVelColumnDef* c = table.FindColumn(n);
    if (!c) throw EVelError(QStringLiteral("表 %1 没有字段 %2。").arg(table.Name, n));
    items << QStringLiteral("%1%2 AS \"%2\"").arg(prefix, c->Name);
  }
  return items.join(QStringLiteral(", "));
}

QString VelSelectList(const QString& tableName, const QStringList& columns, const QString& prefix) {
  const TVelTableDef* t = VelFindSuiteTable(tableName);
  if (!t) throw EVelError(QStringLiteral("未定义的系统表：%1").arg(tableName));
  return VelSelectList(*t, columns, prefix);
}
