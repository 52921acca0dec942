// The quit's last screen: the exit logo, left on the console for DOS.
#pragma once

// Decodes the exit logo over the text screen, fades the text colours in to it and leaves
// the cursor at the start of row 23, below the logo, for what DOS writes next.
void ShowExitLogo();
