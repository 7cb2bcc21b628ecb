/*
 * Defines two document list windows that differ only in the texts their constructors hand to
 * TVelDocumentListForm, which does the rest.
 */
#include "statements/widgets/sys_faq_frm.h"

Tfrm_sys_faq::Tfrm_sys_faq(QWidget* AOwner, bool IsMdiChild)
    : TVelDocumentListForm(AOwner, IsMdiChild,
                           {"常见问题", "系统管理-常见问题", "问题描述", "_sQuestion", "请在上面的列表中选择一个问题描述"}) {}

Tfrm_sys_concept::Tfrm_sys_concept(QWidget* AOwner, bool IsMdiChild)
    : TVelDocumentListForm(AOwner, IsMdiChild,
                           {"基本概念", "系统管理-基本概念", "基本概念", "_sConcept", "请在上面的列表中选择一个基本概念"}) {}
