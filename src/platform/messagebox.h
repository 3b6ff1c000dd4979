#pragma once
// The widget side of platform/messages.h: message boxes and the folder dialog.
#include "platform/messages.h"

// Makes the message boxes the standard implementation of Dialogs (start-up, and the tests' support).
void UseMessageBoxes();
