#pragma once
// Hand-over windows on the recording fake server: a target function made
// in the test (no definition load), a source function whose columns map
// one to one onto the target, its rows answered by the data query, every
// row ticked. Header-only: included by the test programs that link the
// workflow windows.
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <QStringList>
#include <functional>
#include <memory>

// The target function "目标功能" on Table with these fields (nRecPrice is
// a unit price, a field starting with m an amount, with n a quantity, the
// others texts).
inline std::shared_ptr<TVelFunctionSchema> VelTestCaptureTarget(const QString& Table, const QStringList& Fields) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(Table);
  data->SetTableName(Table);
  for (const QString& field : Fields) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetTableName(Table);
    e->SetFieldName(field);
    e->SetFullName(Table + QLatin1Char('_') + field);
    e->SetCaption(field);
    const bool number = field.startsWith(u'n') || field.startsWith(u'm');
    e->SetDataType(field == QLatin1String("nRecPrice") ? QString::fromUtf8("单价")
                   : field.startsWith(u'm')             ? QString::fromUtf8("金额")
                   : number                             ? QString::fromUtf8("数量")
                                                        : QString::fromUtf8("字符串"));
    e->SetMaxLength(60);
    e->SetPrecision(number ? 4 : 0);
    data->AddElement(std::move(e));
  }
  TVelParameters g;
  g.SetValue(QString::fromUtf8("功能信息.功能名称"), QString::fromUtf8("目标功能"));
  g.SetValue(QString::fromUtf8("数据信息.表名"), Table);
  schema->SetGlobalParamstr(g.Str());
  return schema;
}

// The source function: its columns "src_<field>" mapped onto the target's fields.
inline std::shared_ptr<TVelFunctionSchema> VelTestCaptureSource(const QStringList& Fields) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  for (const QString& f : Fields) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QStringLiteral("src_") + f);
    column->SetCaption(f);
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
    schema->CaptureInfo().Mappings().AddMapping(f, QStringLiteral("$src_") + f, QString());
  }
  schema->Grids().Add(std::move(grid));
  schema->CaptureInfo().SetTargetFunction(QString::fromUtf8("目标功能"));
  return schema;
}

inline QVariant VelTestCaptureRows(const QStringList& Fields, const QList<QVariantList>& Values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields)
    rs->AddField(QStringLiteral("src_") + f, f.startsWith(u'n') ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  for (const QVariantList& r : Values) rs->AppendRecord(r);
  return VarFromRecordset(rs);
}

// A hand-over window of kind TBase with the test's target function.
template <class TBase>
class TVelTestCaptureForm : public TBase {
public:
  std::function<std::shared_ptr<TVelFunctionSchema>()> MakeTarget;
  void CreateTargetSchema() override { this->FTargetSchema = MakeTarget(); }
};

// The window on these source rows, every one ticked; the data query answers them.
template <class TBase>
std::unique_ptr<TVelTestCaptureForm<TBase>> VelTestOpenCapture(TVelTestFakeServer& Server,
                                                               std::function<std::shared_ptr<TVelFunctionSchema>()> MakeTarget,
                                                               const QStringList& Fields, const QList<QVariantList>& Values) {
  const QVariant rows = VelTestCaptureRows(Fields, Values);
  Server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [rows](const TVelFakeCall&) {
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(VarToRecordset(rows)->Clone());
    return r;
  });
  auto form = std::make_unique<TVelTestCaptureForm<TBase>>();
  form->MakeTarget = std::move(MakeTarget);
  form->SetCaptureSchema(VelTestCaptureSource(Fields));
  form->FormInit();
  form->RefreshData();
  const TVelRecordsetPtr grid = form->Grid()->DataSet();
  for (int r = 0; r < grid->RecordCount(); ++r) grid->SetCellValue(r, grid->FieldIndex(QStringLiteral("selectcol")), true);
  return form;
}

// Every insert's session values of these names, one line per insert ("-"
// for a value not sent).
inline QStringList VelTestInserted(const TVelTestFakeServer& Server, const QStringList& Names) {
  QStringList out;
  for (const TVelFakeCall& c : Server.Calls()) {
    if (c.Method.compare(QStringLiteral("insert"), Qt::CaseInsensitive) != 0) continue;
    const TVelParameters s(c.Session);
    QStringList values;
    for (const QString& n : Names) values << (s.Exists(n) ? s.GetValue(n).toString() : QStringLiteral("-"));
    out << values.join(u' ');
  }
  return out;
}
