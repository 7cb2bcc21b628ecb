/*
 * Edits a message's subject and content, and can store them as a template or fill them from one.
 * Saving goes through a function schema and Tcio_sys_data, loading through a lookup provider; both
 * the schema and the provider are created on first use and kept for the life of the window.
 * FieldsValid guards saving and confirming. FormInit empties the two parameter sets, and
 * btnSaveClick fills SessionParam afresh on each save.
 */
#include "editors/widgets/sys_sms_editor_frm.h"

#include "base/VelClock.h"
#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelLookupProvider.h"
#include "platform/dialogs/VelDialogs.h"

#include <QFrame>
#include <QPushButton>

namespace VelSmsEditor_cpp {
const QString kTemplateFunction = QStringLiteral("系统管理-短信模板");
const QString kChooseFunction = QStringLiteral("系统管理-短信模板选择");
}  // namespace VelSmsEditor_cpp

using namespace VelSmsEditor_cpp;

Tfrm_sys_sms_editor::Tfrm_sys_sms_editor(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      RecordParam(std::make_unique<TVelParameters>()),
      SessionParam(std::make_unique<TVelParameters>()) {
  setWindowTitle(QStringLiteral("手机短信"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  edt_sCaption = new TVelEdit(this);
  edt_sCaption->SetBounds(64, 16, 465, edt_sCaption->height());
  edt_sCaption->Set_Empty(true);
  edt_sCaption->_EditLabel()->SetCaption(QStringLiteral("短信主题"));
  mmo_sContent = new TVelMemo(this);
  mmo_sContent->SetBounds(64, 42, 465, 207);
  mmo_sContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo_sContent->Set_Empty(false);
  mmo_sContent->_EditLabel()->SetCaption(QStringLiteral("短信内容"));
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(0, 255, 548, 2);
  auto button = [this](const QString& caption, int left, int width) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(left, 270, width, 25);
    // Without this, Enter in the subject edit could press one of the buttons, since push buttons
    // in a dialog are auto-default.
    b->setAutoDefault(false);
    return b;
  };
  btnSave = button(QStringLiteral("保存为模板"), 8, 90);
  btnLoad = button(QStringLiteral("从模板中选择"), 104, 90);
  btnOK = button(QStringLiteral("确定"), 373, 75);
  btnCancel = button(QStringLiteral("取消"), 454, 75);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The children have absolute positions, so the size is fixed to match them. The last button ends
  // at 454 + 75 = 529, the same right edge as the edits at 64 + 465.
  setFixedSize(548, 304);
}

Tfrm_sys_sms_editor::~Tfrm_sys_sms_editor() = default;

bool Tfrm_sys_sms_editor::FormInit() {
  const bool result = TVelForm::FormInit();
  RecordParam->Clear();
  SessionParam->Clear();
  return result;
}

// The subject is checked first; when it fails, the content is not checked in that call.
bool Tfrm_sys_sms_editor::FieldsValid() { return edt_sCaption->_Validity() && mmo_sContent->_Validity(); }

TVelFunctionSchema& Tfrm_sys_sms_editor::FunctionSchema() {
  // The schema is kept in the member only after Initialize has returned. If that throws, the
  // member stays null and the next call builds the schema again.
  if (!FFunctionSchema) {
    auto schema = std::make_unique<TVelFunctionSchema>();
    TVelParameters global(GlobalParamstr());
    // The schema must describe the template function, not the one this window was opened for, so
    // the name is replaced before the parameters are handed on.
    global.SetValue(QStringLiteral("功能信息.功能名称"), kTemplateFunction);
    schema->SetGlobalParamstr(global.Str());
    schema->Initialize();
    TemplateTableName = schema->GlobalParam().GetValue(QStringLiteral("数据信息.表名")).toString();
    FFunctionSchema = std::move(schema);
  }
  return *FFunctionSchema;
}

bool Tfrm_sys_sms_editor::btnSaveClick() {
  if (!FieldsValid()) return false;
  if (VelDialogs::MessageBox(QStringLiteral("是否确定将该短信内容保存为模板？"), QStringLiteral("提示"), TVelMsgIcon::Warning,
                             mbYes | mbNo) == mrNo)
    return false;
  try {
    // Must come before TemplateTableName is read below, because the first call of FunctionSchema
    // fills that name.
    TVelFunctionSchema& schema = FunctionSchema();
    SessionParam->SetValue(QStringLiteral("sSystem"), GlobalParam->GetValue(QStringLiteral("功能信息.所属系统")));
    SessionParam->SetValue(QStringLiteral("dTrxDate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
    SessionParam->SetValue(QStringLiteral("sPerson"), GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")));
    SessionParam->SetValue(QStringLiteral("sCaption"), edt_sCaption->GetText());
    SessionParam->SetValue(QStringLiteral("sContent"), mmo_sContent->toPlainText());
    SessionParam->SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
    SessionParam->SetValue(QStringLiteral("会话信息.操作表名"), TemplateTableName);
    Tcio_sys_data data(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
    // A result of 1 is the only one taken as stored; with any other the method returns false and
    // skips the success message.
    if (data.insert(schema.GlobalParamstr(), RecordParam->Str(), SessionParam->Str(), rstno, rststr, rstrs) != 1) return false;
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  VelDialogs::ShowInfo(QStringLiteral("保存成功。"));
  return true;
}

void Tfrm_sys_sms_editor::btnLoadClick() {
  // The provider gets the global parameters once, when it is created. If none can be created the
  // member stays null, so a later click tries again.
  if (!LookupProvider) {
    LookupProvider = VelCreateLookupProvider();
    if (!LookupProvider) {
      VelDialogs::ShowInfo(QStringLiteral("没有可用的数据选择功能。"));
      return;
    }
    LookupProvider->SetGlobalParamstr(GlobalParamstr());
  }
  TVelRecordsetPtr rec;
  if (!LookupProvider->Lookup(QStringLiteral("短信模板选择"), kChooseFunction, QString(), rec)) return;
  // A lookup that fails or brings no record leaves both fields as they were.
  if (!rec || rec->RecordCount() <= 0) return;
  auto field = [&rec](const QString& name) {
    // The plain field name is tried first, then the prefixed one: sCaption, then
    // sys_sms_template_sCaption. When the record has neither, the result is an empty string.
    for (const QString& n : {name, QStringLiteral("sys_sms_template_") + name})
      if (rec->HasField(n)) return rec->AsString(n);
    return QString();
  };
  edt_sCaption->Set_Value(field(QStringLiteral("sCaption")));
  mmo_sContent->Set_Value(field(QStringLiteral("sContent")));
}

void Tfrm_sys_sms_editor::btnOKClick() {
  if (!FieldsValid()) return;
  // The handler returns nothing and so cannot refuse; it runs while both edits still hold the text
  // being confirmed.
  if (FOnConfirm) FOnConfirm();
  SetModalResult(mrOk);
}
