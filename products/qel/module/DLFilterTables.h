#pragma once

// Coefficient tables of UGDLFilter: for each of the four coefficients (F1, Q1:
// frequency and damping of section 1; F2, Q2: of section 2) 128 floats, of
// which the first 121 form an 11 x 11 grid: entry c + 11 r holds the value for
// cutoff ratio c / 10 (2 x cutoff / sample rate) and resonance r / 10. Built
// once, at first use.
namespace dlfilter
{
constexpr int kGrid = 11;
constexpr int kTableSize = 128;

enum Coefficient { F1 = 0, Q1, F2, Q2 };

const float* table (Coefficient c);
} // namespace dlfilter
