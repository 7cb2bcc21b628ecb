#pragma once
// "常见问题": the questions of the current business system (系统管理-常见问题,
// table sys_faq) and the chosen answer.
#include "statements/widgets/VelDocumentListForm.h"

class Tfrm_sys_faq : public TVelDocumentListForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_faq, TVelDocumentListForm)

public:
  explicit Tfrm_sys_faq(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

// "基本概念": the basic concepts of the current business system
// (系统管理-基本概念, table sys_concept) and the chosen concept's text.
class Tfrm_sys_concept : public TVelDocumentListForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_concept, TVelDocumentListForm)

public:
  explicit Tfrm_sys_concept(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
