#pragma once

// Maps the window's font families onto installed faces where the originals are missing.
void installFontSubstitutes();
