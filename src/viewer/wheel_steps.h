#pragma once

// Pixels the chart view moves for one wheel event. A notch (120 units of delta) moves notchStep pixels;
// smaller or larger deltas move in proportion, and what does not make a whole pixel is carried in
// `remainder` to the next event in the same direction. Positive deltas (wheel turned away from the user)
// give negative pixels: the view moves up.
int wheelPixels(int delta, int notchStep, int &remainder);
