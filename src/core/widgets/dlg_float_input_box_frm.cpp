/*
 * Plugs a TVelFloatEdit into the shared one-value dialog, which does the rest.
 */
#include "core/widgets/dlg_float_input_box_frm.h"

#include "controls/VelEdit.h"

TVelCustomDBEdit* Tfrm_dlg_float_input_box::CreateEdit() { return new TVelFloatEdit(this); }
