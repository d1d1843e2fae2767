// A Qt warning during a test fails that test: the message handler both tests' mains install.
#pragma once

// Installs the handler; messages outside a running test only go to stderr.
void FailTestsOnQtWarnings();
