/*
 * Gives option dialogs a uniform pair of closing buttons and a null-tolerant way to the schema's
 * default data.
 */
#include "statements/widgets/VelOptionDialogs.h"

#include "core/widgets/VelForm.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

#include <QPushButton>

TVelOkCancelButtons VelAddOkCancelButtons(TVelForm* Form, int Left, int Top, const QString& OkName,
                                          const QString& CancelName, std::function<void()> OnOK) {
  TVelOkCancelButtons b;
  // The form is the parent and deletes both buttons; the returned pointers do not own them.
  b.OK = new QPushButton(QStringLiteral("确定"), Form);
  b.OK->setObjectName(OkName);
  b.OK->setGeometry(Left, Top, 75, 25);
  b.OK->setDefault(true);
  b.Cancel = new QPushButton(QStringLiteral("取消"), Form);
  b.Cancel->setObjectName(CancelName);
  // 81 is the width of 75 plus the gap of 6: with Left 10, this button starts at 91.
  b.Cancel->setGeometry(Left + 81, Top, 75, 25);
  // OnOK must hold a callable, as calling an empty std::function throws. It also has to close the
  // form itself, since nothing here sets a modal result for OK.
  QObject::connect(b.OK, &QPushButton::clicked, Form, [OnOK = std::move(OnOK)] { OnOK(); });
  QObject::connect(b.Cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
  return b;
}

const TVelDataInfo* VelDefaultData(const TVelFunctionSchema* Schema) {
  return Schema && Schema->Datas().Count() > 0 ? Schema->Datas().Default() : nullptr;
}
