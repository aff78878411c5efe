#pragma once
// A stable sort that needs no memory: insertion sort, for the short lists sorted every frame (canvases,
// cameras). std::stable_sort takes a temporary buffer from the heap on every call, even for two elements.

#include <iterator>
#include <utility>

namespace engine {

// Sorts [first, last) by less, keeping equal elements in their order. Quadratic: meant for a few dozen.
template <class Iterator, class Less> void StableSortSmall(Iterator first, Iterator last, Less less) {
    if (first == last) return;
    for (Iterator next = std::next(first); next != last; ++next) {
        auto value = std::move(*next);
        Iterator hole = next;
        while (hole != first) {
            Iterator before = std::prev(hole);
            if (!less(value, *before)) break;
            *hole = std::move(*before);
            hole = before;
        }
        *hole = std::move(value);
    }
}

}  // namespace engine
