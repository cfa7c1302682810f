#pragma once

#include <cstddef>
#include <vector>

// Stable top-down merge sort over a caller-owned scratch vector, so that a
// queue sorted every block allocates nothing once the scratch has grown.
// Sorter provides lt(a, b); T must be constructible from 0 (the value scratch
// slots are reset to).
namespace sort
{
// Sorts array[start, end) stably; scratch must hold at least end - start
// elements.
template <class T, class Sorter>
void merge_helper (std::vector<T>& array, int start, int end, std::vector<T>& scratch, const Sorter& sorter)
{
    if (end - start <= 1)
        return;

    const int mid = start + (end - start) / 2;
    merge_helper<T, Sorter> (array, start, mid, scratch, sorter);
    merge_helper<T, Sorter> (array, mid, end, scratch, sorter);

    int left = start;
    int right = mid;
    const int count = end - start;
    for (int k = 0; k < count; ++k)
    {
        // On equal keys the left element goes first: equal elements keep their order.
        if (left < mid && (right >= end || ! sorter.lt (array[(std::size_t) right], array[(std::size_t) left])))
            scratch[(std::size_t) k] = array[(std::size_t) left++];
        else
            scratch[(std::size_t) k] = array[(std::size_t) right++];
    }

    for (int k = 0; k < count; ++k)
    {
        array[(std::size_t) (start + k)] = scratch[(std::size_t) k];
        scratch[(std::size_t) k] = T (0);
    }
}

// Sorts the whole queue stably. The scratch vector grows to the queue's length
// when it is shorter; otherwise it is used as it is. An empty queue leaves the
// scratch untouched.
template <class T, class Sorter>
void stablesort (std::vector<T>& queue, std::vector<T>& scratch, const Sorter& sorter)
{
    if (scratch.size() < queue.size())
        scratch.resize (queue.size(), T (0));
    if (queue.empty())
        return;
    merge_helper<T, Sorter> (queue, 0, (int) queue.size(), scratch, sorter);
}
} // namespace sort
