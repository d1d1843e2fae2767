// The composition root's wiring: every feature on the main window, in start-up order. The
// program and the tests that drive the whole window call the same function.
#pragma once

class ShellHost;

void WireFeatures(ShellHost& host);
