/*
 * Makes a break in the console-only program stop the clock before the program ends.
 */
#include "platform/dos/console_services.h"

namespace korvo::dos {

DosScreen::DosScreen() { console_.OnBreak(&DosScreen::OnBreak, this); }

void DosScreen::OnBreak(void* self) { static_cast<DosScreen*>(self)->clock_.Stop(); }

}  // namespace korvo::dos
