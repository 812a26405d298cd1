#pragma once

// Maps the window's font families onto installed faces where the originals are missing, and gives the
// application an explicit Simplified Chinese interface font.
void installFonts();
