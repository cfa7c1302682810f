#pragma once

// Reads a float buffer at a fractional position with a 4-point, third-order
// Hermite polynomial, for one channel or a stereo pair, with or without
// wrapping at the buffer's end. The buffers belong to the owner; this only
// reads them. Positions must be finite and not negative; a buffer read with
// wrapping holds at least 2 samples.
class Interpolator4
{
public:
    Interpolator4() = default;

    void setBuffers (int length, float* left, float* right)
    {
        this->length = length;
        fastPathBound = length - 2;
        leftBuffer = left;
        rightBuffer = right;
    }

    float readMonoNoWrap (float x) const { return read<false> (leftBuffer, x); }
    float readMonoWrap (float x) const { return read<true> (leftBuffer, x); }

    void readStereoNoWrap (float x, float& left, float& right) const
    {
        left = read<false> (leftBuffer, x);
        right = read<false> (rightBuffer, x);
    }

    void readStereoWrap (float x, float& left, float& right) const
    {
        left = read<true> (leftBuffer, x);
        right = read<true> (rightBuffer, x);
    }

    int getLength() const { return length; }

private:
    template <bool Wrap>
    float sampleAt (const float* b, int k) const
    {
        if (k < length)
            return b[k];
        return Wrap ? b[k % length] : 0.0f;
    }

    template <bool Wrap>
    float read (const float* b, float x) const
    {
        const int i = (int) x;
        const float t = x - (float) i;

        float x0, x1, x2, x3;
        if (i < fastPathBound)
        {
            x1 = b[i];
            x2 = b[i + 1];
            x3 = b[i + 2];
        }
        else
        {
            x1 = sampleAt<Wrap> (b, i);
            x2 = sampleAt<Wrap> (b, i + 1);
            x3 = sampleAt<Wrap> (b, i + 2);
        }

        if (i - 1 < 0)
            x0 = Wrap ? b[length - ((1 - i) % length)] : 0.0f;
        else
            x0 = sampleAt<Wrap> (b, i - 1); // also past the end, so that no read leaves the buffer

        const float c1 = (x2 - x0) * 0.5f;
        const float c3 = (x1 - x2) * 1.5f + (x3 - x0) * 0.5f;
        const float c2 = x0 - x1 + c1 - c3;
        return ((c3 * t + c2) * t + c1) * t + x1;
    }

    int length = 0;
    int fastPathBound = -2;
    float* leftBuffer = nullptr;
    float* rightBuffer = nullptr;
};
