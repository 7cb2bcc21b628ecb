#pragma once
// Helpers of the small option dialogs of statements and their actions.
#include <QString>
#include <functional>

class QPushButton;
class TVelDataInfo;
class TVelForm;
class TVelFunctionSchema;

// The schema's default data object; null without a schema or data.
const TVelDataInfo* VelDefaultData(const TVelFunctionSchema* Schema);

struct TVelOkCancelButtons {
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;
};

// "确定" (the default button, running OnOK) at Left, Top and "取消" (ending
// the form with mrCancel) 6 pixels to its right, both 75 x 25, named
// OkName and CancelName.
TVelOkCancelButtons VelAddOkCancelButtons(TVelForm* Form, int Left, int Top, const QString& OkName,
                                          const QString& CancelName, std::function<void()> OnOK);
