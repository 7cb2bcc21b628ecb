/*
 * Plugs a TVelIntegerEdit into the shared one-value dialog, which does the rest.
 */
#include "core/widgets/dlg_integer_input_box_frm.h"

#include "controls/VelEdit.h"

TVelCustomDBEdit* Tfrm_dlg_integer_input_box::CreateEdit() { return new TVelIntegerEdit(this); }
