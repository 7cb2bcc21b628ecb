/*
 * Builds the fixed set of system columns once and lets a table schema be put together from named
 * columns and indexes. The objects are handed over to keyed lists, and the pointers given back are
 * for use, not for deleting. A repeated name is treated in three ways: AddField refuses it,
 * AddSystemFields skips it, and AddIndex returns the index already there.
 */
#include "core/VelTableSchema.h"

#include "base/VelError.h"

TVelSystemFields::TVelSystemFields() {
  struct Row {
    const char* name;
    const char* caption;
    TVelDataType type;
    int size;
    int precision;
  };
  // The order of the rows is the order in which AddSystemFields appends the columns.
  static const Row rows[] = {
      {"rid", "记录标识", dtInteger, 0, 0},        {"orderno", "记录顺序", dtInteger, 0, 0},
      {"iRecno", "记录编号", dtInteger, 0, 0},     {"nReserve", "浮点保留", dtFloat, 28, 12},
      {"bReserve", "布尔保留", dtBoolean, 0, 0},   {"vid", "单据ID", dtInteger, 0, 0},
      {"hSysTime", "记录时间", dtString, 19, 0},   {"hOwner", "拥有人员", dtString, 30, 0},
      {"hChecked", "是否审核", dtString, 10, 0},   {"hCreater", "编制人员", dtString, 30, 0},
      {"hCDate", "编制日期", dtDate, 10, 0},       {"hModifier", "修改人员", dtString, 30, 0},
      {"hMDate", "修改日期", dtDate, 10, 0},       {"hSheet", "分片信息", dtString, 30, 0},
      {"hStatus", "记录状态", dtString, 10, 0},    {"hCMode", "创建模式", dtString, 10, 0},
      {"hAttach", "附件个数", dtInteger, 0, 0},    {"hPersonLevel", "人员层级", dtString, 100, 0},
      {"hPersonDepth", "人员层次", dtInteger, 0, 0}, {"hOrgLevel", "机构层级", dtString, 100, 0},
      {"hOrgDepth", "机构层次", dtInteger, 0, 0},  {"hSeqStamp", "流水戳", dtInteger, 0, 0},
      {"HCtrlID", "控制标识", dtString, 255, 0},
  };
  for (const Row& r : rows) {
    auto f = std::make_unique<TVelFieldInfo>();
    f->SetFieldName(QString::fromLatin1(r.name));
    f->SetCaption(QString::fromUtf8(r.caption));
    f->SetDataType(r.type);
    f->SetSize(r.size);
    f->SetPrecision(r.precision);
    // Copied before the move: arguments have no fixed order of evaluation, so f could already be
    // empty when its name is read.
    const QString name = f->FieldName();
    FFields.Add(name, std::move(f));
  }
}

TVelFieldInfo* TVelSystemFields::Find(const QString& FieldName) const { return FFields.Find(FieldName); }

const TVelSystemFields& SystemFields() {
  static const TVelSystemFields fields;
  return fields;
}

TVelIndexInfo* TVelTableSchema::AddIndex(const QString& IndexName) {
  // An existing index keeps its fields and uniqueness; filling it again adds to them.
  if (TVelIndexInfo* existing = FIndexInfos.Find(IndexName)) return existing;
  auto index = std::make_unique<TVelIndexInfo>();
  index->SetName(IndexName);
  return FIndexInfos.Add(IndexName, std::move(index));
}

TVelFieldInfo* TVelTableSchema::AddField(const QString& FieldName, TVelDataType DataType, int Size, int Precision) {
  // Tested before anything is made, so a refused name leaves the list unchanged.
  if (FFieldInfos.ContainsKey(FieldName))
    throw EVelError(QStringLiteral("字段 ") + FieldName + QStringLiteral(" 已经存在于列表中。"));
  auto f = std::make_unique<TVelFieldInfo>();
  f->SetFieldName(FieldName);
  f->SetDataType(DataType);
  f->SetSize(Size);
  f->SetPrecision(Precision);
  return FFieldInfos.Add(FieldName, std::move(f));
}

TVelFieldInfo* TVelTableSchema::AddField(const QString& FieldName, const QString& DataTypeName, int Size, int Precision) {
  return AddField(FieldName, DataTypeFromName(DataTypeName), Size, Precision);
}

void TVelTableSchema::AddSystemFields() {
  const TVelSystemFields& sys = SystemFields();
  for (int i = 0; i < sys.Count(); ++i) {
    const TVelFieldInfo* f = sys.Item(i);
    // A column added earlier under a system name keeps its own type and size. The caption is not
    // taken over, so it stays empty in the schema.
    if (!FFieldInfos.ContainsKey(f->FieldName())) AddField(f->FieldName(), f->DataType(), f->Size(), f->Precision());
  }
}
