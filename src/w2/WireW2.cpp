#include "app/Unit1.h"
#include "app/Wiring.h"

void WireW2(TForm1& /*form*/) {}
