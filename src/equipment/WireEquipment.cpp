#include "app/Unit1.h"
#include "app/Wiring.h"

void WireEquipment(TForm1& /*form*/) {}
