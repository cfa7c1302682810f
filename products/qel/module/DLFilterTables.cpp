#include "module/DLFilterTables.h"

#include <cmath>

namespace dlfilter
{
namespace
{

// The tuned rows of the four coefficient tables, at resonance 0, 0.5 and 1,
// over cutoff ratios 0, 0.1 ... 1. The rows in between are interpolated.
constexpr float kAnchorRows[4][3][kGrid] = {
    { { 8.643e-07f, 0.624f, 1.065f, 1.495f, 1.495f, 1.495f, 1.495f, 1.495f, 1.495f, 1.495f, 1.495f },
      { 9.963e-07f, 0.7044f, 1.214f, 1.509f, 1.509f, 1.509f, 1.509f, 1.509f, 1.509f, 1.509f, 1.509f },
      { 1.064e-06f, 0.7446f, 1.292f, 1.515f, 1.515f, 1.515f, 1.515f, 1.515f, 1.515f, 1.515f, 1.515f } },
    { { 2.107f, 1.426f, 0.9579f, 0.5118f, 0.5118f, 0.5118f, 0.5118f, 0.5118f, 0.5118f, 0.5118f, 0.5118f },
      { 2.001f, 1.296f, 0.7864f, 0.4908f, 0.4908f, 0.4908f, 0.4908f, 0.4908f, 0.4908f, 0.4908f, 0.4908f },
      { 1.959f, 1.239f, 0.7027f, 0.4822f, 0.4822f, 0.4822f, 0.4822f, 0.4822f, 0.4822f, 0.4822f, 0.4822f } },
    { { 7.068e-08f, 0.06628f, 0.1254f, 0.179f, 0.2281f, 0.2735f, 0.316f, 0.3559f, 0.3938f, 0.4299f, 0.4646f },
      { 2.407e-07f, 0.235f, 0.4575f, 0.6666f, 0.8622f, 1.045f, 1.214f, 1.37f, 1.514f, 1.644f, 1.759f },
      { 3.142e-07f, 0.3124f, 0.6171f, 0.9066f, 1.174f, 1.412f, 1.616f, 1.78f, 1.901f, 1.902f, 1.902f } },
    { { 3.727f, 3.509f, 3.316f, 3.148f, 3.0f, 2.867f, 2.747f, 2.638f, 2.538f, 2.445f, 2.358f },
      { 0.3772f, 0.3661f, 0.3511f, 0.3325f, 0.3109f, 0.2865f, 0.2596f, 0.2302f, 0.1983f, 0.1641f, 0.1273f },
      { 0.2017f, 0.001697f, 0.001634f, 0.001531f, 0.001391f, 0.001216f, 0.001012f, 0.0007822f, 0.0005336f,
        0.000531f, 0.000531f } },
};

struct CoefficientTables
{
    float t[4][kTableSize] = {};
};

// End slope of a monotone cubic (Fritsch-Carlson) over equal spacing.
double endSlope (double near, double far)
{
    const double m = (3.0 * near - far) / 2.0;
    if (m * near <= 0.0)
        return 0.0;
    if (near * far < 0.0 && std::fabs (m) > 3.0 * std::fabs (near))
        return 3.0 * near;
    return m;
}

// Fills each column of the grid by a monotone cubic through the three tuned
// rows, in the logarithm of the coefficient: every coefficient stays positive
// and moves monotonically with the resonance between the tuned rows.
CoefficientTables buildTables()
{
    CoefficientTables tables;
    const double h = 0.5;
    for (int c = 0; c < 4; ++c)
    {
        for (int col = 0; col < kGrid; ++col)
        {
            double y[3];
            for (int k = 0; k < 3; ++k)
                y[k] = std::log ((double) kAnchorRows[c][k][col]);
            const double d0 = (y[1] - y[0]) / h, d1 = (y[2] - y[1]) / h;
            const double m[3] = { endSlope (d0, d1), d0 * d1 > 0.0 ? 2.0 / (1.0 / d0 + 1.0 / d1) : 0.0,
                                  endSlope (d1, d0) };
            for (int row = 0; row < kGrid; ++row)
            {
                float value;
                if (row % 5 == 0)
                {
                    value = kAnchorRows[c][row / 5][col];
                }
                else
                {
                    const int seg = row < 5 ? 0 : 1;
                    const double t = (row - 5 * seg) / 5.0;
                    const double t2 = t * t, t3 = t2 * t;
                    const double v = (2 * t3 - 3 * t2 + 1) * y[seg] + (t3 - 2 * t2 + t) * h * m[seg]
                                     + (-2 * t3 + 3 * t2) * y[seg + 1] + (t3 - t2) * h * m[seg + 1];
                    value = (float) std::exp (v);
                }
                tables.t[c][col + kGrid * row] = value;
            }
        }
    }
    return tables;
}

const CoefficientTables& coefficientTables()
{
    static const CoefficientTables tables = buildTables();
    return tables;
}
} // namespace

const float* table (Coefficient c)
{
    return coefficientTables().t[c];
}
} // namespace dlfilter
