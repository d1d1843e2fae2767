#include "app/Unit1.h"
#include "app/Wiring.h"

void WireSession(TForm1& /*form*/) {}
