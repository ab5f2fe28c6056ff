// Contrast ratios between tones (contrast/contrast.js of
// @material/material-color-utilities 0.4.0). Tones are CIE L*, 0..100.
#pragma once

namespace material::contrast {

// The WCAG contrast ratio of two tones, 1..21.
double ratioOfTones(double toneA, double toneB);
double ratioOfYs(double y1, double y2);
// The lightest (darker) / darkest (lighter) tone reaching `ratio` against
// `tone`, or -1 when there is none.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As lighter() / darker(), but 100 / 0 when the ratio cannot be reached.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

} // namespace material::contrast
